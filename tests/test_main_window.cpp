#include "generator_worker.h"
#include "main_window.h"
#include "modal_catcher.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

#include <memory>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ModalCatcher;
using launchwright::testing::TempHome;

namespace {

QPushButton *button_with_text(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void add_folder_item(QListWidget *list, const QString &path)
{
    auto *item = new QListWidgetItem(Path(path).final_name());
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    list->addItem(item);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void layout_and_defaults()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        MainWindow window;
        QCOMPARE(window.windowTitle(), u"Corvanta Launchwright 0.2.1"_s);
        QCOMPARE(window.size(), QSize(1600, 900));
        QCOMPARE(window.minimumSize(), QSize(1280, 780));
        QVERIFY(window.findChild<QMenuBar *>() == nullptr || window.findChild<QMenuBar *>()->actions().isEmpty());
        QVERIFY(window.findChild<QStatusBar *>() == nullptr);

        QCOMPARE(window.parent_input->text(), home.path());
        QCOMPARE(window.categories_input->text(), u"Utility;Development;"_s);
        QCOMPARE(window.name_input->text(), QString());
        QCOMPARE(window.name_input->placeholderText(), u"MyApp"_s);
        QCOMPARE(window.keywords_input->placeholderText(), u"crawler;developer;utility;files;"_s);
        QCOMPARE(window.terminal_combo->count(), 2);
        QCOMPARE(window.terminal_combo->itemText(0), u"No"_s);
        QCOMPARE(window.terminal_combo->itemText(1), u"Yes"_s);
        QCOMPARE(window.terminal_combo->currentText(), u"No"_s);
        QVERIFY(window.launch_check->isChecked());
        QVERIFY(!window.overwrite_check->isChecked());
        QVERIFY(window.log_view->isReadOnly());
        QCOMPARE(window.log_view->toPlainText(), QString());
        QCOMPARE(window.log_view->placeholderText(), u"Deployment activity will appear here..."_s);
        QCOMPARE(window.progress->value(), 0);
        QCOMPARE(window.progress->minimum(), 0);
        QCOMPARE(window.progress->maximum(), 100);
        QCOMPARE(window.support_folders_list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(window.support_folders_list->minimumHeight(), 105);
        QCOMPARE(window.generate_button->objectName(), u"PrimaryButton"_s);
        QCOMPARE(window.generate_button->text(), u"Generate Desktop Shortcut"_s);
        QVERIFY(!window.worker);

        const auto panels = window.findChildren<QFrame *>(u"Panel"_s);
        QCOMPARE(panels.size(), 2);
        QVERIFY(window.findChild<QFrame *>(u"HeaderCard"_s));
        QCOMPARE(window.findChild<QLabel *>(u"Eyebrow"_s)->text(), u"CORVANTA \u00B7 KITHARON"_s);
        QCOMPARE(window.findChild<QLabel *>(u"Heading"_s)->text(), u"Launchwright"_s);
        QStringList section_titles;
        for (auto *label : window.findChildren<QLabel *>(u"SectionTitle"_s))
            section_titles << label->text();
        QCOMPARE(section_titles, QStringList({u"APPLICATION PROFILE"_s, u"INCLUDED SUPPORT FOLDERS"_s,
                                              u"DEPLOYMENT LOG"_s}));
        for (const QString &text : {u"Select Binary"_s, u"Select Icon"_s, u"Select Folder"_s, u"Add Folder"_s,
                                    u"Remove Selected"_s, u"Clear Folders"_s, u"Clear"_s})
            QVERIFY2(button_with_text(&window, text), qPrintable(text));

        // The form card gets three fifths of the body, the log two fifths.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double ratio = double(panels.at(0)->width()) / double(panels.at(1)->width());
        QVERIFY2(ratio > 1.4 && ratio < 1.6, qPrintable(QString::number(ratio)));
        window.resize(100, 100);
        QCOMPARE(window.size(), QSize(1280, 780));

        // Even at the smallest size every field keeps the height its text needs.
        QTRY_COMPARE(panels.at(0)->parentWidget()->height() > 0, true);
        QCoreApplication::processEvents();
        for (QWidget *field : window.findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field)
                && !qobject_cast<QPushButton *>(field))
                continue;
            QVERIFY2(field->height() >= field->minimumSizeHint().height(),
                     qPrintable(u"%1 is %2 px high"_s.arg(QString::fromLatin1(field->metaObject()->className())).arg(field->height())));
        }
    }

