#include "deploy/run/deployment_run.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace launchwright;
using namespace Qt::StringLiterals;
using launchwright::testing::ScopedEnv;
using launchwright::testing::TempHome;

namespace {

// What a front end sees of a run: every signal of the run object, in the
// order it arrived on this thread.
struct Observed final {
    QStringList events;
    QStringList worker_events;
};

void observe(DeploymentRun &run, QObject &context, Observed &seen)
{
    QObject::connect(&run, &DeploymentRun::log, &context,
                     [&seen](const QString &text) { seen.events << u"log:"_s + text; });
    QObject::connect(&run, &DeploymentRun::progress, &context,
                     [&seen](int percent) { seen.events << u"progress:"_s + QString::number(percent); });
    QObject::connect(&run, &DeploymentRun::completed, &context, [&seen](bool success, const QString &message) {
        seen.events << (success ? u"completed:true:"_s : u"completed:false:"_s) + message;
    });
    // The worker's own signals, recorded on its thread as it emits them.
    const GeneratorWorker *worker = &run.worker();
    QObject::connect(
        worker, &GeneratorWorker::log, &context,
        [&seen](const QString &text) { seen.worker_events << u"log:"_s + text; }, Qt::DirectConnection);
    QObject::connect(
        worker, &GeneratorWorker::progress, &context,
        [&seen](int percent) { seen.worker_events << u"progress:"_s + QString::number(percent); },
        Qt::DirectConnection);
    QObject::connect(
        worker, &GeneratorWorker::completed, &context,
        [&seen](bool success, const QString &message) {
            seen.worker_events << (success ? u"completed:true:"_s : u"completed:false:"_s) + message;
        },
        Qt::DirectConnection);
}

// A program, its icon and one support folder written in `home`, and the
// request to deploy them into its Apps folder without starting the
// program; nothing when they could not be written.
std::optional<GeneratorConfig> small_request(const TempHome &home)
{
    if (!testing::write_file(home.filePath(u"tool"_s), "#!/bin/sh\n", 0755) ||
        !testing::write_file(home.filePath(u"icon.png"_s), "png") ||
        !testing::write_file(home.filePath(u"assets/a.txt"_s), "a"))
        return std::nullopt;
    GeneratorConfig config =
        testing::my_tool_request(home.filePath(u"tool"_s), home.filePath(u"icon.png"_s), home.filePath(u"Apps"_s));
    config.launch_after = false;
    config.support_folders = {Path(home.filePath(u"assets"_s))};
    return config;
}

} // namespace

class TestDeploymentRun : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // A whole run reaches this thread as the worker emitted it: every log
    // line and progress value, in order, and completed last, once.
    void signals_arrive_in_order_on_the_front_ends_thread()
    {
        const TempHome &home = home_;
        // No desktop-file tools: the run does not depend on what is installed.
        ScopedEnv path("PATH", QFile::encodeName(home.filePath(u"no-tools"_s)));
        std::optional<GeneratorConfig> request = small_request(home);
        QVERIFY(request);
        GeneratorConfig config = std::move(*request);

        QObject context;
        Observed seen;
        DeploymentRun run(std::move(config));
        observe(run, context, seen);
        QSignalSpy completed(&run, &DeploymentRun::completed);
        run.start();
        QVERIFY(completed.wait(60000));
        run.wait();
        QCoreApplication::processEvents();

        QCOMPARE(completed.size(), 1);
        QVERIFY2(completed.first().at(0).toBool(), qPrintable(completed.first().at(1).toString()));
        QCOMPARE(seen.events, seen.worker_events);
        QCOMPARE(seen.events.first(), u"progress:5"_s);
        QVERIFY(seen.events.last().startsWith(u"completed:true:"_s));
        QVERIFY(seen.events.contains(u"log:Copying support folder: assets"_s));
        // The plan the run carried out stays readable once it has ended.
        QVERIFY(run.worker().plan().has_value());
        QCOMPARE(run.worker().plan()->target_dir.text(), home.filePath(u"Apps/My-Tool"_s));
    }

    // Destroying a run that is still going stops it at its next safe point
    // and waits for its thread: nothing runs on after the run object is gone.
    void destroying_a_running_run_stops_and_waits()
    {
        const TempHome &home = home_;
        ScopedEnv path("PATH", QFile::encodeName(home.filePath(u"no-tools"_s)));
        std::optional<GeneratorConfig> request = small_request(home);
        QVERIFY(request);
        GeneratorConfig config = std::move(*request);

        QObject context;
        Observed seen;
        auto run = std::make_unique<DeploymentRun>(std::move(config));
        observe(*run, context, seen);
        // The worker's thread holds on at the icon's line until this thread
        // has seen it get there, so the run is certainly still going when it
        // is dropped.
        std::atomic<bool> at_icon{false};
        QObject::connect(
            &run->worker(), &GeneratorWorker::log, &context,
            [&at_icon](const QString &text) {
                if (!text.startsWith(u"Copying icon: "_s))
                    return;
                at_icon = true;
                QThread::msleep(200);
            },
            Qt::DirectConnection);
        run->start();
        QTRY_VERIFY_WITH_TIMEOUT(at_icon.load(), 20000);
        run.reset();

        // The worker had ended by then, at the safe point before the support
        // folder, with one completion that says it stopped.
        QCOMPARE(seen.worker_events.filter(u"completed:"_s).size(), 1);
        QCOMPARE(seen.worker_events.last(), u"completed:false:"_s + stopped_text());
        QVERIFY(!QFile::exists(home.filePath(u"Apps/My-Tool/assets"_s)));
        QVERIFY(!QFile::exists(home.filePath(u".local/share/applications/My-Tool.desktop"_s)));
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestDeploymentRun)
#include "test_deployment_run.moc"
