#pragma once

// Runs the terminal's mode (--check, --drawer, --ports, --help, --version, or an option that
// is refused) to its end over the real services; the exit status follows the monitoring-plugin
// convention: 0 all OK, 1 a warning, 2 a failure, 3 the check itself could not run.
int RunHeadless(int argc, char* argv[]);
