#pragma once

#include "deploy/copy/descriptor_copy.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace launchwright {

// The threads that copy files while one thread walks a tree. Jobs are handed
// over through a queue of bounded length, so the walk never runs far ahead of
// the copies (and with it the number of folders held open stays bounded).
// While the handing thread waits, for room in the queue or for the end, it
// calls `while_waiting` at least once per `interval`, so that it can keep
// reporting progress. Jobs, submit and finish belong to one handing thread.
class CopyPool final {
  public:
    // A job runs on one of the threads, with that thread's own record of
    // what the kernel can do, which it learns on its own.
    using Job = std::function<void(detail::CopyMethods &methods)>;

    // Starts `threads` threads, each with `methods` as learned so far.
    CopyPool(unsigned threads, const detail::CopyMethods &methods, std::chrono::milliseconds interval,
             std::function<void()> while_waiting);
    // Finishes the jobs still queued and ends the threads.
    ~CopyPool();
    CopyPool(const CopyPool &) = delete;
    CopyPool &operator=(const CopyPool &) = delete;

    // Hands a job to the threads, waiting while the queue is full.
    void submit(Job job);
    // Waits until every job handed over is done, then ends the threads.
    // Nothing may be submitted afterwards.
    void finish();

  private:
    void _work(detail::CopyMethods methods);
    // Waits, holding `lock` on the queue between looks, until `done` is true.
    void _wait_until(std::unique_lock<std::mutex> &lock, const std::function<bool()> &done);

    const std::size_t queue_limit_;
    const std::chrono::milliseconds interval_;
    const std::function<void()> while_waiting_;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable work_taken_;
    std::deque<Job> queue_;
    std::size_t running_ = 0;
    std::size_t idle_ = 0;
    bool submitter_waiting_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace launchwright
