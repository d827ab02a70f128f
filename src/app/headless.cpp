#include "app/headless.h"

#include "base/programfolder.h"
#include "check/checkoptions.h"
#include "check/checkrun.h"
#include "check/comportlist.h"
#include "check/report.h"
#include "console/anamenu.h"
#include "display/displaysession.h"
#include "platform/cupsprinting.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "platform/qtscreens.h"
#include "settings/ayarmodul.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <cstdio>
#include <memory>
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

int refuse(const QString& why)
{
    write(stderr, QStringLiteral("vorkasta: ") + why + QLatin1Char('\n'));
    return check::Unknown;
}

// Whether a window system answers: Qt ends the process when its platform cannot start, so the
// X server is asked first, through libxcb as Qt would.
bool windowSystemAnswers(QString* why)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true; // chosen by hand (offscreen, wayland, ...): Qt is told what to use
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

quint16 statusPort()
{
    // Tests point the status requests at a responder of their own.
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VORKASTA_ESCPOS_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(9100);
}

QString settingsProblem()
{
    const QString path = ayarmodul::SettingsPath();
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("ayar dosyası yok: ") + path;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("ayar dosyası okunamıyor: ") + path + QStringLiteral(" (") +
               file.errorString() + QLatin1Char(')');
    return {};
}

} // namespace

bool WantsHeadless(int argc, char* argv[])
{
    return check::WantsHeadless(argumentsOf(argc, argv));
}

int RunHeadless(int argc, char* argv[])
{
    const check::Options options = check::ParseOptions(argumentsOf(argc, argv));
    if (!options.error.isEmpty())
        return refuse(options.error);
    const QString version = QStringLiteral(VORKASTA_VERSION);
    if (options.mode == check::Mode::Help) {
        write(stdout, check::UsageText());
        return check::Ok;
    }
    if (options.mode == check::Mode::Version) {
        write(stdout, QStringLiteral("vorkasta ") + version + QLatin1Char('\n'));
        return check::Ok;
    }

    // Without monitors to count no window system is needed, and none is asked for.
    QString whyNoScreens;
    const bool monitors = options.mode == check::Mode::Check && options.areas.contains(check::Area::Monitors);
    std::unique_ptr<QCoreApplication> app;
    if (monitors && windowSystemAnswers(&whyNoScreens))
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    if (options.mode == check::Mode::Ports) {
        const QList<check::ComPortEntry> ports = check::ListComPorts();
        write(stdout, options.json ? check::FormatPortJson(
                                         ports, QSysInfo::machineHostName(),
                                         check::IsoTimeWithOffset(QDateTime::currentDateTime()), version)
                                   : check::FormatPortTable(ports));
        return check::Ok;
    }

    if (const QString problem = settingsProblem(); !problem.isEmpty())
        return refuse(problem);
    const check::DeviceSettings settings = check::DeviceSettings::Read();
    if (options.mode == check::Mode::Drawer) {
        const QString queue = settings.printer[options.drawerSlot - 1];
        if (queue.isEmpty() || queue == QLatin1String("YOK"))
            return refuse(QStringLiteral("%1. yuvada yazıcı yok (MUTFAK%1)").arg(options.drawerSlot));
    }

    // The ping adapter beside the executable comes before the system's ping, as for the window.
    PrependToPath(AdapterFolder());

    CupsPrinting printing;
    PosixProcesses processes;
    MSCommPorts serial;
    std::unique_ptr<QtScreens> screens;
    if (qobject_cast<QGuiApplication*>(app.get()))
        screens = std::make_unique<QtScreens>();
    check::Plan plan{
        .areas = options.areas,
        .print = options.print,
        .timeoutMs = options.timeoutSeconds * 1000,
        .statusPort = statusPort(),
        .receipt = anamenu::SampleReceipt(),
        // The two-line test with the window's first texts.
        .displayLines = {DisplayLine(anamenu::SampleDisplayLine1(), DisplayPattern::TwoLine, 20),
                         DisplayLine(anamenu::SampleDisplayLine2(), DisplayPattern::TwoLine, 20)}};
    auto run = std::make_unique<check::CheckRun>(
        check::Services{&printing, &processes, &serial, screens.get(), whyNoScreens}, plan);

    check::Report report{.host = QSysInfo::machineHostName(),
                         .time = QDateTime::currentDateTime(),
                         .version = version,
                         .devices = {}};
    if (options.mode == check::Mode::Drawer)
        report.devices << run->openDrawer(options.drawerSlot, settings.printer[options.drawerSlot - 1]);
    else
        report.devices = run->run(settings);

    const int status = report.status();
    write(stdout, options.json ? check::FormatJson(report) : check::FormatTable(report));
    if (!options.prometheusFile.isEmpty()) {
        if (const auto failed = check::WriteFileAtomically(options.prometheusFile,
                                                           check::FormatPrometheus(report).toUtf8())) {
            // The check itself ran and its status stands; whoever reads the file sees its age.
            write(stderr,
                  QStringLiteral("vorkasta: Prometheus dosyası yazılamadı: ") + *failed + QLatin1Char('\n'));
        }
    }
    // A print server call cut short by the time limit may block for long: the results are out,
    // so the process ends without waiting for it.
    if (!run->workersIdle())
        ::_exit(status);
    return status;
}
