#pragma once

#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"

#include <QString>
#include <chrono>
#include <memory>

class MSCommPorts;
class PosixProcesses;
class QtScreens;
class QtToolkit;

// The real system services, built here once for every mode (the console's window, Donanım
// Durumu, the terminal) and for the benchmarks that start a mode. The ping adapter beside the
// executable comes before the system's ping on the children's PATH from then on.
class RealServices final
{
public:
    struct Options
    {
        bool toolkit = false; // message boxes and the pump: the console's windows
        bool screens = true;  // needs the application object of Qt Gui
        // Each request to the print server; a check keeps it well within its own time.
        std::chrono::milliseconds printRequestLimit = CupsPrinting::DefaultRequestLimit;
    };

    explicit RealServices(const Options& options);
    ~RealServices();
    RealServices(const RealServices&) = delete;
    RealServices& operator=(const RealServices&) = delete;

    // Every service asked for; screens is null without them.
    Platform& platform() { return m_platform; }
    QtToolkit& toolkit() { return *m_toolkit; }

    // The program's way out: every job handed over is completed or cancelled; what the print
    // server would not cancel is said on standard error, as nobody else will.
    void endJobs();

private:
    std::unique_ptr<QtToolkit> m_toolkit;
    std::unique_ptr<QtScreens> m_screens;
    std::unique_ptr<PosixProcesses> m_processes;
    std::unique_ptr<CupsPrinting> m_printing;
    std::unique_ptr<MSCommPorts> m_serial;
    Platform m_platform;
};

// The port receipt printers answer status requests on: 9100, or VORKASTA_ESCPOS_PORT, where
// tests and benchmarks point the requests at a responder of their own.
quint16 StatusPort();

// Each window of the scale search in milliseconds, from VORKASTA_SCALE_WINDOW_MS (10 to 5000);
// 0, the search's own 300 ms, when unset. Tests shorten the search with it.
int ScaleWindowMs();

// "1.2.0", from the project's version.
QString Version();

// One line on standard error, "vorkasta: " before it; nothing for an empty one.
void SayOnStandardError(const QString& line);
