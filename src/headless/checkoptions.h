#pragma once

#include "check/plan.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace headless {

using check::Area;

enum class Mode
{
    Window, // no option of ours: the console's window as always
    Check,
    Drawer,
    Service, // --print --service N: the service receipt on slot N's queue
    Ports,
    FindScale, // the search for the till's scale
    Version,
    Help,
    Summary // the "Donanım Durumu" window
};

// How long --print --service N may take without --timeout: the receipt's full 30 s of follow-up,
// and the asks around it.
inline constexpr int ServiceTimeoutSeconds = 35;

struct Options
{
    Mode mode = Mode::Window;
    bool print = false;
    bool json = false;
    QSet<Area> areas = check::AllAreas(); // what --check looks at without --only
    QString prometheusFile;
    int timeoutSeconds = 15;
    int drawerSlot = 0;
    bool save = false; // --find-scale: keep the first scale found
    int serviceSlot = 0;
    QString error; // one line for standard error when the options cannot be used
};

// The program's arguments, without its name.
QStringList ArgumentsOf(int argc, char* argv[]);

// True when the arguments ask for a mode without the window: any argument of ours, or any
// argument that begins with "--". Qt's own window options begin with a single '-'.
bool WantsHeadless(const QStringList& arguments);

// True when the arguments ask for the "Donanım Durumu" window (--summary alone, Qt's own window
// options aside).
bool WantsSummary(const QStringList& arguments);

// The program's arguments without the program name.
Options ParseOptions(const QStringList& arguments);

QString UsageText();

} // namespace headless
