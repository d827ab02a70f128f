/*
 * Runs one plan's device checks. Each configured printer, address, display, monitor set and scale
 * gets a verdict slot from add(). Blocking calls go to a thread pool, and their results come back
 * to this object's thread as queued calls into complete(). complete() fills a pending slot once
 * and counts m_pending down; at zero it quits the nested loop of waitForAll() or ends the run.
 * giveUp(), reached by the deadline timer or abort(), sets the shared m_ended flag that workers
 * read, stops what is still followed and fails every slot still pending.
 */
#include "check/checkrun.h"

#include "check/pingprobe.h"
#include "devices/displaysession.h"
#include "devices/drawer.h"
#include "devices/monitorcheck.h"
#include "devices/networkcheck.h"
#include "devices/pingaddress.h"
#include "devices/printerask.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "devices/scaleread.h"
#include "devices/servicereceipt.h"
#include "devices/words.h"
#include "platform/printing.h"
#include "platform/screens.h"
#include "platform/serialport.h"
#include "platform/usbprinters.h"
#include "settings/keys.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace check {

using devices::Verdict;

namespace {

// How long a cancel may wait for the print server on the way out.
constexpr std::chrono::seconds cancelWait{2};

} // namespace

CheckRun::CheckRun(const Platform& platform, Plan plan, QString whyNoScreens)
    : m_platform(platform), m_whyNoScreens(std::move(whyNoScreens)), m_plan(std::move(plan))
{
    // Every queue and the display at once: the print server answers them side by side.
    m_pool.setMaxThreadCount(12);
    // Set here as well, because openDrawer() and printService() do not go through startAreas():
    // their limits count from construction.
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_plan.timeoutMs);
}

CheckRun::~CheckRun()
{
    // No time bound: the queued lambdas capture this, so destruction waits until every worker has
    // returned, including one still blocked on the print server.
    m_pool.waitForDone();
}

bool CheckRun::workersIdle()
{
    return m_pool.waitForDone(3000);
}

std::chrono::milliseconds CheckRun::remaining() const
{
    // Clamped at zero: once the deadline has passed, timers built from this fire at once rather
    // than with a negative interval.
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      m_deadline - std::chrono::steady_clock::now()));
}

int CheckRun::add(const Verdict& verdict, bool pending)
{
    // m_results and m_done stay parallel, and the returned index addresses both; the third add
    // returns 2. Only pending entries count toward m_pending.
    m_results << verdict;
    m_done << !pending;
    m_pending += pending;
    return int(m_results.size() - 1);
}

QList<Verdict> CheckRun::run(const DeviceSettings& settings)
{
    startAreas(settings);
    waitForAll();
    return m_results;
}

void CheckRun::start(const DeviceSettings& settings)
{
    startAreas(settings);
    QList<int> known;
    // Entries already final at this point, such as the monitors or an invalid address, never pass
    // through complete(), so they are collected here to be announced.
    for (qsizetype i = 0; i < m_results.size(); ++i)
        if (m_done[i])
            known << int(i);
    // Told after the caller's own code has run, as every later verdict is.
    // A verdict queued meanwhile may come first, but finished() waits for these.
    m_toldKnown = false;
    QTimer::singleShot(0, this, [this, known] {
        for (int i : known)
            emit deviceDone(i, m_results[i]);
        m_toldKnown = true;
        // When nothing was pending, complete() never calls endRun(). A complete() that ran before
        // this timer was also held back by m_toldKnown, so the end is tried again here.
        if (m_pending <= 0)
            endRun();
    });
    if (m_pending > 0)
        QTimer::singleShot(remaining(), this, [this] {
            if (!m_finished)
                giveUp(words::TimedOut(m_plan.timeoutMs));
        });
}

void CheckRun::endRun()
{
    // finished() is emitted at most once, and never before the verdicts known at start have been
    // told.
    if (m_finished || !m_toldKnown)
        return;
    m_finished = true;
    emit finished();
}

