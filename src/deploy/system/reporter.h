#pragma once

// Stages that report also end at stop points: stop_point, stopped_text.
#include "deploy/system/deploy_error.h"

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

} // namespace launchwright
