#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <chrono>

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
            shown_at << std::chrono::steady_clock::now();
            titles << box->windowTitle();
            texts << box->text();
            icons << box->icon();
            lines_whole << text_lines_fit(*box);
            box->accept();
        });
        timer_.start(10);
    }

    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    // Whether each line of the box's text fits its label's width, so that
    // none is broken.
    QList<bool> lines_whole;
    // When each box was seen, within the hundredth of a second the catcher
    // looks in.
    QList<std::chrono::steady_clock::time_point> shown_at;

  private:
    static bool text_lines_fit(const QMessageBox &box)
    {
        const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr)
            return false;
        for (const QString &line : box.text().split(QLatin1Char('\n'))) {
            if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width())
                return false;
        }
        return true;
    }

    QTimer timer_;
};

} // namespace launchwright::testing
