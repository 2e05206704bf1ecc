#include "ui/theme.h"

#include "ui/main_window.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace launchwright {

QString theme_style_sheet()
{
    // The sheet is a resource built into the program (theme.qss), so it is
    // read as one file and cannot be missing at run time.
    // Font families are tried left to right; the generic family at the end of
    // each list is what remains on a desktop without Inter or JetBrains Mono.
    // After the rules for each kind of widget come three mends: labels show the card behind
    // them instead of the page colour every QWidget gets; the scrolling
    // profile rows show their card too; and the scroll bars, the one widget
    // the first rules did not reach, get a dark track, a grey handle that
    // turns red under the pointer or while dragged, and no arrow buttons.
    QFile sheet(u":/launchwright/theme.qss"_s);
    if (!sheet.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(sheet.readAll());
}

void MainWindow::_apply_theme()
{
    setStyleSheet(theme_style_sheet());
}

} // namespace launchwright
