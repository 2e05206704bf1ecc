#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace launchwright::testing {

// A program download for the tests: a small tree written into a temporary
// folder and packed by the real tools (tar with its compressors, zip), or
// a hostile archive crafted byte by byte with Python's tarfile and zipfile.

// Writes `entries` under `base`: "x:path" a shell script (mode 0755),
// "e:path" a file that starts like an ELF program (0755), "n:path" a file
// with execute bits that is no program, "f:path=content" a plain file, "d:path"
// a folder, "l:target>path" a symbolic link; "g:path" an ELF program that
// links GTK, "c:path" one that links only the C library, "s:path" one linked
// statically (elf_program below); "p:path=WIDTH" a PNG's signature and
// header saying that width.
bool write_tree(const QString &base, const QStringList &entries);

// A small 64-bit ELF program that names `needed` in its dynamic section as
// the linker writes it, or has no dynamic section when `linked_statically`:
// what a program's headers say, not code that runs.
QByteArray elf_program(const QList<QByteArray> &needed, bool linked_statically = false);

// A PNG's signature and IHDR chunk for a picture `width` pixels square.
QByteArray png_head(int width);

// Packs the entries `tops` of the folder `from` into `archive`, whose name
// says the kind: .tar.gz, .tar.xz, .tar.bz2, .tar.zst (tar -a) or .zip (zip
// -r -y, links kept as links). The failure's text, or empty.
QString pack(const QString &from, const QStringList &tops, const QString &archive);

// Runs `script` with python3, the archive's path as sys.argv[1], tarfile,
// zipfile, io and os imported. The failure's text, or empty.
QString craft(const QString &archive, const QByteArray &script);

// The tree under `root` as the tests compare it: each entry's relative path
// with its kind, for a file whether it is executable and its content, for a
// link its target.
QStringList tree_of(const QString &root);

// A desktop entry as a program bundles it.
QByteArray bundled_entry(const QString &name, const QString &exec, const QString &icon);

} // namespace launchwright::testing
