#include "ui/theme.h"

#include "ui/main_window.h"

namespace launchwright {

QString theme_style_sheet()
{
    // Font families are tried left to right; the generic family at the end of
    // each list is what remains on a desktop without Inter or JetBrains Mono.
    // After the rules for each kind of widget come three mends: labels show the card behind
    // them instead of the page colour every QWidget gets; the scrolling
    // profile rows show their card too; and the scroll bars, the one widget
    // the first rules did not reach, get a dark track, a grey handle that
    // turns red under the pointer or while dragged, and no arrow buttons.
    return QStringLiteral(R"css(QWidget {
    background: #080b0f;
    color: #d7dde5;
    font-family: Inter, DejaVu Sans, sans-serif;
    font-size: 13px;
}
QMainWindow {
    background: #06080b;
}
QFrame#HeaderCard {
    background: #0d1218;
    border: 1px solid #26313d;
    border-radius: 14px;
}
QFrame#Panel {
    background: #0b1016;
    border: 1px solid #202a35;
    border-radius: 12px;
}
QLabel#Eyebrow {
    color: #d03b3b;
    font-size: 12px;
    font-weight: 800;
    letter-spacing: 2px;
}
QLabel#Heading {
    color: #f0f3f6;
    font-size: 28px;
    font-weight: 800;
}
QLabel#Subheading {
    color: #9da9b6;
    font-size: 14px;
}
QLabel#SectionTitle {
    color: #d6dde5;
    font-size: 12px;
    font-weight: 800;
    letter-spacing: 1px;
}
QLabel#Footnote {
    color: #768391;
    font-size: 11px;
}
QLineEdit, QComboBox, QPlainTextEdit, QListWidget {
    background: #070a0e;
    border: 1px solid #2b3744;
    border-radius: 7px;
    padding: 9px;
    selection-background-color: #8e2323;
}
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus, QListWidget:focus {
    border-color: #b73a3a;
}
QPlainTextEdit {
    font-family: JetBrains Mono, DejaVu Sans Mono, monospace;
    font-size: 12px;
}
QListWidget::item {
    border-bottom: 1px solid #18212b;
    padding: 7px 5px;
}
QListWidget::item:selected {
    background: #702020;
    color: #ffffff;
}
QPushButton {
    background: #1a222c;
    border: 1px solid #344252;
    border-radius: 7px;
    padding: 9px 14px;
    font-weight: 700;
}
QPushButton:hover {
    background: #232e3a;
    border-color: #506174;
}
QPushButton:disabled {
    color: #5e6873;
    background: #11161c;
}
QPushButton#PrimaryButton {
    background: #8f2222;
    border: 1px solid #d04a4a;
    color: #ffffff;
    padding: 11px 18px;
}
QPushButton#PrimaryButton:hover {
    background: #ad2d2d;
}
QCheckBox {
    spacing: 7px;
}
QCheckBox::indicator {
    width: 16px;
    height: 16px;
    border: 1px solid #425163;
    border-radius: 3px;
    background: #070a0e;
}
QCheckBox::indicator:checked {
    background: #a42a2a;
    border-color: #d14a4a;
}
QProgressBar {
    background: #070a0e;
    border: 1px solid #27323e;
    border-radius: 6px;
    text-align: center;
    min-height: 18px;
}
QProgressBar::chunk {
    background: #a42a2a;
    border-radius: 5px;
}
QLabel {
    background: transparent;
}
QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QWidget#ProfileBox, QWidget#ProfileRows,
QWidget#PathRow {
    background: transparent;
}
QScrollBar:vertical {
    background: #070a0e;
    border: none;
    border-radius: 5px;
    width: 10px;
    margin: 0px;
}
QScrollBar:horizontal {
    background: #070a0e;
    border: none;
    border-radius: 5px;
    height: 10px;
    margin: 0px;
}
QScrollBar::handle {
    background: #344252;
    border-radius: 3px;
    margin: 2px;
}
QScrollBar::handle:vertical {
    min-height: 28px;
}
QScrollBar::handle:horizontal {
    min-width: 28px;
}
QScrollBar::handle:hover, QScrollBar::handle:pressed {
    background: #b73a3a;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
    border: none;
    background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
)css");
}

void MainWindow::_apply_theme()
{
    setStyleSheet(theme_style_sheet());
}

} // namespace launchwright