void CheckRun::startAreas(const DeviceSettings& settings)
{
    // Reset on every start, so the timeout counts from when the checks begin, not from
    // construction.
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_plan.timeoutMs);
    if (m_plan.areas.contains(Area::Printers))
        startPrinters(settings);
    if (m_plan.areas.contains(Area::Network))
        startNetwork(settings);
    if (m_plan.areas.contains(Area::Display))
        startDisplay(settings);
    if (m_plan.areas.contains(Area::Monitors))
        startMonitors();
    if (m_plan.areas.contains(Area::Scale))
        startScale(settings);
}

void CheckRun::waitForAll()
{
    // No loop is entered when nothing is pending or the run has already ended; otherwise
    // complete() at zero or giveUp() quits it.
    if (m_pending <= 0 || *m_ended)
        return;
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(remaining(), this, [this] { giveUp(words::TimedOut(m_plan.timeoutMs)); });
    loop.exec();
    m_loop = nullptr;
}

void CheckRun::startPrinters(const DeviceSettings& settings)
{
    // Slots are numbered 1 to 10 and index the settings from 0; an empty slot or NoPrinter gets no
    // entry.
    for (int n = 1; n <= 10; ++n) {
        const QString name = settings.printer[n - 1];
        if (name.isEmpty() || name == keys::NoPrinter)
            continue;
        const int index = add(Verdict::Of(QStringLiteral("printer"), n, name), true);
        Printing* printing = m_platform.printing;
        const bool print = m_plan.print;
        const QString receipt = m_plan.receipt;
        const QString asUtf8 = settings.printerAsUtf8[n - 1];
        // The worker keeps its own reference to the flag, because it reads the flag from its
        // thread while the run may end.
        auto ended = m_ended;
        m_pool.start([this, index, n, name, asUtf8, printing, print, receipt, ended] {
            QElapsedTimer t;
            t.start();
            const QueueState state = printing->queueState(name);
            const printercheck::QueueDecision queue = printercheck::JudgeQueue(
                n, name, state, print ? printercheck::Use::Print : printercheck::Use::Check, asUtf8);
            Verdict v = queue.verdict;
            int job = 0;
            // A receipt is handed over only when printing is planned, the queue was judged fit to
            // send, and the run has not ended yet.
            if (print && queue.send && !*ended) {
                // To the queue that was just judged, whatever else is printed meanwhile.
                const PrintResult printed = printercheck::HandOff(*printing, name, receipt);
                if (!printed)
                    v = printercheck::NotSent(n, name, printed.reason, queue.note);
                else
                    job = printed.job;
                // The run ended while the receipt was handed over: nobody follows it now.
                if (job != 0 && *ended) {
                    // This slot was already failed by giveUp(), so the worker cancels the job
                    // itself, waiting a bounded time, and posts no verdict.
                    printing->cancelJobAndWait(name, job, cancelWait);
                    return;
                }
            }
            // The time covers only the queue query and the handoff; following the job does not
            // change it.
            v.ms = t.elapsed();
            QMetaObject::invokeMethod(
                this,
                [this, index, v, job, name, printing, print, state, note = queue.note] {
                    // Checked again on this thread, since the run may have ended after the worker
                    // posted. A job is then cancelled without waiting. Otherwise a job is
                    // followed, a check-only queue gets a look, and anything else is final.
                    if (job != 0 && *m_ended)
                        printing->cancelJob(name, job);
                    else if (job != 0)
                        followJob(index, v, job, note);
                    else if (!print)
                        look(index, v, state);
                    else
                        complete(index, v);
                },
                Qt::QueuedConnection);
        });
    }
}

