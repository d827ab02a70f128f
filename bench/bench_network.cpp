// The network test on 127.0.0.1: the console's click (through the interpreter, the ping adapter
// and ReadOutput1) against `ping -c 2 127.0.0.1`, wall time.
#include "abrun.h"
#include "base/programfolder.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "settings/ayarmodul.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QTemporaryDir>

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
    return bench::compare("Network test (127.0.0.1)", "ms", console, reference, {0, 5, 0}, 5) ? 0 : 1;
}
