#include "deploy/copy/copy_pool.h"

namespace launchwright {

CopyPool::CopyPool(unsigned threads, const detail::CopyMethods &methods, std::chrono::milliseconds interval,
                   std::function<void()> while_waiting)
    : queue_limit_(8 * static_cast<std::size_t>(threads)), interval_(interval), while_waiting_(std::move(while_waiting))
{
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this, methods] { _work(methods); });
}

CopyPool::~CopyPool()
{
    finish();
}

void CopyPool::submit(Job job)
{
    std::unique_lock lock(mutex_);
    _wait_until(lock, [this] { return queue_.size() < queue_limit_; });
    queue_.push_back(std::move(job));
    // Waking a thread costs a system call: only one that sleeps is woken.
    const bool wake = idle_ > 0;
    lock.unlock();
    if (wake)
        work_ready_.notify_one();
}

void CopyPool::finish()
{
    if (threads_.empty())
        return;
    std::unique_lock lock(mutex_);
    _wait_until(lock, [this] { return queue_.empty() && running_ == 0; });
    closing_ = true;
    lock.unlock();
    work_ready_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
    threads_.clear();
}

void CopyPool::_wait_until(std::unique_lock<std::mutex> &lock, const std::function<bool()> &done)
{
    while (!done()) {
        submitter_waiting_ = true;
        work_taken_.wait_for(lock, interval_);
        submitter_waiting_ = false;
        if (while_waiting_) {
            lock.unlock();
            while_waiting_();
            lock.lock();
        }
    }
}

void CopyPool::_work(detail::CopyMethods methods)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        work_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty())
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job(methods);
        // What the job holds (a folder, say) is let go before the handing
        // thread learns that the job is done.
        job = nullptr;
        lock.lock();
        --running_;
        // The handing thread waits for room in the queue, or for the end: it
        // is woken when the queue is half empty, so it fills it in one go.
        if (submitter_waiting_ && (queue_.size() <= queue_limit_ / 2 || (queue_.empty() && running_ == 0)))
            work_taken_.notify_one();
    }
}

} // namespace launchwright
