#include "deploy/run/generator_worker.h"
#include "test_support.h"

#include <QFile>
#include <QTest>

#include <cerrno>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// Runs a worker to its end on its own thread and returns every signal it
// emitted, in order, as received on this thread. `stop_first` asks it to stop
// before it starts; `refused`, when given, is set to whether the run ended in
// its checks.
QStringList run_worker(GeneratorConfig config, bool stop_first = false, bool *refused = nullptr)
{
    GeneratorWorker worker(std::move(config));
    if (stop_first)
        worker.request_stop();
    QStringList events;
    QObject context;
    QObject::connect(&worker, &GeneratorWorker::log, &context,
                     [&](const QString &text) { events << u"log:"_s + text; });
    QObject::connect(&worker, &GeneratorWorker::progress, &context,
                     [&](int percent) { events << u"progress:"_s + QString::number(percent); });
    QObject::connect(&worker, &GeneratorWorker::completed, &context, [&](bool success, const QString &message) {
        events << (success ? u"completed:true:"_s : u"completed:false:"_s) + message;
    });
    worker.start();
    if (!worker.wait(QDeadlineTimer(60000)))
        return {u"timeout"_s};
    // Deliver whatever is still queued for this thread.
    QCoreApplication::processEvents();
    if (refused)
        *refused = worker.refused();
    return events;
}

} // namespace

class TestWorker : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // Ended in its checks: a refusal, which the run itself says.
    void first_check_failure_ends_the_run()
    {
        bool refused = false;
        const QStringList events = run_worker(
            GeneratorConfig{
                .entry =
                    {
                        .name = QString(),
                        .generic_name = QString(),
                        .comment = u"Launch ."_s,
                        .categories = u"Utility;Development;"_s,
                        .keywords = QString(),
                        .terminal = false,
                        .window_class = QString(),
                        .mime_types = {},
                        .exec_field_code = QString(),
                    },
                .binary_source = Path(),
                .icon_source = Path(),
                .parent_directory = Path(home_.path()),
                .launch_after = true,
                .overwrite = false,
                .support_folders = {},
                .filled_from_appimage = false,
            },
            false, &refused);
        QCOMPARE(events, QStringList({u"progress:5"_s, u"log:Validating project configuration..."_s,
                                      u"completed:false:Application name is required."_s}));
        QVERIFY(refused);
    }

    // The checks meet the file where the folder goes: a refusal, with the
    // system's text.
    void system_failure_reaches_completed()
    {
        bool refused = false;
        QVERIFY(testing::write_file(home_.filePath(u"tool"_s), "#!/bin/sh\n"));
        QVERIFY(testing::write_file(home_.filePath(u"icon.png"_s), "png"));
        QVERIFY(testing::write_file(home_.filePath(u"Apps/My-Tool"_s), "a file where the folder goes"));
        const QStringList events = run_worker(
            GeneratorConfig{
                .entry =
                    {
                        .name = u"My Tool"_s,
                        .generic_name = u"My Tool"_s,
                        .comment = u"Launch My Tool."_s,
                        .categories = QString(),
                        .keywords = QString(),
                        .terminal = false,
                        .window_class = QString(),
                        .mime_types = {},
                        .exec_field_code = QString(),
                    },
                .binary_source = Path(home_.filePath(u"tool"_s)),
                .icon_source = Path(home_.filePath(u"icon.png"_s)),
                .parent_directory = Path(home_.filePath(u"Apps"_s)),
                .launch_after = false,
                .overwrite = true,
                .support_folders = {},
                .filled_from_appimage = false,
            },
            false, &refused);
        QVERIFY2(!events.isEmpty(), "no signal");
        QVERIFY2(events.last().startsWith(u"completed:false:"_s + testing::system_text(ENOTDIR) + u": "_s),
                 qPrintable(events.last()));
        QVERIFY(refused);
        QCOMPARE(events.filter(u"completed:"_s).size(), 1);
    }

    // The plan only reads, so it runs; the first stage, before it creates
    // any folder, ends the run with the stopped text instead.
    void stop_before_start_ends_at_the_first_stage()
    {
        QVERIFY(testing::write_file(home_.filePath(u"tool"_s), "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(home_.filePath(u"icon.png"_s), "png"));
        const QStringList events =
            run_worker(testing::my_tool_request(home_.filePath(u"tool"_s), home_.filePath(u"icon.png"_s),
                                                home_.filePath(u"Apps"_s)),
                       true);
        QVERIFY2(!events.isEmpty(), "no signal");
        QCOMPARE(events.last(), u"completed:false:"_s + stopped_text());
        QCOMPARE(events.filter(u"completed:"_s).size(), 1);
        QVERIFY2(events.filter(u"Copying"_s).isEmpty(), qPrintable(events.join(u'\n')));
        // Not even a folder is made.
        QVERIFY(!QFile::exists(home_.filePath(u"Apps"_s)));
        QVERIFY(!QFile::exists(home_.filePath(u".local"_s)));
    }

    void worker_reports_a_whole_run()
    {
        QVERIFY(testing::make_entries(home_.path(),
                                      {u"f:build/mytool"_s, u"f:art/mytool.png"_s, u"d:Apps"_s, u"d:tools"_s}));
        testing::ScopedEnv path("PATH", QFile::encodeName(home_.filePath(u"tools"_s)));
        const QStringList events = run_worker(testing::my_tool_request(
            home_.filePath(u"build/mytool"_s), home_.filePath(u"art/mytool.png"_s), home_.filePath(u"Apps"_s)));
        // The progress values in order, then the outcome, last.
        std::vector<int> percents;
        for (const QString &event : events) {
            if (event.startsWith(u"progress:"_s))
                percents.push_back(event.section(u':', 1, 1).toInt());
        }
        const std::vector<int> stages = {5, 15, 25, 45, 45, 65, 78, 92, 100};
        QCOMPARE(testing::without_copy_reports(percents, stages), stages);
        QVERIFY2(!events.isEmpty() && events.last().startsWith(u"completed:true:"_s), qPrintable(events.join(u'\n')));
    }

    // A finished worker is kept (the window holds the last one, and its plan
    // is read afterwards), but its run is over: a second run for the same
    // application, and one that fails, must not find it still under way.
    void finished_worker_holds_no_run()
    {
        QVERIFY(testing::write_file(home_.filePath(u"tool"_s), "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(home_.filePath(u"icon.png"_s), "png"));
        GeneratorConfig config = testing::my_tool_request(home_.filePath(u"tool"_s), home_.filePath(u"icon.png"_s),
                                                          home_.filePath(u"Apps"_s));
        config.launch_after = false;
        config.overwrite = true;
        for (const bool fails : {false, true}) {
            GeneratorConfig first = config;
            // Refused after the plan, as the deployment folder of the first
            // pass is not empty.
            if (fails)
                first.overwrite = false;
            GeneratorWorker kept(first);
            kept.start();
            QVERIFY(kept.wait(QDeadlineTimer(60000)));
            QVERIFY(kept.plan().has_value());
            const QStringList events = run_worker(config);
            QVERIFY2(!events.isEmpty() && events.last().startsWith(u"completed:true:"_s),
                     qPrintable(events.join(u'\n')));
        }
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestWorker)
#include "test_worker.moc"
