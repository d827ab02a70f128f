#pragma once

#include "check/checkoptions.h"
#include "check/report.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <memory>
#include <vector>

class QEventLoop;
class Printing;
class Processes;
class SerialPorts;
class Screens;

namespace check {

// The services a check talks to; those of an area that is not checked may be null. Without a
// window system, screens is null and whyNoScreens says why.
struct Services
{
    Printing* printing = nullptr;
    Processes* processes = nullptr;
    SerialPorts* serial = nullptr;
    Screens* screens = nullptr;
    QString whyNoScreens;
};

struct Plan
{
    QSet<Area> areas;
    bool print = false;
    int timeoutMs = 15000;
    quint16 statusPort = 9100;
    int statusLimitMs = 1000;
    QString receipt;          // printed by --print
    QStringList displayLines; // written to the display by --print
};

// The settings of the devices, read once at the start of a run.
struct DeviceSettings
{
    QString printer[10];
    QString address[10];
    QString port;
    QString speed;
    static DeviceSettings Read();
};

// Checks every configured device at once on the caller's event loop: each ping is a child of
// its own whose pipe a socket notifier reads, each printer's status a socket; the print server
// and the serial port, which only answer blocking calls, are asked on worker threads.
class CheckRun final : public QObject
{
    Q_OBJECT
public:
    CheckRun(Services services, Plan plan);
    ~CheckRun() override;

    // Returns when every check has ended or the time is up; the results in a fixed order:
    // printers by slot, addresses by slot, the display, the monitors.
    QList<DeviceResult> run(const DeviceSettings& settings);

    // Sends the drawer's pulse through slot's printer queue.
    DeviceResult openDrawer(int slot, const QString& queue);

    // False while a worker is still blocked in a call that the time limit cut short.
    bool workersIdle();

private:
    struct Ping;
    void complete(int index, const DeviceResult& result);
    void followJob(int index, const DeviceResult& handedOff, const QString& printer, int job);
    void startPing(int index, int slot, const QString& address);
    void pingOutput(Ping& ping);
    void pingEnded(Ping& ping);
    void stopWatching(Ping& ping);
    void finishPing(Ping& ping);
    void timeUp();

    Services m_services;
    Plan m_plan;
    QThreadPool m_pool;
    QList<DeviceResult> m_results;
    QList<bool> m_done;
    int m_pending = 0;
    std::vector<std::unique_ptr<Ping>> m_pings;
    QEventLoop* m_loop = nullptr;
};

} // namespace check
