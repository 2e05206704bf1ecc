#pragma once

#include <QString>
#include <QStringList>

namespace launchwright {

// The name in `known` closest to the mistyped `typed`, for a "Did you
// mean" hint, or an empty string when none is close enough to be the one
// meant: at most two edits (a letter left out, added, changed, or two
// neighbours swapped) and fewer than half the letters typed, so that a short
// unknown word is not matched with anything. Case is ignored.
QString nearest_name(const QString &typed, const QStringList &known);

} // namespace launchwright
