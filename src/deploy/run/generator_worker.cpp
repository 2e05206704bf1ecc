#include "deploy/run/generator_worker.h"

#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"

#include <exception>

namespace launchwright {

GeneratorWorker::GeneratorWorker(GeneratorConfig request, QObject *parent) : QThread(parent), config(std::move(request))
{
}

void GeneratorWorker::run()
{
    // Where a run's failures end: whatever escapes the pipeline ends the run
    // with its text, and nothing done is undone. Inside the pipeline only
    // run_captured and copy_tree catch, to release their pipes and threads,
    // and throw the failure on.
    try {
        _generate();
    } catch (const DeployError &error) {
        release_run_lock();
        emit completed(false, error.message());
    } catch (const std::exception &error) {
        release_run_lock();
        emit completed(false, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        release_run_lock();
        emit completed(false, tr("Unexpected internal error."));
    }
}

// The plan outlives the run (its locations are read afterwards), but the
// lock it holds must not: the next run for this application, from this
// window or another program, may start as soon as this one has completed.
void GeneratorWorker::release_run_lock()
{
    if (plan_)
        plan_->run_lock.reset();
}

void GeneratorWorker::_generate()
{
    const Reporter reporter{
        [this](const QString &text) { emit log(text); },
        [this](int percent) { emit progress(percent); },
        stop_.get_token(),
    };
    // The checks the dry run makes, with the plan kept as soon as it is
    // made, so that a refused run still tells where it would have gone.
    check_and_plan(config, reporter, PlanUse::deploy, plan_);
    const QString message = execute_plan(config, *plan_, reporter);
    release_run_lock();
    emit completed(true, message);
}

} // namespace launchwright
