#pragma once

class Screens;
class Toolkit;
class Processes;
class Printing;
class SerialPorts;

// The system services a window talks to, one interface per kind; main() hands the real ones,
// a test hands real ones where they can run here and fakes only where they cannot.
//
// Which may be null (main() sets all five):
// - toolkit: never; every window asserts it on construction.
// - printing, processes: only in a test that never reaches the code using them; that code
//   asserts them where it starts (a printer test, the printer settings, running a command).
// - screens, serial: a window handles them missing: the monitor test then finds no screen,
//   the display tests report that there is no serial port and the port search lists none.
struct Platform
{
    Toolkit* toolkit = nullptr;
    Screens* screens = nullptr;
    Processes* processes = nullptr;
    Printing* printing = nullptr;
    SerialPorts* serial = nullptr; // makes each window's own serial port object
};
