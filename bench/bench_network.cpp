// The network test on 127.0.0.1: the console's click (through the interpreter, the ping adapter
// and ReadOutput1) against `ping -c 2 127.0.0.1`, wall time.
//
// ping's one-second wait ends on the kernel's timer wheel, whose buckets at that range are 8 ticks
// long (32 ms at 250 Hz). Samples run back to back start in step with it, so the start-up of either
// side mostly vanishes into that bucket and the goal row sees about twice the difference in the
// time after ping's last reply. For information, a second row starts each sample at a random point
// of the wheel and leaves out the time ping itself reports ("time N ms", from its start to its last
// reply): what is left is everything around ping, start and end, on both sides. A third row, also
// for information, runs the same command through the console's process runner without the window,
// in the goal row's turns: the part of the goal row that the interpreter and the adapter make alone.
#include "abrun.h"
#include "base/programfolder.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "devices/pingaddress.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "platform/process.h"
#include "settings/ayarmodul.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <poll.h>
#include <random>
#include <thread>

namespace {

// ping's own time from its start to its last reply, as its summary says it.
double pingOwnMs(const QString& output)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" time (\\d+)ms")).match(output);
    if (!m.hasMatch())
        std::fprintf(stderr, "no ping summary in: %s\n", qPrintable(output));
    return m.captured(1).toDouble();
}

// Sleeps for a random part of two wheel buckets, outside the timed part of a sample.
void startAtRandom()
{
    static std::mt19937 random(1);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 63999)(random)));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qunsetenv("ComSpec");
    PrependToPath(QStringLiteral(PING_ADAPTER_DIR));
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    (void)ayarmodul::WriteIni("ayar", "MUTFAKip1", "127.0.0.1", ayarmodul::SettingsPath());

    RecordingToolkit toolkit;
    PosixProcesses processes;
    Platform platform{.toolkit = &toolkit, .processes = &processes};
    anamenu window(platform);
    window.show();
    QCoreApplication::processEvents();

    const auto console = [&] {
        toolkit.messages.clear();
        const double ms = bench::millisecondsOf([&] { window.ping[0]->click(); });
        if (toolkit.messages != QStringList{QStringLiteral("Bağlantı var")})
            std::fprintf(stderr, "network test failed: %s\n", qPrintable(toolkit.messages.join('|')));
        return ms;
    };
    // The system's ping by its path: the adapter comes first on PATH.
    const auto reference = [] {
        return bench::millisecondsOfCommand({"/usr/bin/ping", "-c", "2", "127.0.0.1"});
    };
    const bool met = bench::compare("Network test (127.0.0.1)", "ms", console, reference, {0, 5, 0}, 5);

    // The window's command with no window: started and read to its end as the window's runner does.
    const auto commandAlone = [&] {
        return bench::millisecondsOf([&] {
            const Processes::Started started = processes.start(PingCommand(QStringLiteral("127.0.0.1")));
            if (!started.command) {
                std::fprintf(stderr, "the command did not start (%d)\n", started.error);
                return;
            }
            QByteArray bytes;
            for (;;) {
                pollfd readable{started.command->descriptor(), POLLIN, 0};
                ::poll(&readable, 1, -1);
                if (started.command->read(bytes, 4096) == RunningCommand::Read::Ended)
                    break;
            }
        });
    };
    bench::compare("Network test (127.0.0.1), interpreter and adapter without the window (information)", "ms",
                   commandAlone, reference, {}, 5);

    std::vector<double> consoleAround, pingAround;
    for (int i = 0; i < 15; ++i) {
        startAtRandom();
        const double ms = console();
        consoleAround.push_back(ms - pingOwnMs(window.gelencevap->toPlainText()));
        startAtRandom();
        std::string out;
        const double ref = bench::millisecondsOfCommand({"/usr/bin/ping", "-c", "2", "127.0.0.1"}, &out);
        pingAround.push_back(ref - pingOwnMs(QString::fromStdString(out)));
    }
    const double c = bench::median(consoleAround), r = bench::median(pingAround);
    std::printf(
        "| Network test (127.0.0.1), time around ping's own at random starts (information) | %.3f ms | "
        "%.3f ms | %.2fx | %+.3f ms | none | - |\n",
        c, r, c / r, c - r);
    return met ? 0 : 1;
}
