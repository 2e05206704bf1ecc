#pragma once

#include "deploy/remove/removal.h"
#include "deploy/run/job.h"

namespace launchwright {

// Moving one deployed application to the Trash (execute_removal) on the
// job's thread, so that a stop is seen between the moves and the menu
// refresh it may be running is ended rather than left behind.
class RemovalJob final : public Job {
    Q_OBJECT

  public:
    explicit RemovalJob(Removal what, QObject *parent = nullptr);
    ~RemovalJob() override;
    RemovalJob(const RemovalJob &) = delete;
    RemovalJob &operator=(const RemovalJob &) = delete;

    const Removal removal;

  private:
    QString _work() override;
};

} // namespace launchwright
