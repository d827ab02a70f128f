#pragma once

#include <memory>

class Screens;
class Toolkit;
class Processes;
class Printing;
class SerialPorts;
class UsbPrinterNodes;

// The system services the windows and the check talk to, one interface per kind; app/ builds
// the real ones once for every mode, a test hands real ones where they can run here and fakes
// only where they cannot.
//
// Which may be null (the console's window gets all five):
// - toolkit: never for the console's windows, which assert it on construction; the check and
//   Donanım Durumu need none.
// - printing, processes: only in a test that never reaches the code using them; that code
//   asserts them where it starts (a printer test, the printer settings, running a command).
// - screens, serial: a window handles them missing: the monitor test then finds no screen,
//   the display tests report that there is no serial port and the port search lists none.
// - usb: printers on a USB link are then not asked for their own state.
struct Platform
{
    Toolkit* toolkit = nullptr;
    Screens* screens = nullptr;
    Processes* processes = nullptr;
    Printing* printing = nullptr;
    SerialPorts* serial = nullptr; // makes each window's own serial port object
    // The USB printer nodes; shared, as an ask that outlives a window may still hold them.
    std::shared_ptr<UsbPrinterNodes> usb{};
};
