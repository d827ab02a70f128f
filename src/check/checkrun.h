#pragma once

#include "check/plan.h"
#include "devices/verdict.h"
#include "platform/platform.h"
#include "settings/devicesettings.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class PrintFollower;

namespace devices {
class DrawerTest;
class ServiceReceiptTest;
struct OwnWord;
struct PrinterLinks;
} // namespace devices
struct QueueState;

namespace check {

class PingProbe;

// The settings of the devices, read once at the start of a run.
using ayarmodul::DeviceSettings;

// Checks every configured device at once on the caller's event loop: each ping is a child of
// its own whose pipe a socket notifier reads, each printer's status a socket; the print server
// and the serial port, which only answer blocking calls, are asked on worker threads, every
// queue on its own. Nothing outlives the run: a job still followed when it ends, for whatever
// reason, is cancelled, and so is one that a worker hands over after the end.
class CheckRun final : public QObject
{
    Q_OBJECT
public:
    // The run asks printing, processes, serial and screens; those of an area that is not checked
    // may be null. Without a window system, screens is null and whyNoScreens says why.
    CheckRun(const Platform& platform, Plan plan, QString whyNoScreens = {});
    ~CheckRun() override;

    // Returns when every check has ended or the time is up; the results in a fixed order:
    // printers by slot, addresses by slot, the display, the monitors, the scale.
    QList<devices::Verdict> run(const DeviceSettings& settings);

    // The same checks without waiting: deviceDone() for each verdict as it is known (those known
    // at once included, after start() returns), then finished() once, also when the time is up.
    void start(const DeviceSettings& settings);
    // The results so far, in run()'s order; a check still going has its pending entry.
    QList<devices::Verdict> results() const { return m_results; }
    bool finishedRun() const { return m_finished; }

    // False while a worker is still blocked after waiting up to ms for it.
    bool workersIdleWithin(int ms) { return m_pool.waitForDone(ms); }

    // Opens the drawer of the slot's printer and follows the kick to its end.
    devices::Verdict openDrawer(int slot, const DeviceSettings& settings);
    // Prints the service receipt on the slot's queue, the printer asked first what it is, and
    // follows the job to its end.
    devices::Verdict printService(int slot, const DeviceSettings& settings);

    // Ends the run now (a signal asked the program to stop): every job is cancelled.
    void abort(const QString& why);

    // False while a worker is still blocked in a call that the time limit cut short.
    bool workersIdle();

signals:
    void deviceDone(int index, const devices::Verdict& verdict);
    void finished();

private:
    int add(const devices::Verdict& verdict, bool pending);
    void startPrinters(const DeviceSettings& settings);
    void startNetwork(const DeviceSettings& settings);
    void startDisplay(const DeviceSettings& settings);
    void startMonitors();
    void startScale(const DeviceSettings& settings);
    void startAreas(const DeviceSettings& settings);
    void waitForAll();
    void endRun();
    void complete(int index, const devices::Verdict& verdict);
    void followJob(int index, const devices::Verdict& handedOff, int job, const QString& note);
    // The printer's own word: once per printer and run for a look, and after every receipt.
    void look(int index, const devices::Verdict& judged, const QueueState& queue);
    void askAfterReceipt(int index, const devices::Verdict& printed, int job);
    devices::PrinterLinks links() const;
    std::chrono::milliseconds askLimit() const;
    void giveUp(const QString& why);
    std::chrono::milliseconds remaining() const;

    Platform m_platform;
    QString m_whyNoScreens;
    Plan m_plan;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_ended = std::make_shared<std::atomic<bool>>(false);
    QList<devices::Verdict> m_results;
    QList<bool> m_done;
    int m_pending = 0;
    std::vector<std::unique_ptr<PingProbe>> m_pings;
    std::vector<QPointer<PrintFollower>> m_followers;
    // Printers asked for a look in this run, by their queue's device URI: two slots, or two
    // queues, on one printer ask it once (such printers take one connection at a time).
    QHash<QString, std::shared_ptr<devices::OwnWord>> m_looked;
    QHash<QString, QList<std::function<void(const devices::OwnWord&)>>> m_looking;
    QPointer<devices::DrawerTest> m_drawer;
    QPointer<devices::ServiceReceiptTest> m_service;
    QEventLoop* m_loop = nullptr;
    bool m_finished = false;
    bool m_toldKnown = true; // start() tells the verdicts known at once before finished()
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace check
