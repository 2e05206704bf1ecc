#pragma once

#include <QString>

#include <functional>

namespace launchwright::testing {

// What a piece of work did in a forked child of the test.
struct ChildRun final {
    // What the work returned (a DeployError's message, when it threw one).
    QString result;
    // The child's peak resident memory, in KiB, from wait4's own count.
    long peak_kib = 0;
    qint64 elapsed_ms = 0;
    // Whether the child ended by itself; false when it was killed or crashed.
    bool ended = false;
};

// Runs `work` in a forked child, so that the memory it takes is measured
// alone (the child's peak, wait4's ru_maxrss) and a failure cannot take the
// test with it. Nothing the child changes in memory reaches the test.
ChildRun run_in_child(const std::function<QString()> &work);

} // namespace launchwright::testing
