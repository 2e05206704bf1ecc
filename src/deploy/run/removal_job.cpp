/*
 * Carries out one removal; the text execute_removal returns becomes the completed message, and a
 * throw becomes failure().
 */
#include "deploy/run/removal_job.h"

namespace launchwright {

RemovalJob::RemovalJob(Removal what, QObject *parent) : Job(parent), removal(std::move(what))
{
}

RemovalJob::~RemovalJob()
{
    _stop_and_wait();
}

QString RemovalJob::_work()
{
    return execute_removal(removal, _reporter());
}

} // namespace launchwright
