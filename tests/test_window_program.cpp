// Whether a deployed program can show a window, read from its file before it
// runs: the libraries a real ELF program links, a script, an AppImage, and
// files that are none of these, damaged, or not files at all.

#include "appimage_fixture.h"
#include "deploy/appimage/elf_needed.h"
#include "deploy/run/window_program.h"
#include "deploy/system/posix.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace launchwright;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(launchwright::WindowProgram)

namespace {

QByteArray x11_program()
{
    return testing::read_file(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM));
}

// The libraries the ELF file at `path` names, as elf_needed reads them.
std::optional<std::vector<QByteArray>> needed_of(const QString &path)
{
    UniqueFd fd;
    struct stat status = {};
    if (open_at(AT_FDCWD, QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC, fd) != 0 ||
        status_of_fd(fd.get(), status) != 0)
        return std::nullopt;
    return elf_needed(fd.get(), static_cast<std::uint64_t>(status.st_size));
}

} // namespace

class WindowProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void kinds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<WindowProgram>("kind");

        const QByteArray x11 = x11_program();
        QByteArray marked = x11;
        marked[8] = 'A';
        marked[9] = 'I';
        marked[10] = 2;
        QTest::newRow("program that links libxcb") << x11 << WindowProgram::links_window_library;
        // The tests' stand-in for an AppImage runtime links the C library
        // only.
        QTest::newRow("program that links no window library")
            << testing::read_file(testing::marker_runtime()) << WindowProgram::none;
        // Made by hand: the other class and byte order.
        QTest::newRow("32-bit big-endian program that links Qt 5's GUI")
            << testing::read_file(QStringLiteral(LAUNCHWRIGHT_ELF_SEEDS "/qt-32-big"))
            << WindowProgram::links_window_library;
        QTest::newRow("shell script") << QByteArray("#!/bin/sh\nexit 0\n") << WindowProgram::script;
        QTest::newRow("script of another interpreter")
            << QByteArray("#!/usr/bin/env python3\nprint()\n") << WindowProgram::script;
        // Its runtime links nothing of the kind; the program inside is
        // what the window belongs to.
        QTest::newRow("AppImage") << marked << WindowProgram::appimage;
        QTest::newRow("text file") << QByteArray("hello\n") << WindowProgram::none;
        QTest::newRow("empty file") << QByteArray() << WindowProgram::none;
        QTest::newRow("ELF cut inside its header") << x11.left(40) << WindowProgram::none;
        // The segments are listed, the dynamic section is past the end.
        QTest::newRow("ELF cut before its dynamic section") << x11.left(4096) << WindowProgram::none;
    }

    void kinds()
    {
        QFETCH(QByteArray, content);
        QFETCH(WindowProgram, kind);
        const QString path = home_.filePath(u"program"_s);
        QVERIFY(testing::write_file(path, content, 0755));
        QCOMPARE(window_program(Path(path)), kind);
    }

    // What is not a file is no program that shows a window, and a pipe with
    // no writer does not hold the run.
    void not_a_file_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("named pipe") << u"pipe"_s;
    }

    void not_a_file()
    {
        QFETCH(QString, what);
        const QString path = home_.filePath(u"program"_s);
        if (what == u"folder"_s)
            QVERIFY(QDir().mkpath(path));
        if (what == u"pipe"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(window_program(Path(path)), WindowProgram::none);
        QVERIFY(timer.elapsed() < 5000);
    }

    // The names come as the program writes them.
    void needed_libraries()
    {
        const auto x11 = needed_of(QStringLiteral(LAUNCHWRIGHT_X11_WINDOW_PROGRAM));
        QVERIFY(x11);
        QVERIFY2(std::find(x11->begin(), x11->end(), QByteArray("libxcb.so.1")) != x11->end(),
                 QByteArrayList(x11->begin(), x11->end()).join(' ').constData());
        const auto self = needed_of(QCoreApplication::applicationFilePath());
        QVERIFY(self);
        QVERIFY(std::find(self->begin(), self->end(), QByteArray("libQt6Core.so.6")) != self->end());
        const auto plain = needed_of(testing::marker_runtime());
        QVERIFY(plain);
        QCOMPARE(*plain, std::vector<QByteArray>{"libc.so.6"});
    }

    void window_libraries_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("for_windows");
        QTest::newRow("Xlib") << QByteArray("libX11.so.6") << true;
        QTest::newRow("XCB") << QByteArray("libxcb.so.1") << true;
        QTest::newRow("Wayland") << QByteArray("libwayland-client.so.0") << true;
        QTest::newRow("GTK 3") << QByteArray("libgtk-3.so.0") << true;
        QTest::newRow("GTK 2") << QByteArray("libgtk-x11-2.0.so.0") << true;
        QTest::newRow("GTK 4") << QByteArray("libgtk-4.so.1") << true;
        QTest::newRow("Qt 6 GUI") << QByteArray("libQt6Gui.so.6") << true;
        QTest::newRow("Qt 5 GUI") << QByteArray("libQt5Gui.so.5") << true;
        QTest::newRow("Qt 4 GUI") << QByteArray("libQtGui.so.4") << true;
        QTest::newRow("SDL 2") << QByteArray("libSDL2-2.0.so.0") << true;
        QTest::newRow("GLFW") << QByteArray("libglfw.so.3") << true;
        QTest::newRow("Qt Core") << QByteArray("libQt6Core.so.6") << false;
        QTest::newRow("image loader of GDK") << QByteArray("libgdk_pixbuf-2.0.so.0") << false;
        QTest::newRow("C library") << QByteArray("libc.so.6") << false;
        QTest::newRow("X11 extension only") << QByteArray("libxcb-res.so.0") << false;
    }

    void window_libraries()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, for_windows);
        QCOMPARE(is_window_library(name), for_windows);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(WindowProgramTest)
#include "test_window_program.moc"
