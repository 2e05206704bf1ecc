#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString build_dir = QStringLiteral(LAUNCHWRIGHT_BUILD_DIR);
const QString source_dir = QStringLiteral(LAUNCHWRIGHT_SOURCE_DIR);

// The folder under src/ that each layer library is made of.
const QMap<QString, QString> layer_folders{
    {u"system"_s, u"deploy/system"_s},
    {u"copy"_s, u"deploy/copy"_s},
    {u"launcher"_s, u"deploy/launcher"_s},
    {u"appimage"_s, u"deploy/appimage"_s},
    {u"archive"_s, u"deploy/archive"_s},
    {u"request"_s, u"deploy/request"_s},
    {u"plan"_s, u"deploy/plan"_s},
    {u"remove"_s, u"deploy/remove"_s},
    {u"run"_s, u"deploy/run"_s},
    {u"translation"_s, u"translation"_s},
    {u"ui"_s, u"ui"_s},
    {u"cli_parts"_s, u"cli"_s},
};

// The layer map the build wrote from its targets: what each one links.
QMap<QString, QStringList> layer_map()
{
    QFile file(build_dir + u"/layers/map.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QStringList> map;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.section(u" -> "_s, 0, 0);
        const QString below = line.section(u" -> "_s, 1);
        map[name] = below.isEmpty() ? QStringList() : below.split(u", "_s);
    }
    return map;
}

QSet<QString> reached_from(const QString &layer, const QMap<QString, QStringList> &map)
{
    QSet<QString> reached{layer};
    QStringList pending{layer};
    while (!pending.isEmpty()) {
        for (const QString &below : map.value(pending.takeLast())) {
            if (!reached.contains(below)) {
                reached.insert(below);
                pending << below;
            }
        }
    }
    return reached;
}

// The include flags the build compiles a source of `folder` with.
QStringList include_flags(const QString &folder)
{
    QFile file(build_dir + u"/compile_commands.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = source_dir + u"/src/"_s + folder + u'/';
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QString source = entry.toObject().value(u"file"_s).toString();
        if (!source.startsWith(prefix) || source.mid(prefix.size()).contains(u'/'))
            continue;
        const QStringList words = QProcess::splitCommand(entry.toObject().value(u"command"_s).toString());
        QStringList flags;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (words[k].startsWith(u"-I"_s) && words[k].size() > 2)
                flags << words[k];
            else if ((words[k] == u"-I"_s || words[k] == u"-isystem"_s) && k + 1 < words.size())
                flags << words[k] << words[k + 1];
        }
        return flags;
    }
    return {};
}

} // namespace

// Each folder of src/ is a library whose headers only the targets that link
// it can see: an include that reaches a layer it does not link (one above it,
// or one beside it) is not found when that layer is compiled.
class TestLayers : public QObject {
    Q_OBJECT

  private slots:
    void headers_reach_only_linked_layers_data()
    {
        QTest::addColumn<QString>("layer");
        for (const QString &layer : layer_folders.keys())
            QTest::newRow(qPrintable(layer)) << layer;
    }
    void headers_reach_only_linked_layers()
    {
        QFETCH(QString, layer);
        const QMap<QString, QStringList> map = layer_map();
        QVERIFY2(map.contains(layer), "the build's layer map names the layer");
        const QStringList flags = include_flags(layer_folders[layer]);
        if (flags.isEmpty())
            QSKIP("this build compiles no source of the layer");
        const QSet<QString> linked = reached_from(layer, map);

        QString probe;
        for (auto other = layer_folders.cbegin(); other != layer_folders.cend(); ++other) {
            const QStringList headers =
                QDir(source_dir + u"/src/"_s + other.value()).entryList({u"*.h"_s}, QDir::Files, QDir::Name);
            if (headers.isEmpty())
                continue;
            const QString header = other.value() + u'/' + headers.first();
            const bool reachable = linked.contains(other.key());
            probe += u"#if %1__has_include(\"%2\")\n#error \"%3 %4 %2\"\n#endif\n"_s.arg(
                reachable ? u"!"_s : QString(), header, layer, reachable ? u"cannot reach"_s : u"reaches"_s);
        }
        QProcess compiler;
        compiler.start(QStringLiteral(LAUNCHWRIGHT_CXX),
                       QStringList{u"-E"_s, u"-x"_s, u"c++"_s} + flags + QStringList{u"-"_s});
        QVERIFY(compiler.waitForStarted());
        compiler.write(probe.toUtf8());
        compiler.closeWriteChannel();
        QVERIFY(compiler.waitForFinished(60000));
        QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
                 compiler.readAllStandardError().constData());
    }

    // CONTRIBUTING.md's map of the layers is the one the build draws from
    // its targets, line for line.
    void contributing_shows_the_builds_map()
    {
        QFile map(build_dir + u"/layers/map.txt"_s);
        QFile contributing(source_dir + u"/CONTRIBUTING.md"_s);
        QVERIFY(map.open(QIODevice::ReadOnly) && contributing.open(QIODevice::ReadOnly));
        if (!layer_map().contains(u"ui"_s))
            QSKIP("an engine-only build draws the map without the window's layers");
        const QString text = QString::fromUtf8(contributing.readAll());
        const QString start = u"<!-- layer map -->\n```text\n"_s;
        const qsizetype from = text.indexOf(start);
        QVERIFY2(from >= 0, "CONTRIBUTING.md has the layer map");
        const qsizetype to = text.indexOf(u"```"_s, from + start.size());
        QVERIFY(to > from);
        QCOMPARE(text.mid(from + start.size(), to - from - start.size()), QString::fromUtf8(map.readAll()));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
