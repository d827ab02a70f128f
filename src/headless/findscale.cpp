/*
 * Runs the --find-scale mode. It reads the device settings and runs the serial port search on a
 * worker thread, while this thread's event loop waits for it and stop signals are watched. It then
 * reports the result and, with --save, writes the first scale found to the settings. Progress and
 * messages go to standard error through say and ProgressLine. Results go to standard output,
 * either one line per scale or a single JSON document. The exit code is 0 found, 2 none, 3 when
 * the settings cannot be read or saved, and 128 plus the signal number when a signal stopped the
 * search.
 */
#include "headless/findscale.h"

#include "base/plaintext.h"
#include "devices/words.h"
#include "headless/signalwatch.h"
#include "headless/terminal.h"
#include "report/formats.h"
#include "settings/ayarmodul.h"
#include "settings/scalesettings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace headless {

namespace {

void say(const QString& line)
{
    Write(stderr, QStringLiteral("vorkasta: ") + line + QLatin1Char('\n'));
}

// Rounds up to whole seconds: 1 ms gives "1", 1000 gives "1", 1001 gives "2", and 0 gives "0".
QString seconds(qint64 ms)
{
    return QString::number((ms + 999) / 1000);
}

// Progress for a person: on a terminal one line that keeps changing, at most ten times a second;
// elsewhere (a log) only the first line and the end.
class ProgressLine
{
public:
    ProgressLine() : m_terminal(::isatty(STDERR_FILENO) == 1) { m_clock.start(); }

    // This is called on the worker thread during the search. end() runs only after the worker has
    // been waited for, so the two never overlap. The first call only announces the search. On a
    // terminal, later calls redraw at most every 100 ms, and the last step (done equal to total)
    // is always drawn. m_shownAt starting at -1000 lets the first step after the announcement draw
    // at once.
    void operator()(const devices::ScaleSearchProgress& p)
    {
        if (!m_announced) {
            m_announced = true;
            say(words::ScaleSearchStarted(p.total, seconds(p.limitMs)));
            return;
        }
        if (!m_terminal || (m_clock.elapsed() - m_shownAt < 100 && p.done < p.total))
            return;
        m_shownAt = m_clock.elapsed();
        m_open = true;
        // "\r\033[K" returns to the start of the line and clears it, so each update overwrites the
        // last. No newline is written, which is why end() must clear the line.
        Write(stderr, QStringLiteral("\r\033[K") +
                          words::ScaleSearchProgress(p.done, p.total, p.elapsedMs / 1000, seconds(p.limitMs),
                                                     plaintext::Plain(p.step)));
    }
    // Clears a progress line left open, so that the next say() starts on a clean line instead of
    // after the progress text.
    void end()
    {
        if (m_open)
            Write(stderr, QStringLiteral("\r\033[K"));
        m_open = false;
    }

private:
    bool m_terminal;
    bool m_announced = false;
    bool m_open = false;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1000;
};

// A weight is given only for a stable frame. Any other status gives no weight, and the JSON then
// leaves the field out.
std::optional<double> weightOf(const devices::FoundScale& f)
{
    return f.frame.status == devices::ScaleFrame::Status::Stable ? f.frame.kilograms() : std::nullopt;
}

} // namespace

// Writes one space-separated line per scale: port, speed, framing, protocol, device. With nothing
// found the text is empty.
QString FormatFoundScales(const devices::ScaleSearchResult& result)
{
    QString out;
    for (const devices::FoundScale& f : result.found)
        out += QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(f.site.port())
                   .arg(f.site.speed)
                   .arg(devices::FramingName(f.site.framing), f.site.protocolWord(),
                        plaintext::Plain(f.site.device));
    return out;
}

