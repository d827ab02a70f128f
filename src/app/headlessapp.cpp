/*
 * Runs one terminal mode from the command line. Help, version and refused options are answered
 * before any Qt application exists. Otherwise a Qt Gui application is built only when monitors are
 * wanted and a window system answers, else a core one. The real services and run details then go
 * to headless::Run, whose Ending says both the exit status and whether to leave at once.
 */
#include "app/headlessapp.h"

#include "app/services.h"
#include "headless/run.h"
#include "platform/gui/windowsystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <unistd.h>

int RunHeadless(int argc, char* argv[])
{
    const QStringList arguments = headless::ArgumentsOf(argc, argv);
    const headless::Options options = headless::ParseOptions(arguments);
    if (const std::optional<int> answered = headless::AnswerAtOnce(arguments, options, Version()))
        return *answered;

    // Without monitors to count no window system is needed, and none is asked for.
    QString whyNoScreens;
    // Declared before app so it is destroyed after it: the folder must outlive the application
    // that uses it.
    std::unique_ptr<QTemporaryDir> runtimeDir; // outlives the application
    std::unique_ptr<QCoreApplication> app;
    // && means WindowSystemAnswers runs only when screens are wanted, so a run without monitors
    // never probes X or Wayland.
    const bool screens = headless::WantsScreens(options) && WindowSystemAnswers(&whyNoScreens);
    if (screens) {
        runtimeDir = PrivateRuntimeDirIfNeeded();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);

    RealServices::Options wanted;
    wanted.screens = screens;
    wanted.printRequestLimit = headless::PrintRequestLimit(options);
    RealServices services(wanted);
    const headless::Ending end = headless::Run(options, {.platform = services.platform(),
                                                         .whyNoScreens = whyNoScreens,
                                                         .version = Version(),
                                                         .statusPort = StatusPort(),
                                                         .scaleWindowMs = ScaleWindowMs()});
    // _exit skips destructors, so the temporary runtime folder is removed by hand first or it
    // would stay behind.
    if (end.now) {
        runtimeDir.reset();
        ::_exit(end.status);
    }
    return end.status;
}
