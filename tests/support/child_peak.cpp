/*
 * Forks a child to do the work and carries its text back through a pipe, while wait4 supplies the
 * exit status and peak memory. When the pipe or the fork fails, the caller gets the default
 * ChildRun, with ended false. The parent must close its write end, or its read would never see the
 * end of the data.
 */
#include "child_peak.h"

#include "deploy/system/deploy_error.h"

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launchwright::testing {

ChildRun run_in_child(const std::function<QString()> &work)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray result;
        try {
            result = work().toUtf8();
        } catch (const DeployError &error) {
            result = error.message().toUtf8();
        }
        for (qsizetype done = 0; done < result.size();) {
            const ssize_t written = ::write(fds[1], result.constData() + done, std::size_t(result.size() - done));
            if (written <= 0)
                break;
            done += written;
        }
        // No exit handlers: they belong to the test, not to the child.
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read to the end before wait4: a child whose text overfills the pipe blocks in write until
    // someone reads, and would never exit.
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.append(buffer, got);
    }
    ::close(fds[0]);
    int status = 0;
    struct rusage usage = {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.elapsed_ms = clock.elapsed();
    run.peak_kib = usage.ru_maxrss;
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.result = QString::fromUtf8(result);
    return run;
}

} // namespace launchwright::testing
