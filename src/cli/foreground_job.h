#pragma once

#include "deploy/run/job.h"

#include <QString>

namespace launchwright {

class RunOutput;

// How a job run in the foreground ended.
struct JobEnd final {
    bool success = false;
    // The success message, or the failure's text as the command line words
    // it (its own switch in the hint).
    QString message;
    // The first of SIGINT, SIGTERM or SIGHUP received while it ran, or 0.
    int signal_number = 0;

    // The JSON result's outcome word: success, stopped or failure.
    QString outcome() const;
    // The program's exit status: 128 + the signal's number after a stop.
    int exit_status() const;
};

// Runs `job` on its thread while this thread's event loop writes its log
// lines and progress to `output`, in the order emitted. SIGINT, SIGTERM or
// SIGHUP asks the job to stop at its next safe point; it returns once the job
// has completed and its thread has ended. The message is not printed. A job
// whose progress means nothing to the user (a dry run's checks) draws no bar.
enum class ProgressBar { shown, hidden };
JobEnd run_in_foreground(Job &job, RunOutput &output, ProgressBar bar = ProgressBar::shown);

} // namespace launchwright
