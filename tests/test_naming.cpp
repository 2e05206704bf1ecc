#include "deploy/naming.h"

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
        QTest::newRow("dots stripped at the ends") << "..hidden.."
                                                   << "hidden";
        QTest::newRow("allowed characters kept") << "tool_1.2"
                                                 << "tool_1.2";
        QTest::newRow("ampersand run") << "Tools & Utils"
                                       << "Tools-Utils";
        QTest::newRow("nothing left") << "***"
                                      << "Application";
        QTest::newRow("empty") << ""
                               << "Application";
        QTest::newRow("non-ASCII letters are separate runs") << u"Ünïcode"_s << "n-code";
        QTest::newRow("run of non-ASCII letters") << u"Määdchen"_s << "M-dchen";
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
        QCOMPARE(launchwright::slugify(name), slug);
    }
};

QTEST_GUILESS_MAIN(TestNaming)
#include "test_naming.moc"