// A job in the queue is not yet a receipt: the check waits, as the window's test does, until the
// print server records how it ended, but never past the check's own time.
void CheckRun::followJob(int index, const Verdict& handedOff, int job, const QString& note)
{
    const QString printer = handedOff.target;
    // The smaller of the follower's default and the remaining time minus 500 ms, floored at zero,
    // so the follower ends before the run does: with 3000 ms left, 2500 ms.
    const auto limit = std::min<std::chrono::milliseconds>(PrintFollower::DefaultLimit,
                                                           remaining() - std::chrono::milliseconds(500));
    auto* follower = new PrintFollower(*m_platform.printing, printer, job,
                                       std::max(limit, std::chrono::milliseconds(0)), this);
    // Kept as a QPointer so that giveUp() reaches only the followers still alive; a deleted one
    // reads as null.
    m_followers.push_back(follower);
    connect(follower, &PrintFollower::finished, this,
            [this, index, handedOff, printer, follower, note, job](bool printed, const QString& reason,
                                                                   const QString& detail) {
                follower->deleteLater();
                Verdict v = printercheck::Followed(*handedOff.slot, printer, printed, reason, note);
                v.ms = handedOff.ms;
                // The server's own words for why it did not print go with what was seen.
                v.detail = detail.isEmpty() || handedOff.detail.isEmpty()
                               ? handedOff.detail + detail
                               : handedOff.detail + QStringLiteral("; ") + detail;
                // Only a receipt the server says was printed goes on to ask the printer; a failure
                // is final.
                if (printed)
                    askAfterReceipt(index, v, job);
                else
                    complete(index, v);
            });
}

devices::PrinterLinks CheckRun::links() const
{
    return {m_platform.serial, m_platform.usb};
}

// Within what is left of the run: its own end comes first.
std::chrono::milliseconds CheckRun::askLimit() const
{
    // Leaves 100 ms for the answer to arrive before the run's own end; zero or less means the
    // printer is not asked.
    return std::min<std::chrono::milliseconds>(devices::PrinterAsk::DefaultLimit,
                                               remaining() - std::chrono::milliseconds(100));
}

// The server's "completed" only says the printer took the bytes: the printer itself says whether
// it had paper. Asked after each receipt, since a receipt may have used up the last of it. The
// time stays the receipt's own.
void CheckRun::askAfterReceipt(int index, const Verdict& printed, int job)
{
    // With no time left, the receipt's verdict stands as the server gave it.
    if (askLimit() <= std::chrono::milliseconds(0)) {
        complete(index, printed);
        return;
    }
    auto* ask = new devices::PrinterAsk(*m_platform.printing, printed.target, job, links(), askLimit(), this);
    connect(ask, &devices::PrinterAsk::finished, this, [this, index, printed, ask] {
        ask->deleteLater();
        complete(index, printercheck::WithOwnWord(printed, ask->word(), printercheck::Use::Print));
    });
}

// A look without printing: a printer out of paper fails before the first customer does.
void CheckRun::look(int index, const Verdict& judged, const QueueState& queue)
{
    const auto decide = [this, index, judged](const devices::OwnWord& word) {
        complete(index, printercheck::WithOwnWord(judged, word, printercheck::Use::Check));
    };
    // A queue the server could not report or does not know has no device to ask, so its judged
    // verdict stands.
    if (!queue.ok || !queue.found || askLimit() <= std::chrono::milliseconds(0)) {
        complete(index, judged);
        return;
    }
    // Keyed by device URI, so queues that share one printer share one ask.
    const QString key = queue.deviceUri;
    // A printer already answered in this run is not asked again.
    if (const auto word = m_looked.value(key)) {
        decide(*word);
        return;
    }
    // An ask is already under way: this slot waits for its answer. Only the first caller below
    // starts the ask.
    if (m_looking.contains(key)) {
        m_looking[key] << decide;
        return;
    }
    m_looking[key] << decide;
    auto* ask = new devices::PrinterAsk(queue, links(), askLimit(), this);
    connect(ask, &devices::PrinterAsk::finished, this, [this, key, ask] {
        ask->deleteLater();
        m_looked.insert(key, std::make_shared<devices::OwnWord>(ask->word()));
        // take() empties the waiting list, and later looks then find the cached word in m_looked.
        for (const auto& waiting : m_looking.take(key))
            waiting(ask->word());
    });
}

void CheckRun::startNetwork(const DeviceSettings& settings)
{
    for (int n = 1; n <= 10; ++n) {
        // An address that is not a valid ping address gets a final verdict at once, with no probe.
        const QString address = BlanksTrimmed(settings.address[n - 1]);
        if (address.isEmpty())
            continue;
        if (!IsPingAddress(address)) {
            add(networkcheck::Invalid(n, address), false);
            continue;
        }
        const int index = add(Verdict::Of(QStringLiteral("network"), n, address), true);
        // Probes run on this thread; they are owned by m_pings so that giveUp() can stop them.
        auto ping = std::make_unique<PingProbe>(*m_platform.processes, n, address, m_plan.statusPort,
                                                m_plan.statusLimitMs);
        connect(ping.get(), &PingProbe::finished, this,
                [this, index](const Verdict& v) { complete(index, v); });
        m_pings.push_back(std::move(ping));
    }
}

