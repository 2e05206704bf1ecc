// A program download dropped on the window: the profile fills itself from
// the archive's own desktop entry, and one press of Generate deploys it into
// a menu entry that the desktop starts.

#include "archive_fixture.h"
#include "deploy/system/process.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestWindowDownload final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

    static void drop_on(QWidget *receiver, const QString &path)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint point(4, 4);
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &drop);
        QVERIFY(drop.isAccepted());
    }

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void dropped_archive_deploys_with_one_press_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("icon");

        const QString entry = QString::fromUtf8(testing::bundled_entry(u"Tool Deluxe"_s, u"bin/tool %U"_s, u"tool"_s));
        QTest::newRow("with its own desktop entry")
            << u"Tool-2.1"_s
            << QStringList{u"f:Tool-2.1/tool.desktop="_s + entry,
                           u"f:Tool-2.1/share/icons/hicolor/64x64/apps/tool.png=png"_s,
                           u"f:Tool-2.1/share/data.txt=data"_s}
            << QString() << u"Tool Deluxe"_s << u"bin/tool"_s << u"share/icons/hicolor/64x64/apps/tool.png"_s;
        // Two programs named like the download ("Tool-2.1-linux-x64"): the
        // rules tie, and the user chooses.
        QTest::newRow("several programs: the chosen one")
            << u"Kit-2.1"_s
            << QStringList{u"x:Kit-2.1/tool.sh"_s, u"f:Kit-2.1/bin/tool.svg=<svg/>"_s,
                           u"f:Kit-2.1/share/data.txt=data"_s}
            << u"bin/tool"_s << u"Kit"_s << u"bin/tool"_s << u"bin/tool.svg"_s;
    }

    void dropped_archive_deploys_with_one_press()
    {
        QFETCH(QString, top);
        QFETCH(QStringList, tree);
        QFETCH(QString, choice);
        QFETCH(QString, name);
        QFETCH(QString, program);
        QFETCH(QString, icon);
        if (!find_program(u"gio"_s))
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        const QString base = QDir(home.path()).canonicalPath();
        const QString source = base + u"/src"_s;
        QVERIFY(testing::write_tree(source, tree));
        QVERIFY(testing::write_file(source + u'/' + top + u"/bin/tool"_s,
                                    "#!/bin/sh\ncat \"$(dirname \"$0\")/../share/data.txt\" >>\"$HOME/ran.txt\"\n",
                                    0755));
        const QString archive = base + u"/Tool-2.1-linux-x64.tar.gz"_s;
        const QString failure = testing::pack(source, {top}, archive);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(QDir(source).removeRecursively());
        QVERIFY(QDir().mkpath(base + u"/tools"_s));

        MainWindow window;
        window.show();
        auto *name_input = window.findChild<QLineEdit *>(u"name_input"_s);
        auto *binary_input = window.findChild<QLineEdit *>(u"binary_input"_s);
        auto *icon_input = window.findChild<QLineEdit *>(u"icon_input"_s);
        auto *generate = window.findChild<QPushButton *>(u"PrimaryButton"_s);
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name_input && binary_input && icon_input && generate && log);

        // The chooser is answered as a user would: the program picked by
        // its path in the list.
        QStringList offered;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&offered, &choice] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            offered = dialog->comboBoxItems();
            dialog->setTextValue(choice);
            dialog->accept();
        });
        chooser.start(10);

        drop_on(name_input, archive);
        QTRY_COMPARE(binary_input->text(), archive + u'/' + top + u'/' + program);
        chooser.stop();
        const QStringList expected_offer = choice.isEmpty() ? QStringList() : QStringList{u"bin/tool"_s, u"tool.sh"_s};
        QCOMPARE(offered, expected_offer);
        QCOMPARE(name_input->text(), name);
        QCOMPARE(icon_input->text(), archive + u'/' + top + u'/' + icon);

        const testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        testing::ModalCatcher catcher;
        generate->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        QVERIFY(log->toPlainText().contains(u"Profile filled from archive: "_s + archive));

        const QString slug = QString(name).replace(u' ', u'-');
        const QString target = base + u'/' + slug + u'/' + top;
        QVERIFY(testing::tree_of(target).contains(u"share/data.txt: data"_s));
        const QString launcher = base + u"/.local/share/applications/"_s + slug + u".desktop"_s;
        const QStringList keys = QString::fromUtf8(testing::read_file(launcher)).split(u'\n');
        QVERIFY(keys.contains(u"Name="_s + name));
        // Copied out of the unpacked folder to lie in the deployment folder.
        QVERIFY(keys.contains(u"Icon="_s + base + u'/' + slug + u'/' + Path(icon).final_name()));
        QProcess gio;
        gio.start(u"/usr/bin/env"_s, {u"PATH=/usr/bin:/bin"_s, u"gio"_s, u"launch"_s, launcher});
        QVERIFY(gio.waitForFinished(30000));
        QCOMPARE(gio.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(testing::read_file(base + u"/ran.txt"_s), QByteArray("data"), 20000);
    }

    // Closing the window while a large download is read stops the reading
    // within a second: the window stays drawn meanwhile, and the form is
    // left as it was.
    void close_stops_the_reading()
    {
        // 2 GiB stored in a sparse 7z: seconds to list, nothing to refuse.
        const QString archive = home.filePath(u"Large.7z"_s);
        const QString crafted = testing::craft(
            archive, "import struct, zlib\n"
                     "def num(v):\n"
                     "    for n in range(8):\n"
                     "        if v < (1 << (7 - n + 8 * n)):\n"
                     "            return bytes([((0xff << (8 - n)) & 0xff) | (v >> (8 * n))]) + "
                     "(v & ((1 << (8 * n)) - 1)).to_bytes(n, 'little')\n"
                     "size = 2 << 30\n"
                     "name = 'Tool/zeros\\0'.encode('utf-16-le')\n"
                     "h = (b'\\x01\\x04\\x06' + num(0) + num(1) + b'\\x09' + num(size) + b'\\x00'\n"
                     "     + b'\\x07\\x0b' + num(1) + b'\\x00' + num(1) + b'\\x01\\x00'\n"
                     "     + b'\\x0c' + num(size) + b'\\x00\\x08\\x00\\x00'\n"
                     "     + b'\\x05' + num(1) + b'\\x11' + num(len(name) + 1) + b'\\x00' + name + b'\\x00\\x00')\n"
                     "start = struct.pack('<QQI', size, len(h), zlib.crc32(h))\n"
                     "with open(path, 'wb') as f:\n"
                     "    f.write(b'7z\\xbc\\xaf\\x27\\x1c\\x00\\x04' + struct.pack('<I', zlib.crc32(start)) + start)\n"
                     "    f.seek(size, 1)\n"
                     "    f.write(h)\n");
        QVERIFY2(crafted.isEmpty(), qPrintable(crafted));

        MainWindow window;
        window.show();
        auto *name_input = window.findChild<QLineEdit *>(u"name_input"_s);
        auto *binary_input = window.findChild<QLineEdit *>(u"binary_input"_s);
        QVERIFY(name_input && binary_input);
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(300, &window, &QWidget::close);
        drop_on(name_input, archive);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
        // Once hidden, the reading has ended too: the drop's handler waits
        // for it before it returns.
        QTRY_VERIFY_WITH_TIMEOUT(window.centralWidget()->isEnabled(), 5000);
        QVERIFY2(clock.elapsed() < 1300, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
        QCOMPARE(binary_input->text(), QString());
    }
};

QTEST_MAIN(TestWindowDownload)
#include "test_window_download.moc"
