#include "deploy/generator_worker.h"

#include "deploy/deploy_error.h"
#include "deploy/deployment.h"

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
        emit completed(false, error.message());
    } catch (const std::exception &error) {
        emit completed(false, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        emit completed(false, QStringLiteral("Unexpected internal error."));
    }
}

void GeneratorWorker::_generate()
{
    const Reporter reporter{
        [this](const QString &text) { emit log(text); },
        [this](int percent) { emit progress(percent); },
        stop_.get_token(),
    };
    plan_ = plan_deployment(config, reporter);
    refuse_conflicts(config, *plan_);
    const QString message = execute_plan(config, *plan_, reporter);
    emit completed(true, message);
}

} // namespace launchwright