void CheckRun::startDisplay(const DeviceSettings& settings)
{
    // A till without a customer display has neither setting.
    if (settings.port.isEmpty() && settings.speed.isEmpty())
        return;
    const std::optional<int> number = StoredPortNumber(settings.port);
    // When StoredPortNumber() yields n, the entry shows "COMn"; otherwise it shows the setting as
    // stored.
    const QString target = number ? QStringLiteral("COM%1").arg(*number) : settings.port;
    const int index = add(Verdict::Of(QStringLiteral("display"), std::nullopt, target), true);
    SerialPorts* serial = m_platform.serial;
    const QString port = settings.port;
    const QString speed = settings.speed;
    // Lines are sent only when printing is planned; an empty list makes a check without text,
    // which DisplayVerdict is told.
    const QStringList lines = m_plan.print ? m_plan.displayLines : QStringList();
    m_pool.start([this, index, serial, port, speed, lines] {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<SerialPort> device = serial->MakePort();
        std::vector<DisplayText> texts;
        for (const QString& line : lines)
            texts.push_back([line] { return line; });
        const SerialResult r = DisplaySessionWith(
            *device, port, [speed] { return speed; }, texts);
        const Verdict v = DisplayVerdict(port, speed, r, !lines.isEmpty(), t.elapsed());
        QMetaObject::invokeMethod(
            this, [this, index, v] { complete(index, v); }, Qt::QueuedConnection);
    });
}

void CheckRun::startMonitors()
{
    // Without a window system the monitors get a final verdict with the given reason.
    if (!m_platform.screens) {
        add(monitorcheck::NotChecked(m_whyNoScreens), false);
        return;
    }
    QElapsedTimer t;
    t.start();
    // Counted on the caller's thread; the time recorded is that of this one call.
    const std::vector<MonitorInfo> monitors = m_platform.screens->monitors();
    add(monitorcheck::Counted(monitors, t.elapsed()), false);
}

void CheckRun::startScale(const DeviceSettings& settings)
{
    // A till without a scale has none of its keys; one with some of them gets its entry.
    if (settings.scalePort.trimmed().isEmpty() && settings.scaleSpeed.trimmed().isEmpty() &&
        settings.scaleProtocol.trimmed().isEmpty())
        return;
    const std::optional<int> number = StoredPortNumber(settings.scalePort);
    const QString target = number ? QStringLiteral("COM%1").arg(*number) : settings.scalePort.trimmed();
    const int index = add(Verdict::Of(QStringLiteral("scale"), std::nullopt, target), true);
    SerialPorts* serial = m_platform.serial;
    auto ended = m_ended;
    // The reading blocks on the line; the run's end stops it within one slice.
    m_pool.start([this, index, serial, settings, ended] {
        // The worker's copy of the flag keeps the pointer valid for the whole reading.
        const Verdict v = devices::CheckScale(*serial, settings, devices::ScaleTiming{}, ended.get());
        QMetaObject::invokeMethod(
            this, [this, index, v] { complete(index, v); }, Qt::QueuedConnection);
    });
}

void CheckRun::complete(int index, const Verdict& verdict)
{
    // A late result is dropped: a bad index, or a slot that giveUp() has already failed.
    if (index < 0 || index >= m_results.size() || m_done[index])
        return; // came after the time was up
    m_results[index] = verdict;
    m_done[index] = true;
    emit deviceDone(index, verdict);
    // Only a slot newly done counts down; at zero the nested loop, if any, is quit and the run
    // ends.
    if (--m_pending == 0) {
        if (m_loop)
            m_loop->quit();
        endRun();
    }
}

