#pragma once

class QString;

// Whether a window system answers, so that Qt can start without ending the process; why not
// when it does not.
bool WindowSystemAnswers(QString* why);

// True when the command line asks for a mode without the window (--check, --drawer, --ports,
// --version, --help or -h, or any other "--" option, which is then refused).
bool WantsHeadless(int argc, char* argv[]);

// Runs that mode to its end; the exit status follows the monitoring-plugin convention:
// 0 all OK, 1 a warning, 2 a failure, 3 the check itself could not run.
int RunHeadless(int argc, char* argv[]);
