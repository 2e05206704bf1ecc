#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace launchwright::testing {

// Answers every message box that becomes modal while it lives, recording its
// title and text, so that no test blocks on one.
class ModalCatcher final : public QObject {
  public:
    ModalCatcher()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            titles << box->windowTitle();
            texts << box->text();
            icons << box->icon();
            box->accept();
        });
        timer_.start(10);
    }

    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;

  private:
    QTimer timer_;
};

} // namespace launchwright::testing
