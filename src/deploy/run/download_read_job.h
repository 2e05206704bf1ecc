#pragma once

#include "deploy/request/download_form.h"
#include "deploy/request/request_form.h"
#include "deploy/run/job.h"

namespace launchwright {

// Reading a program download for the form (fill_form_from_download) on the
// job's own thread, so that the front end stays responsive however long a
// large archive takes to list. It reports how far the archive's file was
// read as `progress`, in percent, and completes with an empty message; a
// stop ends it at the listing's next block.
class DownloadReadJob final : public Job {
    Q_OBJECT

  public:
    // `form` is the profile to fill, its Binary the download; `choice`
    // picks the program among several, as fill_form_from_download takes it.
    DownloadReadJob(FormValues form, QString choice, QObject *parent = nullptr);
    ~DownloadReadJob() override;
    DownloadReadJob(const DownloadReadJob &) = delete;
    DownloadReadJob &operator=(const DownloadReadJob &) = delete;

    // The form as filled and what the filling came to, after a success.
    // Read them only after the thread has ended.
    const FormValues &form() const noexcept { return form_; }
    const DownloadFill &fill() const noexcept { return fill_; }

  private:
    QString _work() override;

    FormValues form_;
    const QString choice_;
    DownloadFill fill_;
};

} // namespace launchwright
