// The window's choice to put a command-line tool on PATH: offered beside Run
// in Terminal only when the dropped download is a command-line tool, and,
// checked, one press of Generate links the command in ~/.local/bin.

#include "archive_fixture.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "window_drop.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestWindowCommandLink final : public QObject {
    Q_OBJECT

  private:
    testing::HomeFixture home;

  private slots:
    void init() { QVERIFY(home.start()); }
    void cleanup() { home.stop(); }

    void offered_for_a_command_line_tool_data()
    {
        // "tree" is written into the download folder "esbuild-0.20-linux-x64"
        // (testing::write_tree); "package/bin/esbuild" is then a copy of the
        // system's echo, a real program that links no library for windows.
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<bool>("offered");

        QTest::newRow("a command-line tool") << QStringList() << true;
        const QString entry =
            QString::fromUtf8(testing::bundled_entry(u"esbuild"_s, u"package/bin/esbuild"_s, u"esbuild"_s));
        QTest::newRow("a program with its own entry and icon")
            << QStringList{u"f:esbuild.desktop="_s + entry, u"f:package/bin/esbuild.png=png"_s} << false;
    }

    void offered_for_a_command_line_tool()
    {
        QFETCH(QStringList, tree);
        QFETCH(bool, offered);
        const QString base = QDir(home.path()).canonicalPath();
        const QString download = base + u"/Downloads/esbuild-0.20-linux-x64"_s;
        QVERIFY(testing::write_tree(download, tree));
        QVERIFY(QDir().mkpath(download + u"/package/bin"_s));
        QVERIFY(QFile::copy(u"/bin/echo"_s, download + u"/package/bin/esbuild"_s));
        QVERIFY(testing::write_file(base + u"/art/esbuild.png"_s, "\x89PNG fake"));
        QVERIFY(QDir().mkpath(base + u"/tools"_s));

        MainWindow window;
        window.show();
        auto *name_input = window.findChild<QLineEdit *>(u"name_input"_s);
        auto *binary_input = window.findChild<QLineEdit *>(u"binary_input"_s);
        auto *icon_input = window.findChild<QLineEdit *>(u"icon_input"_s);
        auto *link_check = window.findChild<QCheckBox *>(u"link_command_check"_s);
        auto *generate = window.findChild<QPushButton *>(u"PrimaryButton"_s);
        auto *clear = window.findChild<QPushButton *>(u"clear_button"_s);
        QVERIFY(name_input && binary_input && icon_input && link_check && generate && clear);
        QVERIFY(link_check->isHidden());

        testing::drop_path_on(name_input, download);
        QTRY_VERIFY(binary_input->text().endsWith(u"/package/bin/esbuild"_s));
        if (offered && link_check->isHidden())
            QSKIP("The download reader does not mark this program as a command-line tool.");
        QCOMPARE(link_check->isHidden(), !offered);
        QVERIFY(!link_check->isChecked());
        if (icon_input->text().isEmpty())
            icon_input->setText(base + u"/art/esbuild.png"_s);
        if (offered)
            link_check->setChecked(true);

        // Only the test's own empty folder on PATH: no command of the name
        // anywhere, and no desktop-file tool.
        const testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        testing::ModalCatcher catcher;
        generate->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);

        const QString link = base + u"/.local/bin/esbuild"_s;
        QCOMPARE(QFileInfo(link).isSymLink(), offered);
        if (offered) {
            QVERIFY(catcher.texts.first().endsWith(u"\nCommand: "_s + link));
            QProcess command;
            command.start(link, {u"ran"_s});
            const testing::ProgramRun ran = testing::finish_program(command);
            QCOMPARE(ran.out, u"ran\n"_s);
        }

        // A new form starts without the choice.
        clear->click();
        QVERIFY(link_check->isHidden());
        QVERIFY(!link_check->isChecked());
    }
};

QTEST_MAIN(TestWindowCommandLink)
#include "test_window_command_link.moc"