void CheckRun::giveUp(const QString& why)
{
    // exchange() returns the old value, so only the first call goes on, and the flag it sets is
    // what workers read.
    if (m_ended->exchange(true))
        return;
    for (auto& p : m_pings)
        p->stop();
    // Jobs still followed are cancelled in the background, the window meanwhile answering;
    // the program's way out waits for the cancels (Printing::endJobs).
    for (const QPointer<PrintFollower>& f : m_followers)
        if (f && !f->done())
            f->giveUp(); // reports "not printed in time" through finished()
    if (m_drawer)
        m_drawer->giveUp();
    if (m_service)
        m_service->giveUp(); // cancels a job still followed
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (m_done[i])
            continue;
        Verdict& v = m_results[i];
        // Each pending slot gets its kind's failure line; for multi-line texts only the first line
        // is kept, and the cause is added to it. An unknown kind uses its target.
        const QString first =
            v.kind == QLatin1String("printer")   ? words::PrinterNotAsked(v.target)
            : v.kind == QLatin1String("service") ? words::ServiceNotPrinted(v.target)
            : v.kind == QLatin1String("network")
                ? words::AddressUnreachable(v.target).section(QLatin1Char('\n'), 0, 0)
            : v.kind == QLatin1String("display") ? DisplayFailureMessage(SerialResult::failed(why))
            : v.kind == QLatin1String("scale")   ? words::ScaleLineFailed({}).section(QLatin1Char('\n'), 0, 0)
                                                 : v.target;
        v.state = devices::State::Failed;
        v.message = words::WithCause(first, why);
        m_done[i] = true;
        emit deviceDone(int(i), v);
    }
    // Zero, so a later waitForAll() returns at once; late complete() calls are dropped anyway,
    // since every slot is now done.
    m_pending = 0;
    if (m_loop)
        m_loop->quit();
    endRun();
}

void CheckRun::abort(const QString& why)
{
    // Ends the run through the same path as the timeout, with the caller's reason.
    giveUp(why);
}

Verdict CheckRun::openDrawer(int slot, const DeviceSettings& settings)
{
    devices::DrawerTest::Setup setup;
    setup.slot = slot;
    // Slot is 1-based and indexes the settings arrays at slot − 1.
    setup.queue = settings.printer[slot - 1];
    setup.address = BlanksTrimmed(settings.address[slot - 1]);
    setup.statusPort = m_plan.statusPort;
    setup.statusLimitMs = m_plan.statusLimitMs;
    setup.links = links();
    setup.followLimit = std::min<std::chrono::milliseconds>(PrintFollower::DefaultLimit,
                                                            remaining() - std::chrono::milliseconds(500));
    auto* drawer = new devices::DrawerTest(*m_platform.printing, setup, this);
    m_drawer = drawer;
    // The drawer test's initial verdict is the pending entry until it finishes.
    const int index = add(drawer->verdict(), true);
    connect(drawer, &devices::DrawerTest::finished, this,
            [this, index, drawer] { complete(index, drawer->verdict()); });
    // Deferred to the event loop, so it starts inside waitForAll()'s loop, after the connection is
    // made.
    QTimer::singleShot(0, drawer, &devices::DrawerTest::start);
    waitForAll();
    // Either the drawer's own final verdict or the failure giveUp() wrote at the deadline.
    return m_results[index];
}

Verdict CheckRun::printService(int slot, const DeviceSettings& settings)
{
    devices::ServiceReceiptTest::Setup setup;
    setup.slot = slot;
    setup.queue = settings.printer[slot - 1];
    setup.askOver = links();
    // Unlike the printer check's limit, this one is floored at zero here, before it reaches the
    // test.
    setup.followLimit =
        std::max(std::chrono::milliseconds(0),
                 std::min<std::chrono::milliseconds>(PrintFollower::DefaultLimit,
                                                     remaining() - std::chrono::milliseconds(500)));
    auto* service = new devices::ServiceReceiptTest(*m_platform.printing, setup, this);
    m_service = service;
    const int index = add(service->verdict(), true);
    connect(service, &devices::ServiceReceiptTest::finished, this,
            [this, index, service] { complete(index, service->verdict()); });
    // Started from the nested loop, like the drawer test; the result is read back from m_results
    // by index.
    QTimer::singleShot(0, service, &devices::ServiceReceiptTest::start);
    waitForAll();
    return m_results[index];
}

} // namespace check
