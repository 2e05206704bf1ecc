// A program download dropped on the window: the profile fills itself from
// the archive's own desktop entry, and one press of Generate deploys it into
// a menu entry that the desktop starts.

#include "archive_fixture.h"
#include "deploy/system/process.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "window_drop.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestWindowDownload final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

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
        QTest::addColumn<QString>("window_class");

        const QString entry = QString::fromUtf8(testing::bundled_entry(u"Tool Deluxe"_s, u"bin/tool %U"_s, u"tool"_s));
        QTest::newRow("with its own desktop entry")
            << u"Tool-2.1"_s
            << QStringList{u"f:Tool-2.1/tool.desktop="_s + entry,
                           u"f:Tool-2.1/share/icons/hicolor/64x64/apps/tool.png=png"_s,
                           u"f:Tool-2.1/share/data.txt=data"_s}
            << QString() << u"Tool Deluxe"_s << u"bin/tool"_s << u"share/icons/hicolor/64x64/apps/tool.png"_s
            << u"ToolWin"_s;
        // Two programs named like the download ("Tool-2.1-linux-x64"): the
        // rules tie, and the user chooses.
        QTest::newRow("several programs: the chosen one")
            << u"Kit-2.1"_s
            << QStringList{u"x:Kit-2.1/tool.sh"_s, u"f:Kit-2.1/bin/tool.svg=<svg/>"_s,
                           u"f:Kit-2.1/share/data.txt=data"_s}
            << u"bin/tool"_s << u"Kit"_s << u"bin/tool"_s << u"bin/tool.svg"_s << QString();
    }

    void dropped_archive_deploys_with_one_press()
    {
        QFETCH(QString, top);
        QFETCH(QStringList, tree);
        QFETCH(QString, choice);
        QFETCH(QString, name);
        QFETCH(QString, program);
        QFETCH(QString, icon);
        QFETCH(QString, window_class);
        if (!find_program(u"gio"_s))
            QSKIP("GLib's gio is needed to start the launcher as a desktop does");
        const QString base = QDir(home.path()).canonicalPath();
        const QString source = base + u"/src"_s;
        QVERIFY(testing::write_tree(source, tree));
        // A PNG icon is a real picture, which the Icon row shows.
        if (icon.endsWith(u".png"_s)) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(source + u'/' + top + u'/' + icon, "PNG"));
        }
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
        auto *window_class_input = window.findChild<QLineEdit *>(u"window_class_input"_s);
        auto *icon_preview = window.findChild<QLabel *>(u"icon_preview"_s);
        auto *generate = window.findChild<QPushButton *>(u"PrimaryButton"_s);
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name_input && binary_input && icon_input && window_class_input && icon_preview && generate && log);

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

        testing::drop_path_on(name_input, archive);
        QTRY_COMPARE(binary_input->text(), archive + u'/' + top + u'/' + program);
        chooser.stop();
        const QStringList expected_offer = choice.isEmpty() ? QStringList() : QStringList{u"bin/tool"_s, u"tool.sh"_s};
        QCOMPARE(offered, expected_offer);
        QCOMPARE(name_input->text(), name);
        QCOMPARE(icon_input->text(), archive + u'/' + top + u'/' + icon);
        // The entry's class shows in its field, so the user sees what the
        // launcher will say.
        QCOMPARE(window_class_input->text(), window_class);
        // An icon still inside the archive shows from the bytes its reading
        // kept; the drawing without a size (and without Qt's SVG plugin)
        // shows nothing.
        QCOMPARE(icon_preview->pixmap().isNull(), !icon.endsWith(u".png"_s));
        const QStringList read_lines = log->toPlainText().split(u'\n');
        QVERIFY2(read_lines.first().startsWith(u"Reading the download "_s + archive + u" ("_s),
                 qPrintable(read_lines.first()));
        QCOMPARE(read_lines.last(), u"Profile filled from archive: "_s + archive);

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

    // Closing the window, or pressing Stop, while a large download is read
    // ends the reading within a second: the window stays drawn meanwhile,
    // and the form is left as it was.
    void close_or_stop_ends_the_reading_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("window closed") << true;
        QTest::newRow("Stop pressed") << false;
    }

    void close_or_stop_ends_the_reading()
    {
        QFETCH(bool, close);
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
        auto *generate = window.findChild<QPushButton *>(u"PrimaryButton"_s);
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name_input && binary_input && generate && log);
        const QString generate_text = generate->text();
        QElapsedTimer clock;
        clock.start();
        if (close)
            QTimer::singleShot(300, &window, &QWidget::close);
        else
            QTimer::singleShot(300, generate, &QPushButton::click);
        testing::drop_path_on(name_input, archive);
        // Once the drop is over the reading starts: the profile is locked,
        // and Generate is the reading's Stop.
        QTRY_VERIFY(!name_input->isEnabled());
        QVERIFY(generate->isEnabled());
        QVERIFY(generate->text() != generate_text);
        QVERIFY(log->toPlainText().startsWith(u"Reading the download "_s + archive));
        if (close)
            QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(generate->text(), generate_text, 5000);
        QVERIFY2(clock.elapsed() < 1300, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
        QVERIFY(name_input->isEnabled());
        QCOMPARE(binary_input->text(), QString());
        if (!close) {
            QTest::qWait(50);
            QCOMPARE(log->toPlainText().split(u'\n').last(), u"Reading stopped."_s);
            QVERIFY(window.isVisible());
        }
    }

    // A large archive is read off the window's thread: from the drop until
    // the profile is filled, the window answers within 50 ms, and the
    // progress bar follows the bytes read.
    void window_answers_while_a_large_archive_is_read()
    {
        // 128 MiB of text with four bits to a byte, in bzip2, which is slow
        // to unpack: seconds of reading. One packed block of 4 MiB is
        // repeated, as bzip2 allows streams to follow each other, so the
        // archive is made in a moment.
        const QString archive = home.filePath(u"Tool-1.0.tar.bz2"_s);
        const QString crafted =
            testing::craft(archive, "import bz2\n"
                                    "head = io.BytesIO()\n"
                                    "t = tarfile.open(fileobj=head, mode='w', format=tarfile.GNU_FORMAT)\n"
                                    "def add(name, data, mode):\n"
                                    "    info = tarfile.TarInfo(name)\n"
                                    "    info.size = len(data)\n"
                                    "    info.mode = mode\n"
                                    "    t.addfile(info, io.BytesIO(data))\n"
                                    "add('Tool/bin/tool', b'#!/bin/sh\\nexit 0\\n', 0o755)\n"
                                    "chunk = os.urandom(4 << 20).translate(bytes(97 + (k & 15) for k in range(256)))\n"
                                    "count = 32\n"
                                    "big = tarfile.TarInfo('Tool/share/data.txt')\n"
                                    "big.size = count * len(chunk)\n"
                                    "big.mode = 0o644\n"
                                    "packed = bz2.compress(chunk, 1)\n"
                                    "with open(path, 'wb') as f:\n"
                                    "    f.write(bz2.compress(head.getvalue() + big.tobuf(tarfile.GNU_FORMAT), 1))\n"
                                    "    for _ in range(count):\n"
                                    "        f.write(packed)\n"
                                    "    f.write(bz2.compress(bytes(1024), 1))\n");
        QVERIFY2(crafted.isEmpty(), qPrintable(crafted));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *name_input = window.findChild<QLineEdit *>(u"name_input"_s);
        auto *binary_input = window.findChild<QLineEdit *>(u"binary_input"_s);
        auto *progress = window.findChild<QProgressBar *>(u"progress"_s);
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name_input && binary_input && progress && log);
        QList<int> shown;
        connect(progress, &QProgressBar::valueChanged, this, [&shown](int value) { shown << value; });

        // The event loop's latency: the largest gap between ticks of a
        // 10 ms timer.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 largest_gap = 0;
        qint64 gap_at = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            if (now - last > largest_gap)
                gap_at = now;
            largest_gap = std::max(largest_gap, now - last);
            last = now;
            ++ticks;
        });
        clock.start();
        ticker.start(10);
        testing::drop_path_on(name_input, archive);
        QTRY_VERIFY_WITH_TIMEOUT(!binary_input->text().isEmpty(), 120000);
        ticker.stop();
        const qint64 took = clock.elapsed();

        QCOMPARE(binary_input->text(), archive + u"/Tool/bin/tool"_s);
        QCOMPARE(name_input->text(), u"Tool"_s);
        QVERIFY2(largest_gap < 50,
                 qPrintable(u"the window did not answer for %1 ms, until %2 ms (of %3 ms, %4 ticks)"_s.arg(largest_gap)
                                .arg(gap_at)
                                .arg(took)
                                .arg(ticks)));
        // Long enough to say something, and seen on the bar as it went.
        QVERIFY2(took > 300, qPrintable(u"%1 ms"_s.arg(took)));
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(), [](int value) { return value > 0 && value < 100; }),
                 qPrintable(u"progress shown: %1"_s.arg(shown.size())));
        QCOMPARE(progress->value(), 0);
        QCOMPARE(log->toPlainText().split(u'\n').last(), u"Profile filled from archive: "_s + archive);
    }

    // A download dropped on the support list fills the profile as a drop
    // elsewhere on it does, while no program is chosen; a folder with no
    // program in it is a support folder all the same, without a word.
    void drop_on_support_list_fills_the_profile_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("program");
        QTest::newRow("archive") << true << QStringList{u"x:Tool-2.1/bin/tool"_s, u"f:Tool-2.1/share/a=1"_s}
                                 << u"Tool"_s << u"Tool-2.1/bin/tool"_s;
        QTest::newRow("program folder") << false << QStringList{u"x:Tool-2.1/bin/tool"_s, u"f:Tool-2.1/share/a=1"_s}
                                        << u"Tool"_s << u"bin/tool"_s;
        QTest::newRow("assets folder") << false << QStringList{u"f:Tool-2.1/share/a=1"_s} << QString() << QString();
    }

    void drop_on_support_list_fills_the_profile()
    {
        QFETCH(bool, archive);
        QFETCH(QStringList, tree);
        QFETCH(QString, name);
        QFETCH(QString, program);
        const QString base = QDir(home.path()).canonicalPath();
        QVERIFY(testing::write_tree(base + u"/src"_s, tree));
        QString download = base + u"/src/Tool-2.1"_s;
        if (archive) {
            download = base + u"/Tool-2.1.tar.gz"_s;
            const QString failure = testing::pack(base + u"/src"_s, {u"Tool-2.1"_s}, download);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }

        MainWindow window;
        window.show();
        auto *name_input = window.findChild<QLineEdit *>(u"name_input"_s);
        auto *binary_input = window.findChild<QLineEdit *>(u"binary_input"_s);
        auto *list = window.findChild<QListWidget *>(u"support_folders_list"_s);
        auto *generate = window.findChild<QPushButton *>(u"PrimaryButton"_s);
        auto *log = window.findChild<QPlainTextEdit *>();
        QVERIFY(name_input && binary_input && list && generate && log);
        const QString generate_text = generate->text();
        testing::ModalCatcher catcher;
        testing::drop_path_on(list->viewport(), download);
        QTRY_VERIFY(list->count() > 0 && generate->text() == generate_text && name_input->isEnabled());
        QTest::qWait(50);
        QCOMPARE(catcher.titles, QStringList());
        QCOMPARE(list->count(), 1);
        QCOMPARE(name_input->text(), name);
        if (program.isEmpty()) {
            QCOMPARE(binary_input->text(), QString());
            return;
        }
        QCOMPARE(binary_input->text(), download + u'/' + program);
        QCOMPARE(log->toPlainText().split(u'\n').last(),
                 (archive ? u"Profile filled from archive: "_s : u"Profile filled from folder: "_s) + download);
    }
};

QTEST_MAIN(TestWindowDownload)
#include "test_window_download.moc"
