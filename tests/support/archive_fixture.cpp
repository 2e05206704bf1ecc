/*
 * Builds file trees and archives for tests, and reads a tree back as text that can be compared.
 * write_tree lays out the files, taking ELF and PNG bytes from elf_program and png_head, and pack
 * then archives them; craft lets a Python script make the archive instead. pack and craft both go
 * through run_tool, where an empty text means success. The functions share no state.
 */
#include "archive_fixture.h"

#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace launchwright::testing {

// Handles the entries in order and stops at the first that fails or has an unknown kind, leaving
// the earlier ones on disk. An entry needs at least its kind character; the one after it is
// skipped unchecked.
bool write_tree(const QString &base, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString rest = entry.mid(2);
        const QChar kind = entry.at(0);
        bool ok = true;
        if (kind == u'x') {
            ok = write_file(base + u'/' + rest, "#!/bin/sh\nexit 0\n", 0755);
        } else if (kind == u'e') {
            // 7 bytes of identification and 57 zeros make 64, the length of an ELF64 header: the
            // right start, but no type, machine or program headers.
            ok = write_file(base + u'/' + rest,
                            QByteArray("\x7f"
                                       "ELF\x02\x01\x01",
                                       7) +
                                QByteArray(57, '\0'),
                            0755);
        } else if (kind == u'g') {
            ok = write_file(base + u'/' + rest, elf_program({"libgtk-3.so.0", "libc.so.6"}), 0755);
        } else if (kind == u'c') {
            ok = write_file(base + u'/' + rest, elf_program({"libc.so.6"}), 0755);
        } else if (kind == u's') {
            ok = write_file(base + u'/' + rest, elf_program({}, true), 0755);
        } else if (kind == u'p') {
            const qsizetype equals = rest.indexOf(u'=');
            ok = write_file(base + u'/' + rest.left(equals), png_head(rest.mid(equals + 1).toInt()), 0644);
        } else if (kind == u'n') {
            ok = write_file(base + u'/' + rest, "plain data\n", 0755);
        } else if (kind == u'f') {
            // Only the first equals sign splits, so the content may hold more of them. Without
            // one, indexOf gives -1 and "f:a" writes the text a into the file a.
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

// Writes the lowest byte first, as little-endian ELF wants: 0x3e in 2 bytes becomes 3e 00. The
// array must already reach at + size.
void put(QByteArray &bytes, qsizetype at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

// Lays the file out as header, program headers, names, padding and dynamic section. With
// libgtk-3.so.0 and libc.so.6 the names start at 64 + 56 * 2 = 176 and take 25 bytes; 201 is
// rounded up to 208, where the 80 bytes of the dynamic section start, 288 bytes in all.
QByteArray elf_program(const QList<QByteArray> &needed, bool linked_statically)
{
    constexpr std::uint64_t load_address = 0x400000;
    const int segments = linked_statically ? 1 : 2;
    const qsizetype strings_at = 64 + 56 * segments;
    QByteArray strings(1, '\0');
    QList<std::uint64_t> name_offsets;
    for (const QByteArray &name : needed) {
        // The table opens with a zero byte, so those two names get the offsets 1 and 15.
        name_offsets << std::uint64_t(strings.size());
        strings += name + '\0';
    }
    const qsizetype dynamic_at = (strings_at + strings.size() + 7) / 8 * 8;
    // Two more entries locate and size the names; the third stays zero and ends the list.
    const qsizetype dynamic_size = 16 * (needed.size() + 3);
    QByteArray elf(linked_statically ? strings_at + 16 : dynamic_at + dynamic_size, '\0');
    elf.replace(0, 8,
                QByteArray("\x7f"
                           "ELF\x02\x01\x01\x00",
                           8));
    put(elf, 16, 2, 2);    // an executable
    put(elf, 18, 0x3e, 2); // for x86-64
    put(elf, 20, 1, 4);
    put(elf, 24, load_address + strings_at, 8);
    put(elf, 32, 64, 8); // the program headers follow the header
    put(elf, 52, 64, 2);
    put(elf, 54, 56, 2);
    put(elf, 56, std::uint64_t(segments), 2);
    put(elf, 58, 64, 2);
    // One segment loads the whole file.
    put(elf, 64, 1, 4);
    put(elf, 68, 5, 4);
    // The segment's file offset stays 0, so byte n of the file sits at load_address + n; a reader
    // undoes that to find the names from DT_STRTAB.
    put(elf, 64 + 16, load_address, 8);
    put(elf, 64 + 24, load_address, 8);
    put(elf, 64 + 32, std::uint64_t(elf.size()), 8);
    put(elf, 64 + 40, std::uint64_t(elf.size()), 8);
    put(elf, 64 + 48, 0x1000, 8);
    if (linked_statically)
        return elf;
    const qsizetype dynamic_header = 64 + 56;
    put(elf, dynamic_header, 2, 4);
    put(elf, dynamic_header + 4, 6, 4);
    put(elf, dynamic_header + 8, std::uint64_t(dynamic_at), 8);
    put(elf, dynamic_header + 16, load_address + std::uint64_t(dynamic_at), 8);
    put(elf, dynamic_header + 24, load_address + std::uint64_t(dynamic_at), 8);
    put(elf, dynamic_header + 32, std::uint64_t(dynamic_size), 8);
    put(elf, dynamic_header + 40, std::uint64_t(dynamic_size), 8);
    put(elf, dynamic_header + 48, 8, 8);
    elf.replace(strings_at, strings.size(), strings);
    qsizetype at = dynamic_at;
    for (const std::uint64_t offset : name_offsets) {
        put(elf, at, 1, 8); // DT_NEEDED
        put(elf, at + 8, offset, 8);
        at += 16;
    }
    put(elf, at, 5, 8); // DT_STRTAB
    put(elf, at + 8, load_address + std::uint64_t(strings_at), 8);
    put(elf, at + 16, 10, 8); // DT_STRSZ
    put(elf, at + 24, std::uint64_t(strings.size()), 8);
    return elf;
}

QByteArray png_head(int width)
{
    QByteArray head("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    QByteArray size(8, '\0');
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers highest byte first: width 256 becomes 00 00 01 00, and the height
        // gets the same.
        size[3 - i] = char((width >> (8 * i)) & 0xff);
        size[7 - i] = char((width >> (8 * i)) & 0xff);
    }
    // Eight bits of RGBA, then a checksum nobody here reads.
    return head + size + QByteArray("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9);
}

namespace {

// A failure's text starts with the program's name, so it is never empty, even when the tool prints
// nothing or cannot be started.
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
        // Asked first, since isDir follows a link and would report a linked folder as a folder.
        if (info.isSymLink()) {
            char target[4096] = {};
            // Reads the target as stored, where QFileInfo would make it absolute. readlink adds no
            // terminator, so the length counts.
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

// The second group has its own Name, so a reader that runs past the first group ends up with
// Other.
QByteArray bundled_entry(const QString &name, const QString &exec, const QString &icon)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nGenericName=Tool maker\nComment=Makes "
                          "tools\nExec=%2\nIcon=%3\nCategories=Graphics;\nKeywords=tool;make;\n"
                          "StartupWMClass=ToolWin\nMimeType=text/plain;image/png;\n[Desktop Action x]\nName=Other\n")
        .arg(name, exec, icon)
        .toUtf8();
}

} // namespace launchwright::testing
