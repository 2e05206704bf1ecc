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
    // The one place where failures of the engine are caught: whatever escapes
    // the pipeline ends the run with its text, and nothing done is undone.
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
    const DeploymentPlan plan = check_and_plan(config, reporter);
    const QString message = execute_plan(config, plan, reporter);
    emit completed(true, message);
}

} // namespace launchwright
