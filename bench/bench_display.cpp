// The two-line customer display test on a pty pair: from the click until the far end has read
// the last of its 40 bytes, against one write of the same 40 bytes to the pty, read the same way.
#include "abrun.h"
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "platform/mscomm.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"
#include "support/ptypair.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PtyPair pair;
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    if (!pair.error().isEmpty() || !pair.linkAs(dir.path(), 1)) {
        std::fprintf(stderr, "no pty pair: %s\n", qPrintable(pair.error()));
        return 2;
    }
    (void)ayarmodul::WriteIni("ayar", "teraziport", "1", ayarmodul::SettingsPath());
    (void)ayarmodul::WriteIni("ayar", "terazihiz", "9600", ayarmodul::SettingsPath());

    RecordingToolkit toolkit;
    MSCommPorts serial;
    Platform platform{.toolkit = &toolkit, .serial = &serial};
    anamenu window(platform);
    window.show();
    QCoreApplication::processEvents();

    QByteArray line;
    const auto console = [&] {
        const double ms = bench::millisecondsOf([&] {
            window.musteriekrani1->click();
            line = pair.read(40, 5000, 0);
        });
        if (line.size() != 40 || !toolkit.messages.isEmpty())
            std::fprintf(stderr, "display test failed: %d bytes, %s\n", int(line.size()),
                         qPrintable(toolkit.messages.join('|')));
        return ms;
    };
    const QByteArray device = QFile::encodeName(pair.programDevice());
    const auto reference = [&] {
        // Opened outside the timing: the reference is the write alone.
        const int fd = ::open(device.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        const double ms = bench::millisecondsOf([&] {
            if (::write(fd, line.constData(), size_t(line.size())) != line.size() ||
                pair.read(40, 5000, 0).size() != 40)
                std::fprintf(stderr, "the reference write failed\n");
        });
        ::close(fd);
        return ms;
    };
    // The port lock lives in /run/lock: the row's name says which file system holds it.
    const std::string name =
        std::string("Customer display (40 bytes, lock on ") + (argc > 1 ? argv[1] : "disk") + ")";
    return bench::compare(name.c_str(), "ms", console, reference, {0, 2, 0}, 9) ? 0 : 1;
}
