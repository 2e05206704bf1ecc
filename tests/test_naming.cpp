/*
 * Checks the rules that turn an application's name into a name for files, with tables of inputs
 * and expected results. Each slot ending in _data fills a table, and Qt Test runs the slot it is
 * named after once per row, which fetches the columns by name. The current rule keeps letters,
 * marks and digits of other scripts, the older one does not, and the last table accepts a base
 * name that either rule gives.
 */
#include "deploy/launcher/naming.h"

#include <QTest>

using namespace launchwright;
using namespace Qt::StringLiterals;

class TestNaming : public QObject {
    Q_OBJECT

  private slots:
    void slugify_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("blanks and punctuation") << "  My Cool App!  "
                                                << "My-Cool-App";
        QTest::newRow("one blank") << "My Tool"
                                   << "My-Tool";
        QTest::newRow("two blanks are one run") << "a  b"
                                                << "a-b";
        // Dots stay inside a name, as "tool_1.2" below shows, but not at its ends.
        QTest::newRow("dots stripped at the ends") << "..hidden.."
                                                   << "hidden";
        QTest::newRow("allowed characters kept") << "tool_1.2"
                                                 << "tool_1.2";
        QTest::newRow("ampersand run") << "Tools & Utils"
                                       << "Tools-Utils";
        // When nothing usable remains, a fixed word is the result, so a slug is not empty.
        QTest::newRow("nothing left") << "***"
                                      << "Application";
        QTest::newRow("empty") << ""
                               << "Application";
        QTest::newRow("umlauts kept") << u"Übersicht"_s << u"Übersicht"_s;
        QTest::newRow("sharp s kept") << u"Größe"_s << u"Größe"_s;
        QTest::newRow("umlaut names stay apart") << u"Grüße"_s << u"Grüße"_s;
        QTest::newRow("ampersand between German words") << u"Spaß & Spiel"_s << u"Spaß-Spiel"_s;
        QTest::newRow("only umlauts") << u"äöü"_s << u"äöü"_s;
        // The o and its combining mark U+0308 must come out as the single character ö: QString
        // compares code units, so the two spellings would otherwise be different names.
        QTest::newRow("decomposed umlaut composed") << u"Gro\u0308\u00DFe"_s << u"Größe"_s;
        QTest::newRow("CJK") << u"日本語ツール"_s << u"日本語ツール"_s;
        // The vowel signs are combining marks, not letters; a rule that kept letters and digits
        // alone would break the word apart.
        QTest::newRow("Devanagari keeps its vowel marks") << u"हिन्दी"_s << u"हिन्दी"_s;
        QTest::newRow("Arabic digits are numbers") << u"أداة ٣"_s << u"أداة-٣"_s;
        QTest::newRow("emoji between words") << u"Foto 📷 Tool"_s << u"Foto-Tool"_s;
        QTest::newRow("only emoji") << u"🎉🎉"_s << "Application";
        QTest::newRow("only punctuation") << u"«»;,=[]%"_s << "Application";
        QTest::newRow("list separators and quotes") << u"a;b,c=d\"e'f"_s << "a-b-c-d-e-f";
        QTest::newRow("control characters") << u"a\tb\u0001c"_s << "a-b-c";
        // Each blank becomes a dash of its own and the dash between them is kept, which gives
        // three.
        QTest::newRow("dashes never merged") << "a - b"
                                             << "a---b";
        QTest::newRow("Unicode space trimmed first") << u"\u3000Tool\u00A0"_s << "Tool";
        QTest::newRow("slash and tilde") << "../~x/y"
                                         << "x-y";
    }
    void slugify()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        // Qualified, since inside the class the plain name means this slot.
        QCOMPARE(launchwright::slugify(name), slug);
    }

    // Launchers and folders made by earlier versions carry this name, so
    // it must stay exactly what those versions made.
    void legacy_slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("ASCII as the new rule") << "  My Cool App!  "
                                               << "My-Cool-App";
        QTest::newRow("non-ASCII letters are separate runs") << u"Ünïcode"_s << "n-code";
        QTest::newRow("run of non-ASCII letters") << u"Määdchen"_s << "M-dchen";
        // "Grüße" gives "Gr-e" by this rule as well, so two names can share one old slug.
        QTest::newRow("sharp s and umlaut one run") << u"Größe"_s << "Gr-e";
        QTest::newRow("leading umlaut stripped") << u"Übersicht"_s << "bersicht";
        QTest::newRow("only umlauts") << u"äöü"_s << "Application";
        QTest::newRow("CJK") << u"日本語ツール"_s << "Application";
    }
    void legacy_slug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(launchwright::legacy_slug(name), slug);
    }

    void is_slug_of_data()
    {
        QTest::addColumn<QString>("base_name");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("new rule") << u"Größe"_s << u"Größe"_s << true;
        QTest::newRow("old rule") << "Gr-e" << u"Größe"_s << true;
        QTest::newRow("another name") << u"Grüße"_s << u"Größe"_s << false;
        // The base name is compared with the slugs of the name, not with the name itself.
        QTest::newRow("typed as shown") << "My Tool"
                                        << "My Tool" << false;
    }
    void is_slug_of()
    {
        QFETCH(QString, base_name);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(launchwright::is_slug_of(base_name, name), matches);
    }
};

QTEST_GUILESS_MAIN(TestNaming)
#include "test_naming.moc"
