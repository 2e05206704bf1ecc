#include "translation/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace launchwright {

namespace {

using namespace Qt::StringLiterals;

// "de-DE" -> "de_DE", the spelling of the catalogues' file names.
QString file_suffix(const QString &language)
{
    return QString(language).replace(u'-', u'_');
}

bool is_source_language(const QString &language)
{
    return language == u"C" || language == u"en" || language.startsWith(u"en-") || language.startsWith(u"en_");
}

// The locale that decides the language of messages, as the C library
// reads it: LC_ALL, then LC_MESSAGES, then LANG.
QString messages_locale()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Under the C locale every program of the desktop speaks its source
// language and ignores LANGUAGE (gettext does so), which is how scripts
// and tests ask for untranslated output; QLocale would still follow LANGUAGE.
bool untranslated_locale(const QString &locale)
{
    return locale.isEmpty() || locale == u"C" || locale == u"POSIX" || locale.startsWith(u"C.");
}

bool install(QCoreApplication &app, const QString &base, const QString &language, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    // load() tries "de_DE", then "de": a regional language finds the
    // language's catalogue.
    if (translator->load(base + u'_' + file_suffix(language), folder, u"_"_s)) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

} // namespace

void install_translations(QCoreApplication &app)
{
    if (untranslated_locale(messages_locale()))
        return;
    // QTranslator::load(QLocale, ...) would skip over English, which has no
    // catalogue, and so pick a later language the user ranked below it; the
    // list is walked here to stop at English.
    for (const QString &language : QLocale::system().uiLanguages()) {
        if (is_source_language(language))
            return;
        // The build embeds the catalogues made from translations/ there.
        if (install(app, u"launchwright"_s, language, u":/i18n"_s)) {
            // Qt's own texts follow in the same language, so one run never
            // mixes two; a missing catalogue of Qt's leaves them English.
            install(app, u"qtbase"_s, language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            return;
        }
    }
}

} // namespace launchwright
