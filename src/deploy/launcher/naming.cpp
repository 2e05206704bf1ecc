#include "deploy/launcher/naming.h"

#include "deploy/system/text.h"

#include <QRegularExpression>

namespace launchwright {

namespace {

QString slug_with(const QString &text, const QRegularExpression &outside_set)
{
    QString slug = trim_text(text);
    slug.replace(outside_set, QStringLiteral("-"));
    qsizetype begin = 0;
    qsizetype end = slug.size();
    auto strippable = [](QChar c) { return c == u'-' || c == u'.' || c == u'_'; };
    while (begin < end && strippable(slug.at(begin)))
        ++begin;
    while (end > begin && strippable(slug.at(end - 1)))
        --end;
    return slug.mid(begin, end - begin);
}

QString or_fallback(const QString &slug)
{
    return slug.isEmpty() ? QStringLiteral("Application") : slug;
}

} // namespace

QString own_slug(const QString &text)
{
    // Marks stay with their letters: many scripts (Devanagari, Thai) write
    // vowels as combining marks, and a letter without them is another word.
    static const QRegularExpression outside_set(QStringLiteral("[^\\p{L}\\p{M}\\p{N}._-]+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    // Composed, so that "ö" typed as "o" and a combining mark names the same
    // folder as "ö" typed as one character.
    return slug_with(text.normalized(QString::NormalizationForm_C), outside_set);
}

QString slugify(const QString &text)
{
    return or_fallback(own_slug(text));
}

QString legacy_slug(const QString &text)
{
    static const QRegularExpression outside_set(QStringLiteral("[^A-Za-z0-9._-]+"));
    return or_fallback(slug_with(text, outside_set));
}

bool is_slug_of(const QString &base_name, const QString &name)
{
    return base_name == slugify(name) || base_name == legacy_slug(name);
}

} // namespace launchwright
