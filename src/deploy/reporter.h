#pragma once

#include <QString>

#include <functional>

namespace launchwright {

// How the pipeline's stages report: the worker forwards these to its log and
// progress signals, tests collect them directly.
struct Reporter final {
    std::function<void(const QString &)> log;
    std::function<void(int)> progress;
};

} // namespace launchwright
