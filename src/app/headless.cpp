#include "app/headless.h"

#include "base/programfolder.h"
#include "check/checkrun.h"
#include "devices/samples.h"
#include "devices/words.h"
#include "headless/checkoptions.h"
#include "headless/comportlist.h"
#include "platform/cupsprinting.h"
#include "platform/gui/qtscreens.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "report/formats.h"
#include "report/history.h"
#include "settings/keys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void write(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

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
        const QString why = QStringLiteral("Prometheus dosyası yazılamadı: ") + *failed;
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
        write(stderr, QStringLiteral("vorkasta: ") + report.problem + QLatin1Char('\n'));
    else
        write(stdout, report::FormatTable(report));
    return report::Unknown;
}

bool xServerAnswers(QString* why)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("ekran sunucusu yok (DISPLAY boş)");
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c); // also for a connection in error, which xcb_connect always returns
    if (!answers)
        *why = QStringLiteral("ekran sunucusuna bağlanılamadı (DISPLAY=%1)")
                   .arg(qEnvironmentVariable("DISPLAY"));
    return answers;
}

// Whether a platform plugin of that name is installed where Qt looks for one. Its metadata is
// read without loading it.
bool platformPluginInstalled(const QString& name)
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& p :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << p + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            const QJsonArray keys =
                QPluginLoader(file.absoluteFilePath()).metaData()[u"MetaData"][u"Keys"].toArray();
            if (keys.contains(QJsonValue(name)))
                return true;
        }
    return false;
}

// The compositor's socket, found as libwayland finds it.
bool compositorAnswers(QString* why)
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true; // handed over already connected
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!name.startsWith(QLatin1Char('/')))
        name = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answers = false;
    if (size_t(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        answers = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (!answers)
        *why = QStringLiteral("Wayland sunucusuna bağlanılamadı (WAYLAND_DISPLAY=%1)")
                   .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    return answers;
}

bool waylandAnswers(const QString& plugin, QString* why)
{
    if (!platformPluginInstalled(plugin)) {
        *why = QStringLiteral("Qt'nin Wayland eklentisi yok (qt6-wayland kurulu değil)");
        return false;
    }
    return compositorAnswers(why);
}

// Qt's platform start looks into the runtime folder and warns on standard error (mailed by cron
// every time) when XDG_RUNTIME_DIR is unset or not the user's own 0700 folder, as over SSH, from
// cron or after su. Such a run gets a private one for its own lifetime.
std::unique_ptr<QTemporaryDir> privateRuntimeDirIfNeeded()
{
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!given.isEmpty() && ::stat(given.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700)
        return nullptr;
    // A Wayland socket named relative to the old folder keeps its place.
    if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        !given.isEmpty() && !wayland.isEmpty() && !wayland.startsWith('/'))
        qputenv("WAYLAND_DISPLAY", given + '/' + wayland);
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vorkasta-runtime-XXXXXX"));
    if (!dir->isValid())
        return nullptr; // Qt then falls back to its own folder, with its warning
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    return dir;
}

quint16 statusPort()
{
    // Tests point the status requests at a responder of their own.
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VORKASTA_ESCPOS_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(9100);
}

// SIGTERM and SIGINT reach the event loop through a pipe: the run then cancels its own jobs
// before the program ends, instead of leaving receipts and drawer kicks queued.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char s = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &s, 1);
}

class SignalWatch
{
public:
    explicit SignalWatch(std::function<void(int)> stop)
    {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this, stop] {
            char s = 0;
            if (::read(signalPipe[0], &s, 1) == 1 && m_signal == 0) {
                m_signal = s;
                stop(s);
            }
        });
        struct sigaction a = {};
        a.sa_handler = onSignal;
        sigemptyset(&a.sa_mask);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(s, &a, nullptr);
    }
    int signal() const { return m_signal; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_signal = 0;
};

} // namespace

bool WindowSystemAnswers(QString* why)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("xcb"))
        return xServerAnswers(why);
    if (platform.startsWith("wayland") && !platform.contains(';'))
        return waylandAnswers(QString::fromLocal8Bit(platform.left(platform.indexOf(':'))), why);
    if (!platform.isEmpty())
        return true; // chosen by hand (offscreen, a list, ...): Qt is told what to use
    // Qt tries Wayland first when WAYLAND_DISPLAY is set, and X after it.
    QString whyNotX;
    if (xServerAnswers(&whyNotX))
        return true;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = whyNotX;
        return false;
    }
    if (!waylandAnswers(QStringLiteral("wayland"), why))
        return false;
    // Named: not every Qt version tries Wayland for WAYLAND_DISPLAY alone.
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

bool WantsHeadless(int argc, char* argv[])
{
    return headless::WantsHeadless(argumentsOf(argc, argv));
}

bool WantsSummary(int argc, char* argv[])
{
    // Qt's own window options (one '-') may come with it, as with the console's window.
    QStringList ours;
    for (const QString& a : argumentsOf(argc, argv))
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"))
            ours << a;
    return headless::ParseOptions(ours).mode == headless::Mode::Summary;
}

