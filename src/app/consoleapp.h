#pragma once

#include "app/services.h"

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
    RealServices m_services;
    std::unique_ptr<anamenu> m_window;
};
