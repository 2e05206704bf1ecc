#!/usr/bin/env python3
"""Makes the copy benchmark's trees and checks that a copy is exact.

  trees.py small DIR      about 20,000 files of 1-8 KiB in about 400 folders
  trees.py large DIR      four incompressible files of 256 MiB
  trees.py sparse DIR     three sparse files of 1 GiB, each with 4 MiB of data
                          in four pieces and a hole at the end
  trees.py check "ENGINE [ARGS]" SRC DST
                          copies SRC to DST with ENGINE, then compares every
                          entry: kind, content, mode, times to the nanosecond,
                          extended attributes, link targets

Both trees come from a fixed seed, so every run measures the same data.
"""

import os
import random
import stat
import subprocess
import sys

SEED = 20240611
FOLDERS = 400
FILES = 20000
LINKS_PER_KIND = 100
LARGE_FILES = 4
LARGE_SIZE = 256 * 1024 * 1024
CHUNK = 8 * 1024 * 1024
SPARSE_FILES = 3
SPARSE_SIZE = 1024 * 1024 * 1024
SPARSE_PIECE = 1024 * 1024
SPARSE_PIECES = 4

FILE_MODES = [0o644] * 8 + [0o600, 0o640, 0o755, 0o750, 0o444, 0o4755, 0o2755, 0o1644]
FOLDER_MODES = [0o755] * 6 + [0o750, 0o700, 0o1777, 0o2775]


def random_times(rng):
    # Nanosecond times between 2001 and 2023, access and modification apart.
    return (rng.randrange(10**18, 17 * 10**17), rng.randrange(10**18, 17 * 10**17))


def make_small(root):
    rng = random.Random(SEED)
    os.makedirs(root)
    folders = [(root, 0)]
    for i in range(FOLDERS):
        parent, depth = rng.choice([f for f in folders if f[1] < 8])
        path = os.path.join(parent, f"d{i:03d}")
        os.mkdir(path)
        folders.append((path, depth + 1))

    files = []
    for i in range(FILES):
        folder = rng.choice(folders)[0]
        path = os.path.join(folder, f"f{i:05d}.dat")
        with open(path, "wb") as out:
            out.write(rng.randbytes(rng.randint(1024, 8192)))
        if i % 20 == 0:
            os.setxattr(path, "user.bench", rng.randbytes(rng.randint(1, 64)))
        os.chmod(path, rng.choice(FILE_MODES))
        os.utime(path, ns=random_times(rng))
        files.append(path)

    for i in range(LINKS_PER_KIND):
        for kind in ("relative", "absolute", "dangling", "folder"):
            folder = rng.choice(folders)[0]
            link = os.path.join(folder, f"l{i:03d}-{kind}")
            if kind == "relative":
                target = os.path.relpath(rng.choice(files), folder)
            elif kind == "absolute":
                target = rng.choice(files)
            elif kind == "dangling":
                target = f"missing/target-{i}"
            else:
                target = os.path.relpath(rng.choice(folders)[0], folder)
            os.symlink(target, link)
            os.utime(link, ns=random_times(rng), follow_symlinks=False)

    # Folders last and deepest first: creating entries moves a folder's times.
    for path, _ in sorted(folders, key=lambda f: -f[1]):
        if path != root and rng.random() < 0.1:
            os.setxattr(path, "user.bench", b"folder")
        os.chmod(path, rng.choice(FOLDER_MODES) if path != root else 0o755)
        os.utime(path, ns=random_times(rng))


