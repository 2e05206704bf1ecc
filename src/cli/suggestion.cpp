#include "cli/suggestion.h"

#include <algorithm>
#include <vector>

namespace launchwright {

namespace {

// Neither Qt nor the standard library has an edit distance; this is the
// textbook one (optimal string alignment: insertions, deletions,
// substitutions and swaps of neighbours), on a few short option names.
qsizetype edit_distance(const QString &a, const QString &b)
{
    const qsizetype rows = a.size() + 1;
    const qsizetype columns = b.size() + 1;
    std::vector<qsizetype> d(static_cast<std::size_t>(rows * columns));
    const auto at = [&d, columns](qsizetype i, qsizetype j) -> qsizetype & {
        return d[static_cast<std::size_t>(i * columns + j)];
    };
    for (qsizetype i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j < columns; ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i < rows; ++i) {
        for (qsizetype j = 1; j < columns; ++j) {
            const qsizetype cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, columns - 1);
}

} // namespace

QString nearest_name(const QString &typed, const QStringList &known)
{
    const QString folded = typed.toCaseFolded();
    QString best;
    qsizetype best_distance = 0;
    for (const QString &name : known) {
        const qsizetype distance = edit_distance(folded, name.toCaseFolded());
        if (distance > 2 || 2 * distance >= folded.size())
            continue;
        // The first of equally close names wins, so the hint is stable.
        if (best.isEmpty() || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    return best;
}

} // namespace launchwright
