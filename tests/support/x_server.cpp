/*
 * Runs Xvfb as a child process: start() launches it and waits for the display number on its
 * standard output, and the destructor ends it. After an empty return from start(), display() holds
 * a value such as ":7".
 */
#include "x_server.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace launchwright::testing {

XServer::~XServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished(20000);
    }
}

QString XServer::start(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (program.isEmpty())
        return u"Xvfb is not installed (package xvfb)."_s;
    // The server picks a free display and says which on its output.
    process_.start(program,
                   QStringList{u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"320x240x24"_s}
                       << arguments);
    if (!process_.waitForStarted(20000))
        return u"Xvfb did not start: "_s + process_.errorString();
    const QDeadlineTimer deadline(20000);
    // Output may arrive in pieces, so the wait goes on until a whole line is there, the server has
    // exited or the time is up.
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running)
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    const QByteArray number = process_.readLine().trimmed();
    if (number.isEmpty())
        return u"Xvfb named no display."_s;
    display_ = ':' + number;
    return QString();
}

} // namespace launchwright::testing