def make_large(root):
    rng = random.Random(SEED + 1)
    os.makedirs(root)
    for i in range(LARGE_FILES):
        path = os.path.join(root, f"big{i}.bin")
        with open(path, "wb") as out:
            for _ in range(LARGE_SIZE // CHUNK):
                out.write(rng.randbytes(CHUNK))
        os.setxattr(path, "user.bench", f"large {i}".encode())
        os.chmod(path, 0o640 if i % 2 else 0o755)
        os.utime(path, ns=random_times(rng))
    os.utime(root, ns=random_times(rng))


def make_sparse(root):
    rng = random.Random(SEED + 2)
    os.makedirs(root)
    for i in range(SPARSE_FILES):
        path = os.path.join(root, f"image{i}.img")
        # Pieces on 64 KiB boundaries in the first 15/16 of the file: the
        # rest stays a hole, which only the file's length records.
        slots = rng.sample(range(SPARSE_SIZE // 16 * 15 // 65536), SPARSE_PIECES)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        try:
            for slot in sorted(slots):
                os.pwrite(fd, rng.randbytes(SPARSE_PIECE), slot * 65536)
            os.ftruncate(fd, SPARSE_SIZE)
        finally:
            os.close(fd)
        os.setxattr(path, "user.bench", f"sparse {i}".encode())
        os.chmod(path, 0o640)
        os.utime(path, ns=random_times(rng))
    os.utime(root, ns=random_times(rng))


def open_folder(path):
    # O_NOATIME where allowed: listing a folder would move its access time.
    try:
        return os.open(path, os.O_RDONLY | os.O_DIRECTORY | getattr(os, "O_NOATIME", 0))
    except PermissionError:
        return os.open(path, os.O_RDONLY | os.O_DIRECTORY)


def snapshot(root, read_targets=True):
    """Every entry's metadata, each status taken before the entry is read.
    Reading a link moves its access time and nothing prevents that, so the
    source's link targets are read only after its copy has been made."""
    entries = {}

    def visit(path, rel, st):
        record = {
            "kind": stat.S_IFMT(st.st_mode),
            "mode": stat.S_IMODE(st.st_mode),
            "atime": st.st_atime_ns,
            "mtime": st.st_mtime_ns,
        }
        if stat.S_ISLNK(st.st_mode):
            if read_targets:
                record["target"] = os.readlink(path)
        else:
            record["xattrs"] = {n: os.getxattr(path, n) for n in sorted(os.listxattr(path))}
        if stat.S_ISREG(st.st_mode):
            record["size"] = st.st_size
        entries[rel] = record
        if stat.S_ISDIR(st.st_mode):
            fd = open_folder(path)
            try:
                names = sorted(os.listdir(fd))
            finally:
                os.close(fd)
            children = [(n, os.lstat(os.path.join(path, n))) for n in names]
            for name, child in children:
                visit(os.path.join(path, name), os.path.join(rel, name), child)

    visit(root, ".", os.lstat(root))
    return entries


def same_content(a, b):
    # O_NOATIME where allowed, so checking leaves the times alone.
    flags = os.O_RDONLY | getattr(os, "O_NOATIME", 0)
    try:
        fa, fb = os.open(a, flags), os.open(b, flags)
    except PermissionError:
        fa, fb = os.open(a, os.O_RDONLY), os.open(b, os.O_RDONLY)
    try:
        while True:
            ca, cb = os.read(fa, 1 << 20), os.read(fb, 1 << 20)
            if ca != cb:
                return False
            if not ca:
                return True
    finally:
        os.close(fa)
        os.close(fb)


def check(engine, source, copy):
    """Copies `source` to `copy` with `engine` (a command, split at spaces)
    and compares the two."""
    want = snapshot(source, read_targets=False)
    subprocess.run(engine.split() + [source, copy], check=True)
    got = snapshot(copy)
    for rel, record in want.items():
        if record["kind"] == stat.S_IFLNK:
            record["target"] = os.readlink(os.path.join(source, rel))
    problems = []
    for rel in sorted(set(want) | set(got)):
        if rel not in got:
            problems.append(f"missing in copy: {rel}")
        elif rel not in want:
            problems.append(f"extra in copy: {rel}")
        elif want[rel] != got[rel]:
            diff = {k: (want[rel].get(k), got[rel].get(k)) for k in want[rel] if want[rel].get(k) != got[rel].get(k)}
            problems.append(f"differs: {rel}: {diff}")
        elif want[rel]["kind"] == stat.S_IFREG and not same_content(os.path.join(source, rel), os.path.join(copy, rel)):
            problems.append(f"content differs: {rel}")
    kinds = {}
    for record in want.values():
        kinds[record["kind"]] = kinds.get(record["kind"], 0) + 1
    if problems:
        print(f"copy of {source} is NOT identical ({len(problems)} problems):", file=sys.stderr)
        for line in problems[:20]:
            print("  " + line, file=sys.stderr)
        return 1
    print(f"identical: {kinds.get(stat.S_IFREG, 0)} files, {kinds.get(stat.S_IFDIR, 0)} folders, "
          f"{kinds.get(stat.S_IFLNK, 0)} links: content, modes, times (ns), attributes, link targets")
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "small":
        make_small(argv[2])
    elif len(argv) == 3 and argv[1] == "large":
        make_large(argv[2])
    elif len(argv) == 3 and argv[1] == "sparse":
        make_sparse(argv[2])
    elif len(argv) == 5 and argv[1] == "check":
        return check(argv[2], argv[3], argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
