#include "deploy/run/deployment_run.h"

namespace launchwright {

DeploymentRun::DeploymentRun(GeneratorConfig request, QObject *parent)
    : QObject(parent), worker_(std::make_unique<GeneratorWorker>(std::move(request)))
{
    // The worker emits on its own thread; each signal arrives here as a
    // queued event, in the order emitted, and is passed on from this thread.
    connect(worker_.get(), &GeneratorWorker::log, this, &DeploymentRun::log);
    connect(worker_.get(), &GeneratorWorker::progress, this, &DeploymentRun::progress);
    connect(worker_.get(), &GeneratorWorker::completed, this, &DeploymentRun::completed);
}

DeploymentRun::~DeploymentRun()
{
    request_stop();
    wait();
}

void DeploymentRun::start()
{
    worker_->start();
}

void DeploymentRun::request_stop() noexcept
{
    worker_->request_stop();
}

void DeploymentRun::wait()
{
    worker_->wait();
}

} // namespace launchwright
