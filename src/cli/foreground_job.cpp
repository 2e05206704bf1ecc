#include "cli/foreground_job.h"

#include "cli/command_line.h"
#include "cli/interrupt_notifier.h"
#include "cli/run_output.h"

#include <QCoreApplication>

namespace launchwright {

QString JobEnd::outcome() const
{
    return success              ? QStringLiteral("success")
           : signal_number != 0 ? QStringLiteral("stopped")
                                : QStringLiteral("failure");
}

int JobEnd::exit_status() const
{
    if (signal_number != 0)
        return exit_after_signal(signal_number);
    return success ? exit_success : exit_failure;
}

JobEnd run_in_foreground(Job &job, RunOutput &output, ProgressBar bar)
{
    // The connections end with this call, whatever the job's lifetime.
    QObject context;
    InterruptNotifier interrupts;
    JobEnd end;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, &context, [&job](int) { job.request_stop(); });
    // The job emits on its own thread; each report arrives here as a queued
    // event, in the order emitted.
    QObject::connect(&job, &Job::log, &context, [&output](const QString &line) { output.log(line); });
    if (bar == ProgressBar::shown)
        QObject::connect(&job, &Job::progress, &context, [&output](int percent) { output.progress(percent); });
    // The last report: every earlier one has been handled when it arrives.
    QObject::connect(&job, &Job::completed, &context, [&end](bool ok, const QString &text) {
        end.success = ok;
        end.message = text;
        QCoreApplication::quit();
    });
    job.start();
    QCoreApplication::exec();
    job.wait();
    if (const auto &failure = job.failure())
        end.message = command_line_text(*failure);
    end.signal_number = interrupts.received();
    return end;
}

} // namespace launchwright
