// libFuzzer entry for the archive listing reader: any bytes, read as an
// archive held in memory, must end in a listing or a DeployError, within
// the reader's bounds, and the profile made from a listing (its desktop
// entries, manifests, icon heads and the libraries its programs link) must
// not fail.

#include "deploy/archive/archive_listing.h"
#include "deploy/archive/program_profile.h"
#include "deploy/system/deploy_error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace launchwright;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const ProgramListing listing = list_archive_bytes(bytes, QStringLiteral("fuzz.tar"), wanted_for_profile, true);
        profile_of_listing(listing, Path(QStringLiteral("fuzz.tar")), true);
    } catch (const DeployError &) {
    }
    return 0;
}
