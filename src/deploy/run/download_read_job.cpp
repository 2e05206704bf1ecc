#include "deploy/run/download_read_job.h"

#include "deploy/system/posix.h"

namespace launchwright {

DownloadReadJob::DownloadReadJob(FormValues form, QString choice, QObject *parent)
    : Job(parent), form_(std::move(form)), choice_(std::move(choice))
{
}

DownloadReadJob::~DownloadReadJob()
{
    _stop_and_wait();
}

QString DownloadReadJob::_work()
{
    // Unpacking an archive to list it keeps a processor busy for seconds;
    // the window, which waits for it, answers first. Where the system
    // refuses, the reading only competes as any thread does.
    static_cast<void>(lower_thread_priority(5));
    const Reporter reporter = _reporter();
    const auto progress = [&reporter](std::uint64_t done, std::uint64_t total) {
        reporter.progress(total == 0 ? 0 : int(double(done) * 100.0 / double(total)));
    };
    // The form is filled only when the whole reading succeeded, as
    // fill_form_from_download leaves it otherwise.
    fill_ = fill_form_from_download(form_, choice_, reporter.stop, progress);
    return QString();
}

} // namespace launchwright
