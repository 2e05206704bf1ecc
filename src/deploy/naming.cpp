/*
 * Reduces an application name to an ASCII base name, with slugify adding a fallback to what
 * own_slug leaves.
 */
#include "deploy/naming.h"

#include "deploy/system/text.h"

#include <QRegularExpression>

namespace launchwright {

QString own_slug(const QString &text)
{
    static const QRegularExpression outside_set(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString slug = trim_text(text);
    // "Größe 2.0!" becomes "Gr-e-2.0-" here, and the stripping below makes it "Gr-e-2.0".
    slug.replace(outside_set, QStringLiteral("-"));
    qsizetype begin = 0;
    qsizetype end = slug.size();
    auto strippable = [](QChar c) { return c == u'-' || c == u'.' || c == u'_'; };
    while (begin < end && strippable(slug.at(begin)))
        ++begin;
    // Stops at begin, so a slug of only strippable characters ends up empty.
    while (end > begin && strippable(slug.at(end - 1)))
        --end;
    return slug.mid(begin, end - begin);
}

QString slugify(const QString &text)
{
    const QString slug = own_slug(text);
    return slug.isEmpty() ? QStringLiteral("Application") : slug;
}

} // namespace launchwright
