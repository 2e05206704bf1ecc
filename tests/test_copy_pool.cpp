#include "deploy/copy/copy_pool.h"
#include "test_support.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace launchwright;
using namespace std::chrono_literals;

namespace {

// A gate that jobs wait at until the test opens it, or until a time limit
// passes, so that a fault shows as a failed check rather than a hang.
class Gate final {
  public:
    // Whether the gate opened in time.
    bool pass()
    {
        std::unique_lock lock(mutex_);
        return opened_cv_.wait_for(lock, 20s, [this] { return open_; });
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_cv_;
    bool open_ = false;
};

} // namespace

class TestCopyPool : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(home_.start(), "temporary home"); }
    void cleanup() { home_.stop(); }

    void every_job_runs_once_before_finish_returns_data()
    {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<int>("jobs");
        QTest::newRow("no job") << 2u << 0;
        QTest::newRow("one job") << 4u << 1;
        QTest::newRow("more jobs than the queue holds") << 2u << 500;
        QTest::newRow("many threads") << 8u << 2000;
    }

    // Each job counts its own slot: a job lost, run twice, or still running
    // when finish returns shows in the counts.
    void every_job_runs_once_before_finish_returns()
    {
        QFETCH(unsigned, threads);
        QFETCH(int, jobs);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(jobs));
        {
            CopyPool pool(threads, detail::CopyMethods{}, 10ms, {});
            for (int k = 0; k < jobs; ++k) {
                pool.submit([&runs, k](detail::CopyMethods &) {
                    std::this_thread::sleep_for(std::chrono::microseconds(k % 3));
                    ++runs[static_cast<std::size_t>(k)];
                });
            }
            pool.finish();
            for (int k = 0; k < jobs; ++k)
                QCOMPARE(runs[static_cast<std::size_t>(k)].load(), 1);
        }
    }

    // The threads run jobs at the same time: as many jobs as threads all
    // wait until every one of them has started.
    void jobs_run_side_by_side()
    {
        constexpr unsigned threads = 4;
        std::mutex mutex;
        std::condition_variable all_started;
        unsigned started = 0;
        std::set<std::thread::id> ids;
        std::atomic<int> met{0};
        CopyPool pool(threads, detail::CopyMethods{}, 10ms, {});
        for (unsigned k = 0; k < threads; ++k) {
            pool.submit([&](detail::CopyMethods &) {
                std::unique_lock lock(mutex);
                ++started;
                ids.insert(std::this_thread::get_id());
                all_started.notify_all();
                if (all_started.wait_for(lock, 20s, [&] { return started == threads; }))
                    ++met;
            });
        }
        pool.finish();
        QCOMPARE(met.load(), int(threads));
        QCOMPARE(ids.size(), std::size_t(threads));
        QVERIFY(!ids.contains(std::this_thread::get_id()));
    }

    // With every thread busy and the queue full, submit waits, calling
    // while_waiting meanwhile: here that is what lets the jobs go on.
    void a_full_queue_makes_submit_wait_and_report()
    {
        constexpr unsigned threads = 2;
        Gate gate;
        std::atomic<int> waits{0};
        std::atomic<int> passed{0};
        std::atomic<int> submitted{0};
        int submitted_at_first_wait = -1;
        CopyPool pool(threads, detail::CopyMethods{}, 5ms, [&] {
            if (waits++ == 0)
                submitted_at_first_wait = submitted.load();
            gate.open();
        });
        // Two running, sixteen waiting in the queue: the next one has no room.
        constexpr int jobs = 2 + 16 + 4;
        for (int k = 0; k < jobs; ++k) {
            pool.submit([&](detail::CopyMethods &) {
                if (gate.pass())
                    ++passed;
            });
            ++submitted;
        }
        pool.finish();
        QVERIFY(waits.load() > 0);
        // The queue holds eight jobs a thread; the first wait came once it
        // and the threads were full, not before.
        QVERIFY2(submitted_at_first_wait >= 16 && submitted_at_first_wait <= 18,
                 qPrintable(QString::number(submitted_at_first_wait)));
        QCOMPARE(passed.load(), jobs);
    }

    // Each thread starts from what the kernel was already seen to do, and
    // what one thread learns stays its own.
    void threads_start_from_the_methods_given()
    {
        detail::CopyMethods learned;
        learned.try_clone = false;
        std::atomic<int> without_clone{0};
        std::atomic<int> jobs_seen{0};
        CopyPool pool(4, learned, 10ms, {});
        for (int k = 0; k < 100; ++k) {
            pool.submit([&](detail::CopyMethods &methods) {
                if (!methods.try_clone)
                    ++without_clone;
                ++jobs_seen;
            });
        }
        pool.finish();
        QCOMPARE(jobs_seen.load(), 100);
        QCOMPARE(without_clone.load(), 100);
    }

    // Destroying a pool that was not finished still runs what was queued and
    // ends its threads.
    void destruction_finishes_the_queue()
    {
        std::atomic<int> runs{0};
        {
            CopyPool pool(3, detail::CopyMethods{}, 10ms, {});
            for (int k = 0; k < 50; ++k)
                pool.submit([&runs](detail::CopyMethods &) { ++runs; });
        }
        QCOMPARE(runs.load(), 50);
    }

  private:
    testing::HomeFixture home_;
};

QTEST_GUILESS_MAIN(TestCopyPool)
#include "test_copy_pool.moc"
