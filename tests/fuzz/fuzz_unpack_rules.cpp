// libFuzzer entry for the rules an unpacking follows: any bytes, read as an
// archive held in memory and listed, are judged entry by entry as the plan
// judges a download's listing, its links followed once all exist and every
// entry resolved as a program or icon would be; each step ends in an answer
// or a DeployError, within the rules' bounds.

#include "deploy/archive/archive_listing.h"
#include "deploy/archive/archive_unpack.h"
#include "deploy/archive/program_profile.h"
#include "deploy/system/deploy_error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace launchwright;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const ProgramListing listing = list_archive_bytes(bytes, QStringLiteral("fuzz.tar"));
        const ProgramProfile profile = profile_of_listing(listing, Path(QStringLiteral("fuzz.tar")), true);
        const QByteArray top = QFile::encodeName(profile.top_folder);
        UnpackRules rules(QStringLiteral("fuzz.tar"), top);
        for (const ProgramEntry &entry : listing.entries)
            (void)rules.take(entry.path, entry.kind, entry.link_target, entry.mode);
        (void)rules.take_out_failing_links();
        for (const ProgramEntry &entry : listing.entries) {
            if (top.isEmpty() || entry.path.startsWith(top + '/'))
                (void)rules.resolve(top.isEmpty() ? entry.path : entry.path.mid(top.size() + 1));
        }
    } catch (const DeployError &) {
    }
    return 0;
}
