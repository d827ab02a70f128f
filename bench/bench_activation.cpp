// The forty settings reads of one activation of the main window, on a file with all 22 keys,
// against forty plain open-read-close cycles of the same file.
#include "abrun.h"
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "platform/gui/qttoolkit.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"

#include <QApplication>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    const QString file = ayarmodul::SettingsPath();
    // Each of the ten turns writes two keys, and two more follow, giving the 22 keys the row's
    // name counts.
    for (int n = 1; n <= 10; ++n) {
        (void)ayarmodul::WriteIni("ayar", QStringLiteral("MUTFAK%1").arg(n),
                                  QStringLiteral("EPSON TM-T20 %1").arg(n), file);
        (void)ayarmodul::WriteIni("ayar", QStringLiteral("MUTFAKip%1").arg(n),
                                  QStringLiteral("192.168.1.%1").arg(100 + n), file);
    }
    (void)ayarmodul::WriteIni("ayar", "teraziport", "3", file);
    (void)ayarmodul::WriteIni("ayar", "terazihiz", "9600", file);

    QtToolkit toolkit;
    Platform platform;
    platform.toolkit = &toolkit;
    anamenu window(platform);
    const QByteArray path = file.toLocal8Bit();

    constexpr int batch = 200; // activations per sample, for a steady clock reading
    const auto console = [&] {
        return bench::millisecondsOf([&] {
                   for (int i = 0; i < batch; ++i)
                       window.Form_Activate();
               }) /
               batch;
    };
    const auto reference = [&] {
        return bench::millisecondsOf([&] {
                   char buf[4096];
                   // Forty cycles per activation, divided by the same batch below, so each sample
                   // is the cost of forty plain reads, the same scale as one activation.
                   for (int i = 0; i < batch * 40; ++i) {
                       const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                       // Reads to the end in 4 KB pieces so that each cycle pays for the whole
                       // file, as a settings read would.
                       while (::read(fd, buf, sizeof buf) > 0) {
                       }
                       ::close(fd);
                   }
               }) /
               batch;
    };
    // Goal {3.0, 0, 1.0}: the activation's median may be at most three times the reference and at
    // most 1 ms. The exit code is 1 when either limit is exceeded.
    return bench::compare("Activation (40 reads, 22 keys)", "ms", console, reference, {3.0, 0, 1.0}) ? 0 : 1;
}
