#pragma once

#include "devices/scaleprotocol.h"
#include "devices/scaleread.h"
#include "platform/printing.h"
#include "platform/serialport.h"
#include "settings/devicesettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

// The search for the till's scale over its serial ports, line settings and protocols.
namespace devices {

struct ScaleSearchOptions
{
    QList<int> ports;               // COM numbers to search; empty: every one from 1 to 36 that has a device
    std::optional<int> displayPort; // the customer display's (teraziport): never opened
    QList<int> speeds{9600, 4800, 19200, 2400}; // tried in this order
    int listenMs = 300;                         // how long a setting is listened to for a continuous scale
    int answerMs = 300;                         // how long a request waits for its answer
    // Devices never opened, with why: a receipt printer's serial line would print the requests.
    QHash<QString, QString> avoid;
};

// The search of every port but the customer display's, as the settings name it.
ScaleSearchOptions SearchOptionsFor(const ayarmodul::DeviceSettings& settings);

// The serial lines the print server's queues print on (a serial: device URI), each with its
// queue, as ScaleSearchOptions::avoid takes them; problem says why they are unknown (no print
// server), empty when the server answered.
struct PrinterPorts
{
    QHash<QString, QString> devices;
    QString problem;
};
PrinterPorts SerialPrinterPorts(Printing& printing);

struct FoundScale
{
    ScaleSite site;
    ScaleFrame frame; // what it answered
};

struct SkippedPort
{
    int com = 0;
    QString device;
    QString why; // the display's port, another program's, one that does not open
};

struct ScaleSearchProgress
{
    int done = 0;  // steps done or left out
    int total = 0; // every step the search may take
    qint64 elapsedMs = 0;
    qint64 limitMs = 0; // the search ends by then at the latest
    QString step;       // "COM2 4800 8N1 yazdir"
};

struct ScaleSearchResult
{
    QList<FoundScale> found; // in the order found, one per port at most
    QList<SkippedPort> skipped;
    int searchedPorts = 0; // ports that opened
    bool stopped = false;  // by the caller
    bool timedOut = false; // by the limit
    qint64 elapsedMs = 0;
    qint64 limitMs = 0;
};

// Goes through the ports, and on each through the speeds, both framings and every protocol: each
// protocol's usual setting on every port first, so a scale as it left the factory is found within a
// few steps, then the rest. One step listens for a continuous scale or sends one protocol's request
// and waits, within its window; a setting where the line carries bytes nobody asked for (a scale
// sending at another setting) is left after listening. A port where a scale answered is left
// there. The display's port and ports that do not open (another program holds them) are skipped
// and named. Blocking, for a worker thread: progress is called from it after every step; `stop` is
// read between steps and while listening, so it ends the search within one window. Finishes by
// the limit it announces, the sum of its windows and a margin for opening the ports.
ScaleSearchResult SearchScales(SerialPorts& ports, const ScaleSearchOptions& options,
                               const std::atomic<bool>& stop,
                               const std::function<void(const ScaleSearchProgress&)>& progress = {});

} // namespace devices
