#include "deploy/run/generator_worker.h"

#include "deploy/run/deployment.h"

namespace launchwright {

GeneratorWorker::GeneratorWorker(GeneratorConfig request, QObject *parent) : Job(parent), config(std::move(request))
{
}

GeneratorWorker::~GeneratorWorker()
{
    _stop_and_wait();
}

// The plan outlives the run (its locations are read afterwards), but the
// lock it holds must not: the next run for this application, from this
// window or another program, may start as soon as this one has completed.
void GeneratorWorker::_work_ended()
{
    if (plan_)
        plan_->run_lock.reset();
}

QString GeneratorWorker::_generate()
{
    const Reporter reporter = _reporter();
    // The checks the dry run makes, with the plan kept as soon as it is
    // made, so that a refused run still tells where it would have gone.
    try {
        check_and_plan(config, reporter, PlanUse::deploy, plan_);
    } catch (...) {
        // Marked and passed on: the job ends with the failure's text.
        refused_ = true;
        throw;
    }
    return execute_plan(config, *plan_, reporter);
}

} // namespace launchwright
