/*
 * Searches the serial ports for a scale and also finds the serial lines that print queues use, so
 * the search can avoid them. SearchScales filters the COM numbers first: the display's port, ports
 * with no device, devices to avoid and second names for one device are skipped. plan() then turns
 * the remaining ports into steps, one protocol at one line setting each. The loop opens the shared
 * line only when the setting changes, and runs one short ReadScale per step. Each outcome can
 * finish a port, mark a setting as streaming, or end the search, and every step is reported to
 * progress.
 */
#include "devices/scalesearch.h"

#include "devices/printerlink.h"
#include "platform/comports.h"
#include "settings/storedport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

namespace devices {

namespace {

// What opening a port at a setting may take beyond the windows (lock file, termios), and a margin
// for the whole search.
constexpr int openAllowanceMs = 30;
constexpr int marginMs = 1000;

// One searchable device; finished makes every later step on this port a no-op that only advances
// progress.
struct Port
{
    int com = 0;
    QString device;
    bool finished = false; // found, or it failed
    bool opened = false;   // opened at least once
};

// One try: a protocol at a speed and framing on the port with this index in the filtered list,
// listened to or answered within windowMs.
struct Step
{
    int port = 0; // index into the ports
    int speed = 0;
    Framing framing = Framing::EightN1;
    const ScaleProtocol* protocol = nullptr;
    int windowMs = 0;

    // Protocol and window are ignored, so consecutive steps that differ only in protocol reuse the
    // line that is already open.
    bool sameSetting(const Step& o) const
    {
        return port == o.port && speed == o.speed && framing == o.framing;
    }
};

// The steps of one port, grouped by line setting in the order the settings first appear, the
// continuous protocols first within a setting: one opening per setting, and listening comes before
// asking.
QList<Step> grouped(const QList<Step>& steps)
{
    // Each setting is collected once, at its first appearance, so the list is quadratic in steps.
    // Example: A(9600 7E1, asked), B(9600 8N1, continuous), C(9600 7E1, continuous) come out as C,
    // A, B.
    QList<Step> out;
    QList<bool> taken(steps.size(), false);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (taken[i])
            continue;
        for (bool continuous : {true, false})
            for (qsizetype j = i; j < steps.size(); ++j)
                if (!taken[j] && steps[j].sameSetting(steps[i]) &&
                    steps[j].protocol->continuous() == continuous) {
                    out << steps[j];
                    taken[j] = true;
                }
    }
    return out;
}

QList<Step> plan(const QList<Port>& ports, const ScaleSearchOptions& options)
{
    // A continuous protocol is listened to for listenMs; a protocol that is asked waits answerMs
    // for the reply.
    const auto window = [&](const ScaleProtocol& p) {
        return p.continuous() ? options.listenMs : options.answerMs;
    };
    // Every port's usual steps come before any port's other steps, so a factory-set scale on the
    // last port is reached before the first port is searched exhaustively.
    QList<Step> usual, rest;
    for (int i = 0; i < ports.size(); ++i) {
        QList<Step> first, others;
        for (const ScaleProtocol& p : ScaleProtocols())
            first << Step{i, p.speed, p.framing, &p, window(p)};
        for (int speed : options.speeds)
            // 8N1 first: a 7E1 receiver that does not check parity reads an 8N1 scale's text as
            // well, and would save the wrong framing.
            for (Framing framing : {Framing::EightN1, Framing::SevenE1})
                for (const ScaleProtocol& p : ScaleProtocols())
                    if (speed != p.speed || framing != p.framing)
                        others << Step{i, speed, framing, &p, window(p)};
        usual << grouped(first);
        rest << grouped(others);
    }
    return usual + rest;
}

} // namespace

// Only the display's port comes from the settings; ports, speeds and windows keep the
// ScaleSearchOptions defaults.
ScaleSearchOptions SearchOptionsFor(const ayarmodul::DeviceSettings& settings)
{
    ScaleSearchOptions options;
    options.displayPort = StoredPortNumber(settings.port);
    return options;
}

PrinterPorts SerialPrinterPorts(Printing& printing)
{
    PrinterPorts out;
    const PrinterList queues = printing.installedPrinters();
    // Without a queue list, devices stays empty and problem says why.
    if (!queues.ok) {
        out.problem = queues.reason;
        return out;
    }
    for (const QString& queue : queues.names) {
        const QueueState state = printing.queueState(queue);
        // A queue whose state cannot be read sets problem, and a later failing queue overwrites
        // it, but the remaining queues are still examined.
        if (!state.ok) {
            out.problem = queue + QStringLiteral(": ") + state.reason;
            continue;
        }
        const PrinterLink link = LinkOf(state.deviceUri);
        if (link.kind != PrinterLink::Kind::Serial || link.device.isEmpty())
            continue;
        // A link such as /dev/serial/by-id/... names the same port as its target.
        const QFileInfo info(link.device);
        const QString device = info.exists() ? info.canonicalFilePath() : link.device;
        // The value becomes the reason a skipped port shows.
        out.devices.insert(device, QStringLiteral("%1 fiş yazıcısının portu (CUPS)").arg(queue));
    }
    return out;
}

