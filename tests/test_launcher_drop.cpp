// A desktop launcher dropped on the real window's Application Profile fills
// the profile for a redeploy; launchers are real files in a temporary home,
// two of them written by real deployments.

#include "deployed_world.h"
#include "modal_catcher.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "window_widgets.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::DeployedWorld;
using launchwright::testing::ModalCatcher;
using launchwright::testing::TempHome;
using launchwright::testing::WindowWidgets;

namespace {

// The profile's fields, in the order of the form.
QStringList profile_of(const WindowWidgets &ui)
{
    // The order here has to match before_drop and the expected lists in the rows, because QCOMPARE
    // compares the lists entry by entry: eight line edits first, then Terminal as the ninth.
    QStringList fields;
    for (const QLineEdit *edit : {ui.name_input, ui.generic_input, ui.comment_input, ui.binary_input, ui.icon_input,
                                  ui.parent_input, ui.categories_input, ui.keywords_input})
        fields << edit->text();
    // Terminal is a combo box, so it is compared by the text it shows, "Yes" or "No".
    fields << ui.terminal_combo->currentText();
    return fields;
}

// Turns a row's target into the widget that gets the events: "rows" is the content widget the
// fields sit on, anything else is the object name of a line edit below it. An unknown name gives
// null, which a caller has to check before sending events there.
QWidget *receiver_of(const WindowWidgets &ui, const QString &target)
{
    if (target == u"rows")
        return ui.profile_scroll->widget();
    return ui.profile_scroll->widget()->findChild<QLineEdit *>(target);
}

// Drags `file` onto `receiver` and drops it there, as a file manager does;
// whether the drop was taken.
bool drop_file(QWidget *receiver, const QString &file)
{
    // The events hold a pointer to this data and do not own it, so it has to outlive the three of
    // them. sendEvent returns after delivery, which makes the stack good enough.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint point(4, 4);
    // Entering comes first because Qt settles there which widget takes the drag; moves and the
    // drop then go to that widget. Copy and link are both offered, and the receiver decides from
    // the data whether it wants the file.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &drop);
    // The three answers should agree. A widget that takes the drag on entering but refuses the
    // drop makes this print a warning, and the function then returns false.
    if (enter.isAccepted() != drop.isAccepted() || move.isAccepted() != drop.isAccepted())
        qWarning("the drag was taken on entering, moving and dropping unlike");
    return enter.isAccepted() && drop.isAccepted();
}

// What the form holds before the drop; "@" stands for the home.
const QStringList before_drop = {
    u"Old"_s,  u"Old generic"_s, u"Old description"_s, u"@/keep/bin"_s, u"@/keep/icon.png"_s, u"@/keep"_s, u"Old;"_s,
    u"old;"_s, u"No"_s};

} // namespace