// saved is empty when --save was not given, and then the document has no "saved" key at all.
QString FormatFoundScalesJson(const devices::ScaleSearchResult& result, const QString& host,
                              const QString& time, const QString& version, const std::optional<bool>& saved)
{
    QJsonArray found;
    for (const devices::FoundScale& f : result.found) {
        QJsonObject o{{QStringLiteral("com"), f.site.com},
                      {QStringLiteral("device"), plaintext::Plain(f.site.device)},
                      {QStringLiteral("speed"), f.site.speed},
                      {QStringLiteral("framing"), devices::FramingName(f.site.framing)},
                      {QStringLiteral("protocol"), f.site.protocolWord()}};
        if (const auto kg = weightOf(f))
            o.insert(QStringLiteral("weight"), *kg);
        found.append(o);
    }
    QJsonArray skipped;
    for (const devices::SkippedPort& s : result.skipped)
        skipped.append(QJsonObject{{QStringLiteral("com"), s.com},
                                   {QStringLiteral("device"), plaintext::Plain(s.device)},
                                   {QStringLiteral("reason"), plaintext::Plain(s.why)}});
    QJsonObject doc{{QStringLiteral("host"), host},
                    {QStringLiteral("time"), time},
                    {QStringLiteral("version"), version},
                    {QStringLiteral("found"), found},
                    {QStringLiteral("skipped"), skipped},
                    {QStringLiteral("stopped"), result.stopped},
                    {QStringLiteral("timedOut"), result.timedOut}};
    if (saved)
        doc.insert(QStringLiteral("saved"), *saved);
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

Ending FindScale(const Options& options, const Setup& setup)
{
    // Settings that cannot be read end the run before any port is touched.
    const ayarmodul::DeviceSettings settings = ayarmodul::DeviceSettings::Read();
    if (!settings.problem.isEmpty()) {
        say(settings.problem);
        return {3};
    }
    devices::ScaleSearchOptions search = devices::SearchOptionsFor(settings);
    // A positive scaleWindowMs replaces both the listen and the answer window. Zero or less keeps
    // the windows the settings give.
    if (setup.scaleWindowMs > 0)
        search.listenMs = search.answerMs = setup.scaleWindowMs;

    std::atomic<bool> stop{false};
    devices::ScaleSearchResult result;
    ProgressLine progress;
    Printing* printing = setup.platform.printing;
    SerialPorts* serial = setup.platform.serial;
    // The search blocks on the lines: a worker does it while this thread's loop takes the signals.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Ports the print server prints on are never written to: asked when the search starts.
        if (printing) {
            const devices::PrinterPorts printers = devices::SerialPrinterPorts(*printing);
            if (!printers.problem.isEmpty())
                say(words::ScaleSearchPrinterPortsUnknown(plaintext::Plain(printers.problem)));
            search.avoid = printers.devices;
        }
        result = devices::SearchScales(*serial, search, stop,
                                       [&](const devices::ScaleSearchProgress& p) { progress(p); });
    }));
    QEventLoop loop;
    // The connection is made before start, and quit is queued into this thread. A search that ends
    // before exec begins therefore still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // A signal only sets stop. The search is expected to notice it and come back early, with
    // result.stopped set.
    SignalWatch stopSignals([&stop](int) { stop = true; });
    worker->start();
    loop.exec();
    // finished has already arrived, and wait() makes sure the thread has fully returned before its
    // captures are read or the thread object is destroyed.
    worker->wait();
    progress.end();

    for (const devices::SkippedPort& s : result.skipped)
        say(words::ScaleSearchSkipped(s.com, plaintext::Plain(s.device), plaintext::Plain(s.why)));

    std::optional<bool> saved;
    QString saveProblem, saveDetail;
    // A search the user stopped saves nothing: the scale they wanted may not have been reached.
    if (options.save && !result.found.isEmpty() && !result.stopped) {
        const devices::ScaleSite& site = result.found.first().site;
        const Result r =
            scalesettings::Save(site.com, site.speed, site.protocolWord(), ayarmodul::SettingsPath());
        // saveProblem and saveDetail are filled whatever r is, but they are shown only when saving
        // failed.
        saved = bool(r);
        saveProblem = words::SettingsNotSaved(r);
        saveDetail = r.detail;
    } else if (options.save)
        saved = false;

    if (options.json)
        Write(stdout, FormatFoundScalesJson(result, QSysInfo::machineHostName(),
                                            report::IsoTimeWithOffset(QDateTime::currentDateTime()),
                                            setup.version, saved));
    else
        Write(stdout, FormatFoundScales(result));

    // The signal check comes first, so a stopped search exits with 128 plus the signal even when
    // nothing was found. The results were already written above.
    if (stopSignals.signal() != 0) {
        say(words::ScaleSearchStopped(result.found.size(), options.save));
        return {128 + stopSignals.signal()};
    }
    const QString ended =
        words::ScaleSearchEnded(result.searchedPorts, seconds(result.elapsedMs), result.timedOut);
    if (result.found.isEmpty()) {
        say(words::ScaleSearchNone(ended));
        return {2};
    }
    say(words::ScaleSearchFound(result.found.size(), ended));
    // A scale was found but could not be saved, so the run ends with 3, not 0.
    if (saved && !*saved) {
        say(words::ScaleSearchNotSaved(plaintext::Plain(saveProblem)));
        if (!saveDetail.isEmpty())
            say(QStringLiteral("(") + plaintext::Plain(saveDetail) + QLatin1Char(')'));
        return {3};
    }
    if (saved)
        say(words::ScaleSearchSaved(result.found.first().site.description()));
    return {0};
}

} // namespace headless
