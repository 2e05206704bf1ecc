#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString build_dir = QStringLiteral(LAUNCHWRIGHT_BUILD_DIR);
const QString source_dir = QStringLiteral(LAUNCHWRIGHT_SOURCE_DIR);

// The folder under src/ that each layer is made of, as the build recorded
// it when it declared the layer.
QMap<QString, QString> layer_folders()
{
    QFile file(build_dir + u"/layers/folders.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> folders;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        folders[line.section(u' ', 0, 0)] = line.section(u' ', 1);
    return folders;
}

// The map's lines in the build's order, bottom up.
QStringList layer_map_lines()
{
    QFile file(build_dir + u"/layers/map.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The layer map the build wrote from its targets: what each one links.
QMap<QString, QStringList> layer_map()
{
    QMap<QString, QStringList> map;
    for (const QString &line : layer_map_lines()) {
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
        const QMap<QString, QString> folders = layer_folders();
        QVERIFY2(!folders.isEmpty(), "the build wrote which folder each layer is made of");
        for (const QString &layer : folders.keys())
            QTest::newRow(qPrintable(layer)) << layer;
    }
    void headers_reach_only_linked_layers()
    {
        QFETCH(QString, layer);
        const QMap<QString, QStringList> map = layer_map();
        const QMap<QString, QString> folders = layer_folders();
        QVERIFY2(map.contains(layer), "the build's layer map names the layer");
        const QStringList flags = include_flags(folders[layer]);
        if (flags.isEmpty())
            QSKIP("this build compiles no source of the layer");
        const QSet<QString> linked = reached_from(layer, map);

        QString probe;
        for (auto other = folders.cbegin(); other != folders.cend(); ++other) {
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

    // The map is drawn bottom up, so each target may link only what an
    // earlier line names: a layer that links one above it (a cycle, which
    // CMake accepts between static libraries) fails here.
    void map_points_down()
    {
        const QStringList lines = layer_map_lines();
        QVERIFY2(!lines.isEmpty(), "the build wrote its layer map");
        const QMap<QString, QStringList> map = layer_map();
        QSet<QString> below;
        for (const QString &line : lines) {
            const QString name = line.section(u" -> "_s, 0, 0);
            const QString links = line.section(u" -> "_s, 1);
            // A generated header's target (app_info) is no layer of the map.
            for (const QString &link : links.isEmpty() ? QStringList() : links.split(u", "_s))
                QVERIFY2(below.contains(link) || !map.contains(link),
                         qPrintable(u"%1 links %2, which is not below it"_s.arg(name, link)));
            below.insert(name);
        }
    }

    // Every folder of src/ that holds sources is some layer's, so none
    // escapes the map and the reach test above.
    void every_source_folder_is_a_layer()
    {
        if (!layer_map().contains(u"ui"_s))
            QSKIP("an engine-only build declares no layer for the window's folders");
        const QStringList known = layer_folders().values();
        QDirIterator walk(source_dir + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        QSet<QString> missing;
        while (walk.hasNext()) {
            const QString folder = QFileInfo(walk.next()).path().mid(source_dir.size() + 5);
            if (!known.contains(folder))
                missing.insert(folder);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(u", "_s)));
    }

    // An include with ".." finds a header beside the source, or behind the
    // include folder's link, whatever layer it is in: none is written so.
    void includes_never_climb()
    {
        const QRegularExpression include(u"^\\s*#\\s*include\\s*[<\"]([^>\"]*)[>\"]"_s,
                                         QRegularExpression::MultilineOption);
        QStringList climbing;
        QDirIterator walk(source_dir + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            QFile file(walk.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QRegularExpressionMatch &match : include.globalMatch(QString::fromUtf8(file.readAll()))) {
                if (match.captured(1).split(u'/').contains(u".."_s))
                    climbing << file.fileName().mid(source_dir.size() + 1) + u": "_s + match.captured(1);
            }
        }
        QVERIFY2(climbing.isEmpty(), qPrintable(climbing.join(u"; "_s)));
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
