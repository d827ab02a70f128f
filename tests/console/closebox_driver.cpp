// The console's window closed by its close box while a printer test waits for a print server
// that does not answer: prints the CPU time the process used during that wait and the wait's
// wall time, in milliseconds ("cpu 12 wall 5990").
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

qint64 cpuMs()
{
    rusage u = {};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000LL +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    if (!ayarmodul::WriteIni("ayar", "MUTFAK1", "Kasa", ayarmodul::SettingsPath()))
        return 2;
    RecordingToolkit toolkit;
    CupsPrinting printing(std::chrono::seconds(4)); // the wait: 6 s at most
    Platform platform{.toolkit = &toolkit, .printing = &printing};
    anamenu window(platform);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        // The close box, once the test is waiting: the last window closes and the application quits.
        QTimer::singleShot(300, &window, [&] { window.close(); });
        const qint64 cpu = cpuMs();
        QElapsedTimer wall;
        wall.start();
        window.yazici[0]->click();
        std::printf("cpu %lld wall %lld\n", static_cast<long long>(cpuMs() - cpu),
                    static_cast<long long>(wall.elapsed()));
        std::fflush(stdout);
    });
    return app.exec();
}
