#pragma once

#include <QString>

#include <functional>
#include <stop_token>

namespace launchwright {

// How the pipeline's stages report: the worker forwards these to its log and
// progress signals, tests collect them directly. `stop` is raised when the
// user closes the window or presses Ctrl+C; long work looks at it at safe
// points (before each stage, between entries, between chunks) and ends there.
struct Reporter final {
    std::function<void(const QString &)> log;
    std::function<void(int)> progress;
    std::stop_token stop = {};
};

// The text a run ends with when it was stopped at a safe point.
inline QString stopped_text()
{
    return QStringLiteral("Deployment stopped before it finished.");
}

// Ends the run with stopped_text() when a stop was asked for; what is done
// stays done.
void stop_point(const std::stop_token &stop);

} // namespace launchwright
