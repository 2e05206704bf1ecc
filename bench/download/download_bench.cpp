// Deploys a program download as the window does and times its two phases:
// the profile read when the file is dropped, and the run from the press of
// Generate to its success message. HOME should name a scratch folder: the
// deployment folder and the launcher are made there.
//   launchwright_download_bench ARCHIVE
// Prints what the profile chose ("chosen NAME | PROGRAM | ICON"), then
// "profile SECONDS" and "run SECONDS". With RELIST=1 in the
// environment the run does not take the profile's listing.
#include "deploy/archive/listing_cache.h"
#include "deploy/plan/deployment_plan.h"
#include "deploy/request/download_form.h"
#include "deploy/run/deployment.h"
#include "deploy/system/deploy_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argv[0]);
        return 2;
    }
    using namespace launchwright;
    try {
        FormValues form;
        form.binary = QFile::decodeName(argv[1]);
        form.parent_directory = QFile::decodeName(qgetenv("HOME"));
        QElapsedTimer clock;
        clock.start();
        const DownloadFill fill = fill_form_from_download(form);
        const double profile_seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!fill.filled) {
            std::fprintf(stderr, "the download's program was not found without a choice\n");
            return 1;
        }
        // What the rules chose, for the script to check once.
        std::printf("chosen %s | %s | %s\n", qPrintable(form.entry.name), qPrintable(fill.profile.binary),
                    qPrintable(fill.profile.icon));

        // RELIST=1 times the run as it was before the profile's listing was
        // kept: the plan then lists the archive once more.
        if (qgetenv("RELIST") == "1")
            forget_kept_listing();
        clock.restart();
        const GeneratorConfig config = config_from_form(form);
        const Reporter reporter{[](const QString &) {}, [](int) {}, {}};
        const DeploymentPlan plan = check_and_plan(config, reporter, PlanUse::deploy);
        (void)execute_plan(config, plan, reporter);
        const double run_seconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("profile %.3f\nrun %.3f\n", profile_seconds, run_seconds);
    } catch (const DeployError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