int RunHeadless(int argc, char* argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    const headless::Options options = headless::ParseOptions(arguments);
    const QString version = QStringLiteral(VORKASTA_VERSION);
    // Options that cannot be used give no file name to trust, but still say whether JSON was meant.
    if (!options.error.isEmpty())
        return refuse(options.error, arguments.contains(QLatin1String("--json")), version);
    if (options.mode == headless::Mode::Help) {
        write(stdout, headless::UsageText());
        return report::Ok;
    }
    if (options.mode == headless::Mode::Version) {
        write(stdout, QStringLiteral("vorkasta ") + version + QLatin1Char('\n'));
        return report::Ok;
    }

    // Without monitors to count no window system is needed, and none is asked for.
    QString whyNoScreens;
    const bool monitors =
        options.mode == headless::Mode::Check && options.areas.contains(check::Area::Monitors);
    std::unique_ptr<QTemporaryDir> runtimeDir; // outlives the application
    std::unique_ptr<QCoreApplication> app;
    if (monitors && WindowSystemAnswers(&whyNoScreens)) {
        runtimeDir = privateRuntimeDirIfNeeded();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);

    if (options.mode == headless::Mode::Ports) {
        const QList<headless::ComPortEntry> ports = headless::ListComPorts();
        write(stdout, options.json ? headless::FormatPortJson(
                                         ports, QSysInfo::machineHostName(),
                                         report::IsoTimeWithOffset(QDateTime::currentDateTime()), version)
                                   : headless::FormatPortTable(ports));
        return report::Ok;
    }

    // One reading for the whole run: a save meanwhile is all in it or not at all.
    const ayarmodul::DeviceSettings settings = ayarmodul::DeviceSettings::Read();
    if (!settings.problem.isEmpty())
        return refuse(settings.problem, options.json, version, options.prometheusFile);
    if (options.mode == headless::Mode::Drawer) {
        const QString queue = settings.printer[options.drawerSlot - 1];
        if (queue.isEmpty() || queue == keys::NoPrinter)
            return refuse(QStringLiteral("%1. yuvada yazıcı yok (%2)")
                              .arg(options.drawerSlot)
                              .arg(keys::Printer(options.drawerSlot)),
                          options.json, version, options.prometheusFile);
    }

    // The ping adapter beside the executable comes before the system's ping, as for the window.
    PrependToPath(AdapterFolder());

    // Each request to the print server ends well within the check's own time.
    const std::chrono::milliseconds timeout(options.timeoutSeconds * 1000LL);
    CupsPrinting printing(std::clamp(timeout - std::chrono::seconds(2), std::chrono::milliseconds(1000),
                                     CupsPrinting::DefaultRequestLimit));
    PosixProcesses processes;
    MSCommPorts serial;
    std::unique_ptr<QtScreens> screens;
    if (qobject_cast<QGuiApplication*>(app.get()))
        screens = std::make_unique<QtScreens>();
    check::Plan plan{.areas = options.areas,
                     .print = options.print,
                     .timeoutMs = options.timeoutSeconds * 1000,
                     .statusPort = statusPort(),
                     .receipt = samples::Receipt(),
                     // The two-line test with the window's first texts.
                     .displayLines = samples::DisplayLines()};
    auto run = std::make_unique<check::CheckRun>(
        check::Services{&printing, &processes, &serial, screens.get(), whyNoScreens}, plan);
    SignalWatch stopSignals([&run](int signal) {
        run->abort(QStringLiteral("durduruldu (%1)").arg(QString::fromLocal8Bit(::strsignal(signal))));
    });

    report::Report report = emptyReport(version);
    if (options.mode == headless::Mode::Drawer) {
        report.devices << run->openDrawer(options.drawerSlot, settings);
    } else {
        report.expectsDevices = options.areas.contains(check::Area::Printers) ||
                                options.areas.contains(check::Area::Network) ||
                                options.areas.contains(check::Area::Display);
        report.devices = run->run(settings);
    }
    // Every job handed over is completed or cancelled before the program ends, or the receipt
    // prints later with nobody there; what the server would not cancel is said.
    const JobsLeft left = printing.endJobs();
    if (stopSignals.signal() != 0) {
        // Stopped from outside: no report, and the last Prometheus file stays as it was rather
        // than reporting a check that did not finish.
        write(stderr, QStringLiteral("vorkasta: durduruldu") +
                          (!left.none()         ? QStringLiteral("; ") + words::JobsLeftBehind(left)
                           : left.cancelled > 0 ? QStringLiteral("; gönderilen işler iptal edildi")
                                                : QString()) +
                          QLatin1Char('\n'));
        run->workersIdle();
        runtimeDir.reset();
        ::_exit(128 + stopSignals.signal());
    }

    // The file first: when it cannot be written, the output's first line says so.
    keepMetrics(options.prometheusFile, report);
    // The history is for people looking back; a check never fails for it.
    if (options.mode == headless::Mode::Check)
        if (const auto failed = history::AppendRun(report))
            write(stderr, QStringLiteral("vorkasta: geçmiş yazılamadı: ") + *failed + QLatin1Char('\n'));
    const int status = report.status();
    write(stdout, options.json ? report::FormatJson(report) : report::FormatTable(report));
    if (options.json && !report.problem.isEmpty())
        write(stderr, QStringLiteral("vorkasta: ") + report.problem + QLatin1Char('\n'));
    if (!left.none())
        write(stderr, QStringLiteral("vorkasta: ") + words::JobsLeftBehind(left) + QLatin1Char('\n'));
    // A print server call cut short by the time limit may block for long: the results are out,
    // so the process ends without waiting for it.
    if (!run->workersIdle()) {
        runtimeDir.reset();
        ::_exit(status);
    }
    return status;
}
