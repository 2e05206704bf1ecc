#pragma once

#include "generator_config.h"

#include <QThread>

namespace launchwright {

// Runs one deployment on its own thread and reports through three signals,
// which reach the window as queued events in the order emitted. A worker
// serves one run.
class GeneratorWorker final : public QThread {
    Q_OBJECT

public:
    explicit GeneratorWorker(GeneratorConfig request, QObject *parent = nullptr);

    const GeneratorConfig config;

signals:
    void log(const QString &text);
    void progress(int percent);
    // Emitted exactly once per run, as its last signal.
    void completed(bool success, const QString &message);

protected:
    void run() override;

private:
    void _generate();
};

} // namespace launchwright
