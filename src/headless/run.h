#pragma once

#include "headless/checkoptions.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace headless {

// What is answered before anything starts: options that cannot be used, --help and --version.
// The exit status, or nothing for a mode that runs.
std::optional<int> AnswerAtOnce(const QStringList& arguments, const Options& options, const QString& version);

// The run counts the monitors, and so needs a window system.
bool WantsScreens(const Options& options);

// How long each request to the print server may take: well within the run's own time.
std::chrono::milliseconds PrintRequestLimit(const Options& options);

// What the program around the terminal gives a run: the services (screens is null without a
// window system, and whyNoScreens then says why), the version, and the port receipt printers
// answer status requests on.
struct Setup
{
    Platform platform;
    QString whyNoScreens;
    QString version;
    quint16 statusPort = 9100;
    // Each window of the scale search, when not the usual 300 ms (VORKASTA_SCALE_WINDOW_MS).
    int scaleWindowMs = 0;
};

struct Ending
{
    int status = 0;
    // A signal stopped the run, or a worker is still blocked on a print server that stopped
    // answering: the process ends now (_exit), without waiting for it.
    bool now = false;
};

// Runs --check, --drawer, --print --service, --ports or --find-scale to its end on the
// application's event loop. The status follows the monitoring-plugin convention: 0 all OK, 1 a
// warning, 2 a failure, 3 the check itself could not run.
Ending Run(const Options& options, const Setup& setup);

} // namespace headless
