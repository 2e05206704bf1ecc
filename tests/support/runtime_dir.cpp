// Linked into every test program. Qt makes /tmp/runtime-$USER when
// XDG_RUNTIME_DIR is unset, as in CI and in containers, and leaves it behind;
// a test program gets a runtime folder of its own instead, made before main
// creates the application object and removed when the program ends.

#include <QFile>
#include <QTemporaryDir>

namespace {

struct TestRuntimeDir final {
    TestRuntimeDir()
    {
        // QTemporaryDir makes the folder with mode 0700, as the runtime
        // folder must have.
        if (dir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    QTemporaryDir dir;
};

const TestRuntimeDir runtime_dir;

} // namespace
