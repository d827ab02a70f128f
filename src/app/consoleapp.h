#pragma once

#include "platform/cupsprinting.h"
#include "platform/gui/qtscreens.h"
#include "platform/gui/qttoolkit.h"
#include "platform/mscomm.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"

#include <memory>

class anamenu;

// The console as it starts on a till: the layout's fonts, the real system services and the
// main window, not yet shown. Needs the application object to exist.
class ConsoleApp final
{
public:
    ConsoleApp();
    ~ConsoleApp();
    ConsoleApp(const ConsoleApp&) = delete;
    ConsoleApp& operator=(const ConsoleApp&) = delete;

    anamenu& window() { return *m_window; }
    // Shows the main window, as at the start.
    void show();

private:
    void endJobs();

    QtToolkit m_toolkit;
    QtScreens m_screens;
    PosixProcesses m_processes;
    CupsPrinting m_printing;
    MSCommPorts m_serial;
    Platform m_platform;
    std::unique_ptr<anamenu> m_window;
};
