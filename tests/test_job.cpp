#include "deploy/run/dry_run_job.h"
#include "deploy/run/job.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace launchwright;
using namespace Qt::StringLiterals;

namespace {

// A job of many small steps with a safe point before each, as the engine's
// copies have: it logs "step N" and takes a little time per step. `ended`
// is set on the job's thread once the work is over, either way.
class StepsJob final : public Job {
  public:
    StepsJob(int steps, std::atomic<bool> &ended) : steps_(steps), ended_(ended) {}
    ~StepsJob() override { _stop_and_wait(); }
    StepsJob(const StepsJob &) = delete;
    StepsJob &operator=(const StepsJob &) = delete;

  private:
    QString _work() override
    {
        const Reporter reporter = _reporter();
        for (int step = 1; step <= steps_; ++step) {
            stop_point(reporter.stop);
            reporter.log(u"step %1"_s.arg(step));
            reporter.progress(step * 100 / steps_);
            QThread::msleep(20);
        }
        return u"all steps done"_s;
    }
    void _work_ended() override { ended_ = true; }

    int steps_;
    std::atomic<bool> &ended_;
};

// Every signal of `job` as received on this thread, in order.
void record(Job &job, QObject &context, QStringList &events)
{
    QObject::connect(&job, &Job::log, &context, [&events](const QString &text) { events << u"log:"_s + text; });
    QObject::connect(&job, &Job::progress, &context,
                     [&events](int percent) { events << u"progress:"_s + QString::number(percent); });
    QObject::connect(&job, &Job::completed, &context, [&events](bool success, const QString &message) {
        events << (success ? u"completed:true:"_s : u"completed:false:"_s) + message;
    });
}

} // namespace

class TestJob : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    // A stop asked for while the work runs (here once `stop_after` steps were
    // reported, or before the thread starts) ends it at its next safe point,
    // with the stop's text as the one completion, after every report.
    void stop_ends_the_work_at_a_safe_point_data()
    {
        QTest::addColumn<int>("stop_after");
        QTest::newRow("before the start") << 0;
        QTest::newRow("after the first step") << 1;
        QTest::newRow("after three steps") << 3;
    }

    void stop_ends_the_work_at_a_safe_point()
    {
        QFETCH(int, stop_after);
        constexpr int steps = 200;
        std::atomic<bool> ended = false;
        StepsJob job(steps, ended);
        QStringList events;
        QObject context;
        record(job, context, events);
        int logged = 0;
        QObject::connect(&job, &Job::log, &context, [&](const QString &) {
            if (++logged == stop_after)
                job.request_stop();
        });
        if (stop_after == 0)
            job.request_stop();
        QSignalSpy completed(&job, &Job::completed);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 60000);
        QVERIFY(job.wait(QDeadlineTimer(60000)));
        QCoreApplication::processEvents();

        QCOMPARE(completed.size(), 1);
        QCOMPARE(events.last(), u"completed:false:"_s + stopped_text());
        QCOMPARE(events.filter(u"completed:"_s).size(), 1);
        // Each report but the stop's was a whole step: a log line, then its
        // progress; the work went on no further than a few steps past the
        // stop, the ones it made while the request was on its way.
        const QStringList logs = events.filter(u"log:"_s);
        QVERIFY(logs.size() >= stop_after);
        QVERIFY2(logs.size() < steps, qPrintable(QString::number(logs.size())));
        QCOMPARE(events.size(), 2 * logs.size() + 1);
        QVERIFY(job.failure().has_value());
        QCOMPARE(job.failure()->message(), stopped_text());
        QVERIFY(ended);
    }

    void work_that_ends_completes_with_its_message()
    {
        std::atomic<bool> ended = false;
        StepsJob job(2, ended);
        QStringList events;
        QObject context;
        record(job, context, events);
        job.start();
        QVERIFY(job.wait(QDeadlineTimer(60000)));
        QCoreApplication::processEvents();
        QCOMPARE(events, QStringList({u"log:step 1"_s, u"progress:50"_s, u"log:step 2"_s, u"progress:100"_s,
                                      u"completed:true:all steps done"_s}));
        QVERIFY(!job.failure());
    }

    // Destroying a job whose work is under way asks it to stop and returns
    // only once its thread has ended: nothing of it runs on afterwards.
    void destroying_a_running_job_waits_for_it()
    {
        std::atomic<bool> ended = false;
        int completions = 0;
        {
            StepsJob job(100000, ended);
            QSignalSpy logged(&job, &Job::log);
            const auto count_completion = [&completions] { ++completions; };
            QObject::connect(&job, &Job::completed, &job, count_completion, Qt::DirectConnection);
            job.start();
            QVERIFY(logged.wait(60000));
            QVERIFY(job.isRunning());
        }
        QVERIFY(ended);
        QCOMPARE(completions, 1);
    }

    // The dry run goes through the run's own checks: a refused one still
    // tells where the run would have gone, and says that overwrite would
    // let it through.
    void refused_dry_run_keeps_its_plan()
    {
        QVERIFY(testing::write_file(home_.filePath(u"tool"_s), "#!/bin/sh\n", 0755));
        QVERIFY(testing::write_file(home_.filePath(u"icon.png"_s), "png"));
        QVERIFY(testing::write_file(home_.filePath(u"Apps/My-Tool/notes.txt"_s), "the user's"));
        const QMap<QByteArray, QByteArray> before = testing::snapshot(home_.path());
        DryRunJob job(testing::my_tool_request(home_.filePath(u"tool"_s), home_.filePath(u"icon.png"_s),
                                               home_.filePath(u"Apps"_s)));
        QSignalSpy completed(&job, &Job::completed);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 60000);
        QVERIFY(job.wait(QDeadlineTimer(60000)));

        QCOMPARE(completed.first().at(0).toBool(), false);
        QVERIFY(job.failure().has_value());
        QCOMPARE(job.failure()->kind(), DeployError::Kind::deployment_folder_not_empty);
        QCOMPARE(job.failure()->message(), completed.first().at(1).toString());
        QVERIFY(job.plan().has_value());
        QCOMPARE(job.plan()->target_dir.text(), home_.filePath(u"Apps/My-Tool"_s));
        QCOMPARE(testing::snapshot(home_.path()), before);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestJob)
#include "test_job.moc"