ScaleSearchResult SearchScales(SerialPorts& ports, const ScaleSearchOptions& options,
                               const std::atomic<bool>& stop,
                               const std::function<void(const ScaleSearchProgress&)>& progress)
{
    QElapsedTimer clock;
    clock.start();
    ScaleSearchResult result;

    // An empty list probes COM1 to COM36 and keeps the numbers that map to a device.
    QList<int> numbers = options.ports;
    if (numbers.isEmpty())
        for (int n = 1; n <= 36; ++n)
            if (!ComPortDevice(n).isEmpty())
                numbers << n;
    // The display's device is resolved too, so another COM number that names the same device is
    // also skipped as the display.
    const QString displayDevice = options.displayPort ? ComPortDevice(*options.displayPort) : QString();
    QList<Port> list;
    QHash<QString, int> seen; // device -> the COM number that has it
    // The checks run in a fixed order, so each number ends up in skipped or in list exactly once.
    // The first COM number for a device wins, and seen records it so the skip reason can name it.
    for (int n : numbers) {
        const QString device = ComPortDevice(n);
        if (n == options.displayPort || (!device.isEmpty() && device == displayDevice))
            result.skipped << SkippedPort{n, device, QStringLiteral("müşteri ekranının portu (teraziport)")};
        else if (device.isEmpty())
            result.skipped << SkippedPort{n, device, QStringLiteral("aygıt yok")};
        else if (options.avoid.contains(device))
            result.skipped << SkippedPort{n, device, options.avoid.value(device)};
        else if (seen.contains(device))
            result.skipped << SkippedPort{n, device,
                                          QStringLiteral("COM%1 ile aynı aygıt").arg(seen[device])};
        else {
            seen.insert(device, n);
            list << Port{n, device};
        }
    }

    const QList<Step> steps = plan(list, options);
    // Limit example with 300 ms windows: three steps at two settings give 300+30, then 300, then
    // 300+30, plus the 1000 margin, for 1960 ms.
    qint64 limit = marginMs;
    for (qsizetype i = 0; i < steps.size(); ++i)
        limit += steps[i].windowMs + (i == 0 || !steps[i].sameSetting(steps[i - 1]) ? openAllowanceMs : 0);
    result.limitMs = limit;

    ScaleSearchProgress state;
    state.total = int(steps.size());
    state.limitMs = limit;
    // The shared state keeps total and limitMs, so each call fills in only the moving fields.
    const auto report = [&](int done, const QString& step) {
        if (!progress)
            return;
        state.done = done;
        state.elapsedMs = clock.elapsed();
        state.step = step;
        progress(state);
    };
    // Reported before the first step, so the caller learns total and limit at once.
    report(0, QString());

    const std::unique_ptr<SerialLine> line = ports.MakeLine();
    // Points into steps, which outlives the loop; null means the line is closed.
    const Step* opened = nullptr; // the setting the line is open at
    QSet<QString> streaming;      // port settings where bytes came that nobody asked for
    const auto settingKey = [](const Step& s) {
        return QStringLiteral("%1 %2 %3").arg(s.port).arg(s.speed).arg(int(s.framing));
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        Port& port = list[step.port];
        // Stop and the limit are checked before every step; a break leaves the remaining steps
        // unrun and unreported.
        if (stop.load()) {
            result.stopped = true;
            break;
        }
        const qint64 left = limit - clock.elapsed();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        ScaleSite site{port.com, port.device, step.speed, step.framing, step.protocol};
        const QString name =
            site.port() + QLatin1Char(' ') + site.line() + QLatin1Char(' ') + site.protocolWord();
        // A skipped step still counts as done. An asked protocol is skipped where a continuous one
        // already heard unreadable bytes; grouped() puts listening first within a setting so this
        // check has its answer.
        if (port.finished || (!step.protocol->continuous() && streaming.contains(settingKey(step)))) {
            report(int(i + 1), name);
            continue;
        }
        if (!opened || !opened->sameSetting(step)) {
            line->close();
            opened = nullptr;
            const SerialResult r = line->open(port.device, site.settings(), site.port());
            // A port that will not open is finished, so it is named in skipped once and none of
            // its later steps try again.
            if (!r) {
                port.finished = true;
                result.skipped << SkippedPort{port.com, port.device, r.reason};
                report(int(i + 1), name);
                continue;
            }
            opened = &step;
            port.opened = true;
        }
        // The window is cut to the time left, so the last step cannot overrun the announced limit.
        // settleMs and repeatMs are 0, so one window is all a step spends.
        const int window = int(std::min<qint64>(step.windowMs, left));
        const ScaleTiming timing{window, window, 0, 0};
        const ScaleReading reading = ReadScale(*line, *step.protocol, timing, &stop);
        switch (reading.outcome) {
        case ScaleReading::Outcome::Stopped:
            result.stopped = true;
            break;
        // The line is closed and forgotten, so a later step reopens rather than reading a failed
        // line.
        case ScaleReading::Outcome::LineFailed:
            port.finished = true;
            result.skipped << SkippedPort{port.com, port.device, reading.why};
            line->close();
            opened = nullptr;
            break;
        // A weight in motion still proves the setting, so Unsettled counts as found, with the last
        // frame it saw.
        case ScaleReading::Outcome::Frame:
        case ScaleReading::Outcome::Unsettled:
            result.found << FoundScale{site, *reading.frame};
            port.finished = true;
            break;
        // Only a listening step marks the setting as streaming; an unreadable answer to a request
        // leaves other protocols at that setting to be tried.
        case ScaleReading::Outcome::Unreadable:
            if (step.protocol->continuous())
                streaming.insert(settingKey(step));
            break;
        case ScaleReading::Outcome::Silent:
            break;
        }
        // A stop seen inside ReadScale ends the search without reporting this step.
        if (result.stopped)
            break;
        report(int(i + 1), name);
    }
    line->close();
    // Counts ports that opened at least once, including ones that later failed.
    result.searchedPorts =
        int(std::count_if(list.begin(), list.end(), [](const Port& p) { return p.opened; }));
    result.elapsedMs = clock.elapsed();
    return result;
}

} // namespace devices
