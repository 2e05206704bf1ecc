// The start-up yardstick: the same widget tree, texts and style sheet as
// Launchwright's window, with nothing behind it (no slots, no engine, no
// defaults read from the environment). Launchwright's start-up is measured
// against this program, so anything it does beyond building its window shows
// up as the difference.
#include "app_info.h"
#include "theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, const char *object_name, bool word_wrap = false)
{
    auto *result = new QLabel(text);
    result->setObjectName(QLatin1StringView(object_name));
    result->setWordWrap(word_wrap);
    return result;
}

QLineEdit *line_edit(const QString &placeholder, const QString &text = QString())
{
    auto *edit = new QLineEdit(text);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QWidget *path_row(QLineEdit *edit, const QString &button_text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(edit, 1);
    layout->addWidget(new QPushButton(button_text));
    return row;
}

QHBoxLayout *button_row(const QStringList &texts)
{
    auto *row = new QHBoxLayout;
    for (const QString &text : texts)
        row->addWidget(new QPushButton(text));
    return row;
}

void build(QMainWindow &window)
{
    auto *central = new QWidget;
    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(18);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderCard"));
    auto *header_layout = new QVBoxLayout(header);
    header_layout->setContentsMargins(24, 20, 24, 20);
    header_layout->addWidget(label(QStringLiteral("CORVANTA \u00B7 KITHARON"), "Eyebrow"));
    header_layout->addWidget(label(QStringLiteral("Launchwright"), "Heading"));
    header_layout->addWidget(
        label(QStringLiteral("Deploy standalone applications into organized folders, generate Linux desktop launchers, "
                             "repair executable permissions, refresh the application menu, and verify the result."),
              "Subheading", true));
    page->addWidget(header);

    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    page->addLayout(body, 1);

    auto *form_card = new QFrame;
    form_card->setObjectName(QStringLiteral("Panel"));
    form_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *form_layout = new QVBoxLayout(form_card);
    form_layout->setContentsMargins(22, 20, 22, 20);
    form_layout->setSpacing(14);
    auto *profile = new QWidget;
    auto *profile_layout = new QVBoxLayout(profile);
    profile_layout->setContentsMargins(0, 0, 0, 0);
    profile_layout->setSpacing(14);
    auto *profile_scroll = new QScrollArea;
    profile_scroll->setFrameShape(QFrame::NoFrame);
    profile_scroll->setWidgetResizable(true);
    profile_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    profile_scroll->setFocusPolicy(Qt::NoFocus);
    profile_layout->addWidget(label(QStringLiteral("APPLICATION PROFILE"), "SectionTitle"));

    auto *terminal = new QComboBox;
    terminal->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(11);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Application Name"), line_edit(QStringLiteral("MyApp")));
    form->addRow(QStringLiteral("Generic Name"), line_edit(QStringLiteral("My Application")));
    form->addRow(QStringLiteral("Description"), line_edit(QStringLiteral("Describe the application's purpose")));
    form->addRow(QStringLiteral("Binary"),
                 path_row(line_edit(QStringLiteral("Select compiled binary or executable script")),
                          QStringLiteral("Select Binary")));
    form->addRow(QStringLiteral("Icon"), path_row(line_edit(QStringLiteral("Select PNG, SVG, XPM, or ICO icon")),
                                                  QStringLiteral("Select Icon")));
    form->addRow(QStringLiteral("Parent Directory"),
                 path_row(line_edit(QString(), QStringLiteral("/home/user")), QStringLiteral("Select Folder")));
    form->addRow(QStringLiteral("Categories"), line_edit(QString(), QStringLiteral("Utility;Development;")));
    form->addRow(QStringLiteral("Keywords"), line_edit(QStringLiteral("crawler;developer;utility;files;")));
    form->addRow(QStringLiteral("Run in Terminal"), terminal);
    profile_layout->addLayout(form);

    profile_layout->addWidget(label(QStringLiteral("INCLUDED SUPPORT FOLDERS"), "SectionTitle"));
    profile_layout->addWidget(label(
        QStringLiteral("Add application resource directories such as assets, templates, data, plugins, or web-content. "
                       "Each folder is copied with its original name and complete internal structure."),
        "Footnote", true));
    auto *folders = new QListWidget;
    folders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    folders->setMinimumHeight(105);
    profile_layout->addWidget(folders);
    auto *folder_buttons =
        button_row({QStringLiteral("Add Folder"), QStringLiteral("Remove Selected"), QStringLiteral("Clear Folders")});
    folder_buttons->addStretch(1);
    profile_layout->addLayout(folder_buttons);
    profile_scroll->setWidget(profile);
    form_layout->addWidget(profile_scroll, 1);

    auto *options = new QHBoxLayout;
    options->addWidget(new QCheckBox(QStringLiteral("Overwrite matching files")));
    auto *launch = new QCheckBox(QStringLiteral("Launch after generation"));
    launch->setChecked(true);
    options->addWidget(launch);
    options->addStretch(1);
    form_layout->addLayout(options);

    auto *actions = new QHBoxLayout;
    auto *generate = new QPushButton(QStringLiteral("Generate Desktop Shortcut"));
    generate->setObjectName(QStringLiteral("PrimaryButton"));
    actions->addWidget(generate);
    actions->addWidget(new QPushButton(QStringLiteral("Clear")));
    form_layout->addLayout(actions);
    body->addWidget(form_card, 3);

    auto *output_card = new QFrame;
    output_card->setObjectName(QStringLiteral("Panel"));
    auto *output_layout = new QVBoxLayout(output_card);
    output_layout->setContentsMargins(22, 20, 22, 20);
    output_layout->setSpacing(12);
    output_layout->addWidget(label(QStringLiteral("DEPLOYMENT LOG"), "SectionTitle"));
    auto *log = new QPlainTextEdit;
    log->setReadOnly(true);
    log->setPlaceholderText(QStringLiteral("Deployment activity will appear here..."));
    output_layout->addWidget(log, 1);
    auto *progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    output_layout->addWidget(progress);
    output_layout->addWidget(label(QStringLiteral("Launcher destination: ~/.local/share/applications/\n"
                                                  "Application destination: selected parent folder / application name"),
                                   "Footnote", true));
    body->addWidget(output_card, 2);

    window.setCentralWidget(central);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(launchwright::APP_NAME);
    QMainWindow window;
    window.setWindowTitle(launchwright::APP_NAME + u' ' + launchwright::APP_VERSION);
    window.resize(1600, 900);
    window.setMinimumSize(1280, 780);
    build(window);
    window.setStyleSheet(launchwright::theme_style_sheet());
    window.show();
    return QApplication::exec();
}