// Each test builds a real MainWindow in a fresh home, sends it a launcher through drop_file and
// reads the form back. The later tests go on to press Generate and compare the launcher written to
// disk. The form is filled only after the drop event has returned, so the checks that follow a
// drop poll for the result.
class TestLauncherDrop : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so no row
    // sees the files of the one before. If init fails, the body of that row is not run.
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Qt Test builds this table before init has started a home, so the paths carry "@" and the
    // test body puts the real home in.
    void fills_the_profile_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("target");
        // Whether the drop is taken, which is a separate question from whether the form gets
        // filled: the broken launcher below is accepted, yet it leaves the form alone and opens a
        // box.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("boxes");
        // What a launcher written by a deployment does to the form. Binary and Icon keep their
        // "@/keep" values, while Parent moves from "@/keep" to "@/Apps", the folder above the
        // deployment folder. The launcher has no keywords, so "old;" is emptied rather than kept.
        const QStringList game = {u"Game Box"_s,
                                  u"Puzzle Game"_s,
                                  u"Boxes, and a path with a back\\slash"_s,
                                  u"@/keep/bin"_s,
                                  u"@/keep/icon.png"_s,
                                  u"@/Apps"_s,
                                  u"Game;LogicGame;"_s,
                                  QString(),
                                  u"Yes"_s};
        QTest::newRow("its own, between the fields")
            << u"@/.local/share/applications/Game-Box.desktop"_s << u"rows"_s << true << game << QStringList();
        // QLineEdit has drop handling of its own, so a drop on a field has to be shown to end in
        // the same result as one between the fields.
        QTest::newRow("its own, on the name")
            << u"@/.local/share/applications/Game-Box.desktop"_s << u"name_input"_s << true << game << QStringList();
        // A launcher dropped on Binary fills the profile; its path does not become the binary,
        // which stays "@/keep/bin".
        QTest::newRow("its own, on Binary")
            << u"@/.local/share/applications/Game-Box.desktop"_s << u"binary_input"_s << true << game << QStringList();
        // The quotes and the arguments "--new %F" are taken off Exec, leaving a program path with
        // a blank in it. The icon is a file, so it is taken over. Parent stays "@/keep", since
        // this launcher is not a deployment's.
        QTest::newRow("by hand, a quoted Exec and an icon file")
            << u"@/drops/Editor.desktop"_s << u"keywords_input"_s << true
            << QStringList{u"Editor"_s,
                           u"Text Editor"_s,
                           u"Edits text"_s,
                           u"@/My Notes/notes"_s,
                           u"@/src/mytool.png"_s,
                           u"@/keep"_s,
                           u"Office;TextEditor;"_s,
                           u"notes;text;"_s,
                           u"Yes"_s}
            << QStringList();
        // An icon name gives no file to deploy, so the Icon field keeps what it had. Generic name,
        // description and keywords come out empty: old texts do not survive beside a new name.
        QTest::newRow("by hand, an icon name instead of a path")
            << u"@/.local/share/applications/Notes.desktop"_s << u"comment_input"_s << true
            << QStringList{u"Notes"_s,   QString(), QString(), u"@/My Notes/notes"_s, u"@/keep/icon.png"_s, u"@/keep"_s,
                           u"Office;"_s, QString(), u"No"_s}
            << QStringList();
        // The drop is taken before the content turns out to be unreadable. The user learns of it
        // from a box, and no field changes.
        QTest::newRow("a file that is not a desktop entry")
            << u"@/drops/Broken.desktop"_s << u"rows"_s << true << before_drop << QStringList{u"Launcher Not Read"_s};
        QTest::newRow("a picture between the fields")
            << u"@/src/mytool.png"_s << u"rows"_s << false << before_drop << QStringList();
    }
    // Runs one row: puts known texts into the form, drops the launcher on the row's target, then
    // checks the fields, the boxes shown and the log.
    void fills_the_profile()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, boxes);
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Takes the text by value and changes the copy, so the shared before_drop list keeps its
        // "@". Each "@" in a text is replaced, so none can be used with another meaning.
        const auto at = [&world](QString text) { return text.replace(u'@', world.home); };
        // This launcher holds several traps for a reader: a comment line, a French name that must
        // not replace "Editor", "\s" standing for a blank in Comment, and an action group whose
        // Name and Exec must not override those of the main group.
        QVERIFY(testing::write_file(at(u"@/drops/Editor.desktop"_s),
                                    at(u"[Desktop Entry]\n# written by hand\nType=Application\nName=Editor\n"
                                       "Name[fr]=\u00c9diteur\nGenericName=Text Editor\nComment=Edits\\stext\n"
                                       "Exec=\"@/My Notes/notes\" --new %F\nIcon=@/src/mytool.png\nTerminal=true\n"
                                       "Categories=Office;TextEditor;\nKeywords=notes;text;\n"
                                       "[Desktop Action New]\nName=New\nExec=true\n"_s)
                                        .toUtf8()));
        QVERIFY(testing::write_file(at(u"@/drops/Broken.desktop"_s), "just some text\n"));

        MainWindow window;
        WindowWidgets ui(window);
        // The same order as the first eight entries of before_drop. The ninth, Terminal, is not
        // set: the rows that leave the form unchanged rely on a new window showing "No".
        QLineEdit *const fields[] = {ui.name_input, ui.generic_input, ui.comment_input,    ui.binary_input,
                                     ui.icon_input, ui.parent_input,  ui.categories_input, ui.keywords_input};
        for (std::size_t k = 0; k < std::size(fields); ++k)
            fields[k]->setText(at(before_drop.at(static_cast<qsizetype>(k))));
        // Has to exist before the drop, because a modal box runs its own event loop and would hold
        // the test up.
        ModalCatcher seen;

        QWidget *receiver = receiver_of(ui, target);
        QVERIFY(receiver != nullptr);
        QCOMPARE(drop_file(receiver, at(launcher)), accepted);
        QStringList wanted;
        for (const QString &field : expected)
            wanted << at(field);
        // Polled, as the fields change after the drop has returned. In the rows where nothing may
        // change this passes at once, and the wait for the box titles follows.
        QTRY_COMPARE(profile_of(ui), wanted);
        QTRY_COMPARE(seen.titles, boxes);
        // The log gets its one line only for a filled form. For the broken launcher accepted is
        // true but boxes has an entry, so filled is false and the log must be empty.
        const bool filled = accepted && boxes.isEmpty();
        QCOMPARE(ui.log_view->toPlainText(), filled ? u"Profile filled from launcher: "_s + at(launcher) : QString());
    }

    // While a run is under way the form stays what the run was given.
    void a_drop_during_a_run_is_refused()
    {
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // A validator that takes its time keeps the run going.
        QVERIFY(testing::write_slow_validator(home.filePath(u"tools"_s)));
        // The tools folder stands first, so the slow validator is found before one installed in
        // the system folders. This has to be in place before Generate is pressed.
        testing::ScopedEnv path("PATH", QFile::encodeName(home.filePath(u"tools"_s) + u":/usr/bin:/bin"_s));

        MainWindow window;
        WindowWidgets ui(window);
        ModalCatcher seen;
        ui.name_input->setText(u"Kestrel"_s);
        ui.binary_input->setText(world.home + u"/src/mytool"_s);
        ui.icon_input->setText(world.home + u"/src/mytool.png"_s);
        ui.parent_input->setText(world.home + u"/Apps"_s);
        // Unchecked so that the run ends with the deployment and does not start the deployed
        // program.
        ui.launch_check->setChecked(false);
        ui.generate_button->click();
        // click() returns once the run has been started, and a disabled Generate button shows that
        // it is under way. The drops below would prove nothing without this.
        QVERIFY(!ui.generate_button->isEnabled());
        const QStringList before = profile_of(ui);
        // Both ways into the form are tried, the space between the fields and a line edit.
        QVERIFY(!drop_file(ui.profile_scroll->widget(), world.tool_launcher()));
        QVERIFY(!drop_file(ui.name_input, world.tool_launcher()));
        // Filling is put off until after a drop. Without handling the waiting events here, the
        // comparison below would pass even if a fill were still pending.
        QCoreApplication::processEvents();
        QCOMPARE(profile_of(ui), before);
        QTRY_VERIFY_WITH_TIMEOUT(ui.generate_button->isEnabled(), 30000);
        QTRY_COMPARE(seen.titles, QStringList({u"Deployment Complete"_s}));
        // Compared once more after the run, so that a refused drop is seen not to be made up for
        // later.
        QCOMPARE(profile_of(ui), before);
    }

    // The whole way of an update: the launcher dropped, a new program
    // picked, overwrite checked, Generate pressed. The launcher comes out
    // the same but for the program's lines.
    void a_redeploy_from_a_dropped_launcher()
    {
        const TempHome &home = home_;
        DeployedWorld world;
        const QString failure = testing::make_deployed_world(home.path(), world);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString new_program = world.home + u"/build/mytool-2"_s;
        QVERIFY(testing::write_file(new_program, "#!/bin/sh\nexit 0\n", 0755));
        QString expected = QString::fromUtf8(testing::read_file(world.tool_launcher()));
        // The leading "=" and the line feed tie the match to lines that end in the program's path.
        // "Icon=" with ".../mytool.png" is left out, because ".png" stands before its line feed.
        const QString old_line_end = u"="_s + world.tool_folder() + u"/mytool\n"_s;
        // Makes sure the replacement below changes exactly two lines; with no match, expected
        // would stay the old launcher.
        QCOMPARE(expected.count(old_line_end), 2);
        expected.replace(old_line_end, u"="_s + world.tool_folder() + u"/mytool-2\n"_s);

        MainWindow window;
        WindowWidgets ui(window);
        ModalCatcher seen;
        QVERIFY(drop_file(ui.profile_scroll->widget(), world.tool_launcher()));
        // Waits for the form to be filled before anything else is set. Pressing Generate earlier
        // would start a run without the launcher's texts.
        QTRY_COMPARE(ui.name_input->text(), u"My Tool"_s);
        // Binary and Icon are set by hand because a launcher of Launchwright's own leaves both as
        // they were.
        ui.binary_input->setText(new_program);
        ui.icon_input->setText(world.home + u"/src/mytool.png"_s);
        // Needed since the first deployment already fills the My-Tool folder, and a run into a
        // folder that is not empty is refused otherwise.
        ui.overwrite_check->setChecked(true);
        ui.launch_check->setChecked(false);
        ui.generate_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(ui.generate_button->isEnabled(), 30000);
        QTRY_COMPARE(seen.titles, QStringList({u"Deployment Complete"_s}));
        // The whole text is compared, so a changed order, a lost keyword or another icon line
        // would show up as well as a wrong program.
        QCOMPARE(QString::fromUtf8(testing::read_file(world.tool_launcher())), expected);
        QVERIFY(QFileInfo(world.tool_folder() + u"/mytool-2"_s).isExecutable());
    }

    // A launcher's window class and document types fill the Window Class
    // field and the Opens row, and the next deployment writes them again;
    // Drop leaves the types out.
    void keeps_window_class_and_types()
    {
        const TempHome &home = home_;
        const QString base = home.path();
        const QString hand = base + u"/Viewer.desktop"_s;
        QVERIFY(testing::write_file(hand, "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                          "Exec=/usr/bin/viewer %U\nIcon=viewer\n"
                                          "StartupWMClass=org.example.Viewer\nMimeType=text/plain;image/png;\n"));
        QVERIFY(testing::write_file(base + u"/src/viewer"_s, "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(base + u"/src/viewer.png"_s, "png"));

        MainWindow window;
        WindowWidgets ui(window);
        auto *window_class = window.findChild<QLineEdit *>(u"window_class_input"_s);
        auto *types = window.findChild<QLabel *>(u"mime_types_label"_s);
        auto *drop = window.findChild<QPushButton *>(u"mime_types_drop_button"_s);
        QVERIFY(window_class && types && drop);
        // With no types in the form there is nothing to leave out, so Drop starts disabled.
        QVERIFY(!drop->isEnabled());
        QVERIFY(drop_file(receiver_of(ui, u"rows"_s), hand));
        // Filled once the drop is over.
        QTRY_COMPARE(window_class->text(), u"org.example.Viewer"_s);
        QVERIFY2(types->text().contains(u"text/plain"_s) && types->text().contains(u"image/png"_s),
                 qPrintable(types->text()));
        QVERIFY(drop->isEnabled());

        ui.binary_input->setText(base + u"/src/viewer"_s);
        ui.icon_input->setText(base + u"/src/viewer.png"_s);
        ui.parent_input->setText(base + u"/Apps"_s);
        ui.launch_check->setChecked(false);
        {
            // Each run gets its own catcher, so titles starts empty and the list holds the boxes
            // of that run alone. The box also marks the end of the run, hence the long timeout.
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        }
        const QStringList lines =
            QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/Viewer.desktop"_s))
                .split(u'\n', Qt::SkipEmptyParts);
        // The first thirteen lines are the fixed part of a launcher, so mid(13) is what this
        // profile adds: the window class first, the types after it.
        QCOMPARE(lines.mid(13),
                 QStringList({u"StartupWMClass=org.example.Viewer"_s, u"MimeType=text/plain;image/png;"_s}));
        // The field code "%U" comes from the dropped launcher while the program is the deployed
        // copy. arg() fills "%1" and leaves "%U" alone, since that is no numbered place marker.
        QCOMPARE(lines.value(5), u"Exec=%1/Apps/Viewer/viewer %U"_s.arg(base));

        // Drop acts on the form at once: the label loses the types and the button disables itself.
        // The launcher on disk changes with the next run.
        drop->click();
        QVERIFY(!types->text().contains(u"text/plain"_s));
        QVERIFY(!drop->isEnabled());
        // The first run has filled Apps/Viewer, so the second one needs overwrite.
        ui.overwrite_check->setChecked(true);
        {
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        }
        QCOMPARE(QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/Viewer.desktop"_s))
                     .split(u'\n', Qt::SkipEmptyParts)
                     .mid(13),
                 QStringList{u"StartupWMClass=org.example.Viewer"_s});
        ui.clear_button->click();
        QCOMPARE(window_class->text(), QString());
    }

    // A launcher's translations and actions stay for the next deployment,
    // each translation while the text it translates stays as it was shown:
    // a renamed program shows its new name in every language.
    void keeps_translations_and_actions()
    {
        const TempHome &home = home_;
        const QString base = home.path();
        const QString hand = base + u"/Viewer.desktop"_s;
        QVERIFY(testing::write_file(hand, "[Desktop Entry]\nType=Application\nName=Viewer\nName[de]=Betrachter\n"
                                          "Comment=Shows things\nComment[de]=Zeigt Dinge\n"
                                          "Exec=/usr/bin/viewer\nIcon=viewer\nActions=new;\n"
                                          "[Desktop Action new]\nName=New\nName[de]=Neu\n"
                                          "Exec=/usr/bin/viewer --new\n"));
        QVERIFY(testing::write_file(base + u"/src/viewer"_s, "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(base + u"/src/viewer.png"_s, "png"));
        // "%1" is the deployment folder's name, which follows the program's name and so differs
        // between the two runs.
        const QString program = base + u"/Apps/%1/viewer"_s;
        // The action lines that both runs must write alike. The action's Exec line is added
        // separately because it holds the folder, and the blank line before the group is gone
        // after SkipEmptyParts.
        const QStringList actions{u"Actions=new;"_s, u"[Desktop Action new]"_s, u"Name=New"_s, u"Name[de]=Neu"_s};

        MainWindow window;
        WindowWidgets ui(window);
        QVERIFY(drop_file(receiver_of(ui, u"rows"_s), hand));
        QTRY_COMPARE(ui.name_input->text(), u"Viewer"_s);
        ui.binary_input->setText(base + u"/src/viewer"_s);
        ui.icon_input->setText(base + u"/src/viewer.png"_s);
        ui.parent_input->setText(base + u"/Apps"_s);
        ui.launch_check->setChecked(false);
        {
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        }
        // Both translations stay, as neither text was edited. The action's "/usr/bin/viewer --new"
        // now starts the deployed program and keeps its argument.
        QCOMPARE(QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/Viewer.desktop"_s))
                     .split(u'\n', Qt::SkipEmptyParts)
                     .mid(13),
                 QStringList({u"Name[de]=Betrachter"_s, u"Comment[de]=Zeigt Dinge"_s}) + actions +
                     QStringList{u"Exec="_s + program.arg(u"Viewer"_s) + u" --new"_s});

        // The new name leads to a folder and a launcher of its own, Picture-Viewer, so this run
        // needs no overwrite.
        ui.name_input->setText(u"Picture Viewer"_s);
        {
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        }
        // "Name[de]=Betrachter" is gone because Name changed, while Comment kept its text and its
        // translation. The action's own "Name[de]=Neu" belongs to the action's name and stays.
        QCOMPARE(QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/Picture-Viewer.desktop"_s))
                     .split(u'\n', Qt::SkipEmptyParts)
                     .mid(13),
                 QStringList({u"Comment[de]=Zeigt Dinge"_s}) + actions +
                     QStringList{u"Exec="_s + program.arg(u"Picture-Viewer"_s) + u" --new"_s});
    }

    // Types that cannot be written refuse the run; the window names the
    // type as every output shows it and its own way out, Drop, after which
    // the run goes through. The Opens row shows the types escaped, and only
    // the first ones of a long list.
    void unwritable_types_point_to_drop()
    {
        const QString base = static_cast<const TempHome &>(home_).path();
        const QString hand = base + u"/Viewer.desktop"_s;
        QByteArray many;
        // Makes 60 types, text/x-t0 to text/x-t59; with the two odd ones written before them the
        // launcher lists 62.
        for (int k = 0; k < 60; ++k)
            many += "text/x-t" + QByteArray::number(k) + ';';
        // The first type holds an escape character, which a terminal would read as the start of a
        // colour code; the second looks like markup.
        QVERIFY(testing::write_file(hand, "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/viewer %U\n"
                                          "Icon=viewer\nMimeType=a/\x1b[31mred;<b>x</b>;" +
                                              many + '\n'));
        QVERIFY(testing::write_file(base + u"/src/viewer"_s, "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(base + u"/src/viewer.png"_s, "png"));

        MainWindow window;
        WindowWidgets ui(window);
        auto *types = window.findChild<QLabel *>(u"mime_types_label"_s);
        auto *drop = window.findChild<QPushButton *>(u"mime_types_drop_button"_s);
        QVERIFY(types && drop);
        QVERIFY(drop_file(receiver_of(ui, u"rows"_s), hand));
        QTRY_VERIFY(drop->isEnabled());
        // As rich text the label would render "<b>x</b>" in bold instead of showing it as written.
        QCOMPARE(types->textFormat(), Qt::PlainText);
        QVERIFY2(types->text().startsWith(u"a/\\x1b[31mred, <b>x</b>, text/x-t0, "_s), qPrintable(types->text()));
        // The label names 50 types: the two odd ones and text/x-t0 to text/x-t47. Of 62 that
        // leaves 12.
        QVERIFY2(types->text().endsWith(u"text/x-t47 and 12 more"_s), qPrintable(types->text()));

        ui.binary_input->setText(base + u"/src/viewer"_s);
        ui.icon_input->setText(base + u"/src/viewer.png"_s);
        ui.parent_input->setText(base + u"/Apps"_s);
        ui.launch_check->setChecked(false);
        {
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Generation Failed"_s}, 30000);
            // value(0) gives an empty string if no text was caught, so the checks below fail with
            // a message instead of reading past the end.
            const QString text = catcher.texts.value(0);
            QVERIFY2(text.startsWith(u"Document type cannot be written into the launcher: a/\\x1b[31mred\n"_s),
                     qPrintable(text));
            QVERIFY2(text.endsWith(u"\nPress Drop beside Opens to deploy without the document types."_s),
                     qPrintable(text));
        }
        QVERIFY2(ui.log_view->toPlainText().contains(u"ERROR: Document type cannot be written into the launcher: "
                                                     "a/\\x1b[31mred\n"_s),
                 qPrintable(ui.log_view->toPlainText()));
        // The raw character must not reach the log in any line, beyond the escaped form checked
        // above.
        QVERIFY(!ui.log_view->toPlainText().contains(QChar(0x1b)));

        drop->click();
        {
            ModalCatcher catcher;
            ui.generate_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.titles, QStringList{u"Deployment Complete"_s}, 30000);
        }
        // Thirteen lines are the fixed part alone, so nothing of the types is left.
        QCOMPARE(QString::fromUtf8(testing::read_file(base + u"/.local/share/applications/Viewer.desktop"_s))
                     .split(u'\n', Qt::SkipEmptyParts)
                     .size(),
                 13);
    }

  private:
    testing::HomeFixture home_;
};

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestLauncherDrop)
#include "test_launcher_drop.moc"
