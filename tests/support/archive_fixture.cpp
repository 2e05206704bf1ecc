#include "archive_fixture.h"

#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace launchwright::testing {

bool write_tree(const QString &base, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString rest = entry.mid(2);
        const QChar kind = entry.at(0);
        bool ok = true;
        if (kind == u'x') {
            ok = write_file(base + u'/' + rest, "#!/bin/sh\nexit 0\n", 0755);
        } else if (kind == u'e') {
            ok = write_file(base + u'/' + rest,
                            QByteArray("\x7f"
                                       "ELF\x02\x01\x01",
                                       7) +
                                QByteArray(57, '\0'),
                            0755);
        } else if (kind == u'n') {
            ok = write_file(base + u'/' + rest, "plain data\n", 0755);
        } else if (kind == u'f') {
            const qsizetype equals = rest.indexOf(u'=');
            ok = write_file(base + u'/' + rest.left(equals), rest.mid(equals + 1).toUtf8(), 0644);
        } else if (kind == u'd') {
            ok = QDir().mkpath(base + u'/' + rest);
        } else if (kind == u'l') {
            const QStringList parts = rest.split(u'>');
            ok = QDir().mkpath(QFileInfo(base + u'/' + parts.at(1)).absolutePath()) &&
                 QFile::link(parts.at(0), base + u'/' + parts.at(1));
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

namespace {

QString run_tool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()) +
               process.errorString();
    return QString();
}

} // namespace

QString pack(const QString &from, const QStringList &tops, const QString &archive)
{
    if (archive.endsWith(u".zip"))
        return run_tool(QStringLiteral("zip"),
                        QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), archive} + tops,
                        from);
    return run_tool(QStringLiteral("tar"), QStringList{QStringLiteral("-caf"), archive} + tops, from);
}

QString craft(const QString &archive, const QByteArray &script)
{
    const QByteArray program = "import sys, io, os, tarfile, zipfile\n"
                               "path = sys.argv[1]\n" +
                               script;
    return run_tool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(program), archive},
                    QDir::tempPath());
}

QStringList tree_of(const QString &root)
{
    QStringList tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            char target[4096] = {};
            const ssize_t size = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target - 1);
            tree << path + QStringLiteral(" -> ") + QFile::decodeName(QByteArray(target, size < 0 ? 0 : size));
        } else if (info.isDir())
            tree << path + QStringLiteral("/");
        else
            tree << path + (info.isExecutable() ? QStringLiteral(" (x): ") : QStringLiteral(": ")) +
                        QString::fromUtf8(read_file(info.filePath()));
    }
    tree.sort();
    return tree;
}

QByteArray bundled_entry(const QString &name, const QString &exec, const QString &icon)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nGenericName=Tool maker\nComment=Makes "
                          "tools\nExec=%2\nIcon=%3\nCategories=Graphics;\nKeywords=tool;make;\n"
                          "StartupWMClass=ToolWin\nMimeType=text/plain;image/png;\n[Desktop Action x]\nName=Other\n")
        .arg(name, exec, icon)
        .toUtf8();
}

} // namespace launchwright::testing
