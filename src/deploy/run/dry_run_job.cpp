/*
 * Runs the deployment's checks without executing the plan; plan_ is filled by reference, so it
 * survives a throw.
 */
#include "deploy/run/dry_run_job.h"

namespace launchwright {

DryRunJob::DryRunJob(GeneratorConfig request, QObject *parent) : Job(parent), config(std::move(request))
{
}

DryRunJob::~DryRunJob()
{
    _stop_and_wait();
}

QString DryRunJob::_work()
{
    check_and_plan(config, _reporter(), PlanUse::dry_run, plan_);
    return QString();
}

} // namespace launchwright
