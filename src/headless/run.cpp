#include "headless/run.h"

#include "check/checkrun.h"
#include "devices/samples.h"
#include "devices/words.h"
#include "headless/comportlist.h"
#include "headless/findscale.h"
#include "headless/signalwatch.h"
#include "headless/terminal.h"
#include "platform/cups/cupsprinting.h"
#include "report/formats.h"
#include "report/history.h"
#include "settings/keys.h"

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace headless {

namespace {

report::Report emptyReport(const QString& version)
{
    report::Report report;
    report.host = QSysInfo::machineHostName();
    report.time = QDateTime::currentDateTime();
    report.version = version;
    return report;
}

// Writes the metrics; on failure the report becomes Unknown, with the reason, so a file that
// stops changing is never the only sign.
void keepMetrics(const QString& file, report::Report& report)
{
    if (file.isEmpty())
        return;
    if (const auto failed = report::WriteFileAtomically(file, report::FormatPrometheus(report).toUtf8())) {
        // The system's own words in parentheses, the action after them.
        const QString why = QStringLiteral("Prometheus dosyası yazılamadı (%1). Dosyanın klasörünün var ve "
                                           "yazılabilir olduğuna bakın.")
                                .arg(*failed);
        report.problem = report.problem.isEmpty() ? why : report.problem + QStringLiteral("; ") + why;
    }
}

// The check could not run: one line, the plugin's status line on standard output, or, with
// --json, on standard error so that standard output holds JSON or nothing. A metrics file, when
// asked for, says so too (status 3), for the alert on a till whose check cannot run.
int refuse(const QString& why, bool json, const QString& version, const QString& metricsFile = {})
{
    report::Report report = emptyReport(version);
    report.problem = why;
    keepMetrics(metricsFile, report);
    if (json)
        Write(stderr, QStringLiteral("vorkasta: ") + report.problem + QLatin1Char('\n'));
    else
        Write(stdout, report::FormatTable(report));
    return report::Unknown;
}

void listPorts(const Options& options, const QString& version)
{
    QList<ComPortEntry> ports = ListComPorts();
    // Without a settings file the ports are listed all the same, none named.
    NameSettings(ports, ayarmodul::DeviceSettings::Read());
    const QList<UsbPrinterEntry> printers = ListUsbPrinters();
    Write(stdout, options.json ? FormatPortJson(ports, QSysInfo::machineHostName(),
                                                report::IsoTimeWithOffset(QDateTime::currentDateTime()),
                                                version, printers)
                               : FormatPortTable(ports, printers));
}

// Why the run cannot go on with these settings; empty when it can.
QString cannotRun(const Options& options, const ayarmodul::DeviceSettings& settings)
{
    if (!settings.problem.isEmpty())
        return settings.problem;
    const int slot = options.mode == Mode::Drawer    ? options.drawerSlot
                     : options.mode == Mode::Service ? options.serviceSlot
                                                     : 0;
    if (slot != 0) {
        const QString queue = settings.printer[slot - 1];
        if (queue.isEmpty() || queue == keys::NoPrinter)
            return QStringLiteral("%1. yuvada yazıcı yok (%2)").arg(slot).arg(keys::Printer(slot));
    }
    return {};
}

check::Plan planOf(const Options& options, quint16 statusPort)
{
    return {.areas = options.areas,
            .print = options.print,
            .timeoutMs = options.timeoutSeconds * 1000,
            .statusPort = statusPort,
            .receipt = samples::Receipt(),
            // The two-line test with the window's first texts.
            .displayLines = samples::DisplayLines()};
}

report::Report runChecks(check::CheckRun& run, const Options& options,
                         const ayarmodul::DeviceSettings& settings, const QString& version)
{
    report::Report report = emptyReport(version);
    if (options.mode == Mode::Drawer) {
        report.devices << run.openDrawer(options.drawerSlot, settings);
        return report;
    }
    if (options.mode == Mode::Service) {
        report.devices << run.printService(options.serviceSlot, settings);
        return report;
    }
    report.expectsDevices =
        options.areas.contains(check::Area::Printers) || options.areas.contains(check::Area::Network) ||
        options.areas.contains(check::Area::Display) || options.areas.contains(check::Area::Scale);
    report.devices = run.run(settings);
    return report;
}

// Stopped from outside: no report, and the last Prometheus file stays as it was rather than
// reporting a check that did not finish.
Ending stopped(std::unique_ptr<check::CheckRun> run, int signal, const JobsLeft& left)
{
    Write(stderr, QStringLiteral("vorkasta: durduruldu") +
                      (!left.none()         ? QStringLiteral("; ") + words::JobsLeftBehind(left)
                       : left.cancelled > 0 ? QStringLiteral("; gönderilen işler iptal edildi")
                                            : QString()) +
                      QLatin1Char('\n'));
    run->workersIdle();
    (void)run.release(); // a worker still blocked ends with the process
    return {128 + signal, true};
}

// The metrics, the history and the output; the exit status.
int tell(report::Report& report, const Options& options, const JobsLeft& left)
{
    // The file first: when it cannot be written, the output's first line says so.
    keepMetrics(options.prometheusFile, report);
    // The history is for people looking back; a check never fails for it.
    if (options.mode == Mode::Check)
        if (const auto failed = history::AppendRun(report))
            Write(stderr, QStringLiteral("vorkasta: geçmiş yazılamadı: ") + *failed + QLatin1Char('\n'));
    const int status = report.status();
    Write(stdout, options.json ? report::FormatJson(report) : report::FormatTable(report));
    if (options.json && !report.problem.isEmpty())
        Write(stderr, QStringLiteral("vorkasta: ") + report.problem + QLatin1Char('\n'));
    if (!left.none())
        Write(stderr, QStringLiteral("vorkasta: ") + words::JobsLeftBehind(left) + QLatin1Char('\n'));
    return status;
}

} // namespace

std::optional<int> AnswerAtOnce(const QStringList& arguments, const Options& options, const QString& version)
{
    // Options that cannot be used give no file name to trust, but still say whether JSON was meant.
    if (!options.error.isEmpty())
        return refuse(options.error, arguments.contains(QLatin1String("--json")), version);
    if (options.mode == Mode::Help) {
        Write(stdout, UsageText());
        return report::Ok;
    }
    if (options.mode == Mode::Version) {
        Write(stdout, QStringLiteral("vorkasta ") + version + QLatin1Char('\n'));
        return report::Ok;
    }
    return std::nullopt;
}

bool WantsScreens(const Options& options)
{
    return options.mode == Mode::Check && options.areas.contains(check::Area::Monitors);
}

std::chrono::milliseconds PrintRequestLimit(const Options& options)
{
    const std::chrono::milliseconds timeout(options.timeoutSeconds * 1000LL);
    return std::clamp(timeout - std::chrono::seconds(2), std::chrono::milliseconds(1000),
                      CupsPrinting::DefaultRequestLimit);
}

Ending Run(const Options& options, const Setup& setup)
{
    if (options.mode == Mode::Ports) {
        listPorts(options, setup.version);
        return {report::Ok};
    }
    if (options.mode == Mode::FindScale)
        return FindScale(options, setup);
    // One reading for the whole run: a save meanwhile is all in it or not at all.
    const ayarmodul::DeviceSettings settings = ayarmodul::DeviceSettings::Read();
    if (const QString why = cannotRun(options, settings); !why.isEmpty())
        return {refuse(why, options.json, setup.version, options.prometheusFile)};

    auto run = std::make_unique<check::CheckRun>(setup.platform, planOf(options, setup.statusPort),
                                                 setup.whyNoScreens);
    SignalWatch stopSignals([&run](int signal) {
        run->abort(QStringLiteral("durduruldu (%1)").arg(QString::fromLocal8Bit(::strsignal(signal))));
    });
    report::Report report = runChecks(*run, options, settings, setup.version);
    // Every job handed over is completed or cancelled before the program ends, or the receipt
    // prints later with nobody there; what the server would not cancel is said.
    const JobsLeft left = setup.platform.printing->endJobs();
    if (stopSignals.signal() != 0)
        return stopped(std::move(run), stopSignals.signal(), left);
    const int status = tell(report, options, left);
    // A print server call cut short by the time limit may block for long: the results are out,
    // so the process ends without waiting for it.
    if (!run->workersIdle()) {
        (void)run.release();
        return {status, true};
    }
    return {status};
}

} // namespace headless
