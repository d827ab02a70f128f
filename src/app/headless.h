#pragma once

class QString;

// Whether Qt can start a window system, before Qt tries: it ends the process when it cannot.
// Why not in *why, as one Turkish line. With a Wayland session and no X, Qt is told to use it.
bool WindowSystemAnswers(QString* why);

// True when the command line asks for a mode without the window (--check, --drawer, --ports,
// --version, --help or -h, or any other "--" option, which is then refused).
bool WantsHeadless(int argc, char* argv[]);

// Runs that mode to its end; the exit status follows the monitoring-plugin convention:
// 0 all OK, 1 a warning, 2 a failure, 3 the check itself could not run.
int RunHeadless(int argc, char* argv[]);

// True when the command line asks for the "Donanım Durumu" window (--summary alone).
bool WantsSummary(int argc, char* argv[]);
