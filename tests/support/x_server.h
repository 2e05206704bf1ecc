#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace launchwright::testing {

// A private X server (Xvfb) for a test that needs an X11 display of its own:
// it picks a free display itself, and ends with this object, and with it
// every program shown on it.
class XServer final {
  public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb with `arguments` added to its own; empty when it runs,
    // else why not (to QSKIP with when Xvfb is not installed).
    QString start(const QStringList &arguments = {});
    // ":N", for DISPLAY.
    QByteArray display() const { return display_; }

  private:
    QProcess process_;
    QByteArray display_;
};

} // namespace launchwright::testing