    void clear_folders_touches_nothing_else()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        MainWindow window;
        window.name_input->setText(u"Keep"_s);
        window.log_view->appendPlainText(u"line"_s);
        add_folder_item(window.support_folders_list, u"/a/assets"_s);
        add_folder_item(window.support_folders_list, u"/b/data"_s);
        button_with_text(&window, u"Clear Folders"_s)->click();
        QCOMPARE(window.support_folders_list->count(), 0);
        QCOMPARE(window.name_input->text(), u"Keep"_s);
        QCOMPARE(window.log_view->toPlainText(), u"line"_s);
    }

    void invalid_configuration_changes_nothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("binary") << "binary";
        QTest::newRow("icon") << "icon";
        QTest::newRow("parent") << "parent";
    }
    void invalid_configuration_changes_nothing()
    {
        QFETCH(QString, field);
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        MainWindow window;
        QLineEdit *edit = field == u"binary" ? window.binary_input
                          : field == u"icon" ? window.icon_input
                                             : window.parent_input;
        edit->setText(u"  ~nosuchuser-lw/apps"_s);
        window.log_view->setPlainText(u"earlier log"_s);
        window.progress->setValue(40);
        ModalCatcher catcher;
        window.generate_button->click();
        QTRY_COMPARE(catcher.titles.size(), 1);
        QCOMPARE(catcher.titles.first(), u"Invalid Configuration"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Critical);
        QVERIFY2(catcher.texts.first().contains(u"home directory"_s), qPrintable(catcher.texts.first()));
        QCOMPARE(window.log_view->toPlainText(), u"earlier log"_s);
        QCOMPARE(window.progress->value(), 40);
        QVERIFY(window.generate_button->isEnabled());
        QVERIFY(!window.worker);
    }

    void empty_form_fails_in_the_log()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        MainWindow window;
        ModalCatcher catcher;
        window.generate_button->click();
        QVERIFY(!window.generate_button->isEnabled());
        QTRY_COMPARE(catcher.titles.size(), 1);
        QCOMPARE(catcher.titles.first(), u"Generation Failed"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Critical);
        QCOMPARE(catcher.texts.first(), u"Application name is required."_s);
        QCOMPARE(window.log_view->toPlainText(),
                 u"Validating project configuration...\nERROR: Application name is required."_s);
        QCOMPARE(window.progress->value(), 5);
        QVERIFY(window.generate_button->isEnabled());

        // A second press starts afresh: the log is cleared first.
        window.generate_button->click();
        QTRY_COMPARE(catcher.titles.size(), 2);
        QCOMPARE(window.log_view->toPlainText(),
                 u"Validating project configuration...\nERROR: Application name is required."_s);
    }

    void request_built_from_the_form()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        MainWindow window;
        window.name_input->setText(u" \u00A0My Tool\t"_s);
        window.binary_input->setText(u" ~/bin/tool "_s);
        window.icon_input->setText(QString());
        window.parent_input->setText(u"~"_s);
        window.categories_input->setText(u"  A;B  "_s);
        window.keywords_input->setText(u" k1;k2 "_s);
        window.terminal_combo->setCurrentIndex(1);
        window.overwrite_check->setChecked(true);
        window.launch_check->setChecked(false);
        add_folder_item(window.support_folders_list, u"/x/assets"_s);
        add_folder_item(window.support_folders_list, u"/y/data"_s);
        ModalCatcher catcher;
        window.generate_button->click();
        QVERIFY(window.worker);
        const GeneratorConfig &config = window.worker->config;
        QCOMPARE(config.app_name, u"My Tool"_s);
        QCOMPARE(config.generic_name, u"My Tool"_s);
        QCOMPARE(config.comment, u"Launch My Tool."_s);
        QCOMPARE(config.binary_source.text(), home.path() + u"/bin/tool"_s);
        QCOMPARE(config.icon_source.text(), u"."_s);
        QCOMPARE(config.parent_directory.text(), home.path());
        QCOMPARE(config.categories, u"A;B"_s);
        QCOMPARE(config.keywords, u"k1;k2"_s);
        QVERIFY(config.terminal);
        QVERIFY(config.overwrite);
        QVERIFY(!config.launch_after);
        QCOMPARE(config.support_folders.size(), 2u);
        QCOMPARE(config.support_folders.at(0).text(), u"/x/assets"_s);
        QCOMPARE(config.support_folders.at(1).text(), u"/y/data"_s);
        QTRY_COMPARE(catcher.titles.size(), 1);
    }

    void multi_line_failure_shows_as_several_lines()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        QVERIFY(testing::write_file(home.filePath(u"tool"_s), "#!/bin/sh\n"));
        QVERIFY(testing::write_file(home.filePath(u"icon.png"_s), "png"));
        QVERIFY(testing::write_file(home.filePath(u"Apps/My-Tool/old"_s), "earlier"));
        MainWindow window;
        window.name_input->setText(u"My Tool"_s);
        window.binary_input->setText(home.filePath(u"tool"_s));
        window.icon_input->setText(home.filePath(u"icon.png"_s));
        window.parent_input->setText(u"~/Apps"_s);
        ModalCatcher catcher;
        window.generate_button->click();
        QTRY_COMPARE(catcher.titles.size(), 1);
        const QString target = QDir(home.path()).canonicalPath() + u"/Apps/My-Tool"_s;
        QCOMPARE(window.log_view->document()->blockCount(), 5);
        QCOMPARE(window.log_view->document()->findBlockByNumber(3).text(),
                 u"ERROR: Target directory is not empty: "_s + target);
        QCOMPARE(window.log_view->document()->findBlockByNumber(4).text(),
                 u"Enable overwrite to replace matching files."_s);
        QCOMPARE(window.progress->value(), 15);
    }

    void whole_run_in_the_window()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString base = QDir(home.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0644));
        QVERIFY(testing::write_file(base + u"/art/mytool.png"_s, "png"));
        QVERIFY(testing::write_file(base + u"/build/assets/a.txt"_s, "a"));
        QVERIFY(QDir().mkpath(base + u"/tools"_s));
        testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools"_s));
        MainWindow window;
        window.name_input->setText(u"My Tool"_s);
        window.binary_input->setText(u"~/build/mytool"_s);
        window.icon_input->setText(u"~/art/mytool.png"_s);
        window.parent_input->setText(u"~/Apps"_s);
        window.launch_check->setChecked(false);
        add_folder_item(window.support_folders_list, base + u"/build/assets"_s);
        ModalCatcher catcher;
        window.generate_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.titles.size(), 1, 30000);
        QCOMPARE(catcher.titles.first(), u"Deployment Complete"_s);
        QCOMPARE(catcher.icons.first(), QMessageBox::Information);
        const QString launcher = base + u"/.local/share/applications/My-Tool.desktop"_s;
        QCOMPARE(catcher.texts.first(), u"Shortcut generated successfully.\n\nApplication: %1/Apps/My-Tool\nLauncher: %2"_s
                                            .arg(base, launcher));
        QCOMPARE(window.progress->value(), 100);
        QVERIFY(window.generate_button->isEnabled());
        const QStringList log = window.log_view->toPlainText().split(u'\n');
        QCOMPARE(log.size(), 11);
        QCOMPARE(log.first(), u"Validating project configuration..."_s);
        QCOMPARE(log.last(), u"update-desktop-database not found; menu refresh skipped."_s);
        QVERIFY(QFileInfo(base + u"/Apps/My-Tool/assets/a.txt"_s).isFile());
        QVERIFY(QFileInfo(launcher).isFile());
    }

    void closing_during_a_run_stops_it()
    {
        TempHome home;
        QVERIFY2(home.isValid(), "temporary home");
        const QString base = QDir(home.path()).canonicalPath();
        QVERIFY(testing::write_file(base + u"/build/mytool"_s, "#!/bin/sh\nexit 0\n", 0755));
        QVERIFY(testing::write_file(base + u"/art/mytool.png"_s, "png"));
        // A slow validator keeps the run going while the window goes away.
        QVERIFY(testing::write_file(base + u"/tools/desktop-file-validate"_s,
                                    "#!/bin/sh\nsleep 1\ntouch \"$HOME/validated\"\n", 0755));
        testing::ScopedEnv path("PATH", QFile::encodeName(base + u"/tools:/usr/bin:/bin"_s));
        ModalCatcher catcher;
        {
            auto window = std::make_unique<MainWindow>();
            window->name_input->setText(u"My Tool"_s);
            window->binary_input->setText(base + u"/build/mytool"_s);
            window->icon_input->setText(base + u"/art/mytool.png"_s);
            window->launch_check->setChecked(false);
            window->show();
            window->generate_button->click();
            QTRY_VERIFY(window->log_view->toPlainText().contains(u"Writing desktop launcher..."_s));
            window->close();
        }
        // The window's end stopped the run: the validator was ended before it
        // got further, and the launcher written before it stays.
        QVERIFY(!QFileInfo::exists(base + u"/validated"_s));
        QVERIFY(QFileInfo::exists(base + u"/.local/share/applications/My-Tool.desktop"_s));
        QCoreApplication::processEvents();
        QCOMPARE(catcher.titles.size(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
