// The printer test on a raw queue of a private CUPS server: the console's click (its measured
// span and the little around it) against `lp -d QUEUE` of the same receipt, wall time.
#include "abrun.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "widgets/wrapbutton.h"
#include "platform/cupsprinting.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"
#include "base/programfolder.h"
#include "support/cupsharness.h"
#include "support/recordingtoolkit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CupsServer server;
    PrinterListener listener;
    if (!server.error().isEmpty() || !server.addRawQueue(QStringLiteral("bench"), listener.port())) {
        std::fprintf(stderr, "no CUPS server: %s\n", qPrintable(server.error()));
        return 2;
    }
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    (void)ayarmodul::WriteIni("ayar", "MUTFAK1", "bench", ayarmodul::SettingsPath());

    RecordingToolkit toolkit;
    CupsPrinting printing;
    Platform platform{.toolkit = &toolkit, .printing = &printing};
    anamenu window(platform);
    window.show();
    QCoreApplication::processEvents();

    const QString receipt = dir.filePath(QStringLiteral("receipt.txt"));
    QFile f(receipt);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write((window.yazmametniText() + QStringLiteral("\r\n")).toUtf8()) < 0)
        return 2;
    f.close();

    // Each job reaches the printer before the next one starts, so neither side waits on a queue.
    qsizetype expected = 0;
    const auto delivered = [&] {
        ++expected;
        QDeadlineTimer deadline(10000);
        while (listener.jobs.size() < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (listener.jobs.size() < expected)
            std::fprintf(stderr, "a job did not arrive\n");
    };
    const auto console = [&] {
        const double ms = bench::millisecondsOf([&] { window.yazici[0]->click(); });
        if (!toolkit.messages.isEmpty())
            std::fprintf(stderr, "printer test failed: %s\n", qPrintable(toolkit.messages.takeFirst()));
        delivered();
        return ms;
    };
    const auto reference = [&] {
        const double ms = bench::millisecondsOfCommand({"lp", "-d", "bench", receipt.toStdString()});
        delivered();
        return ms;
    };
    return bench::compare("Printer test (raw queue)", "ms", console, reference, {1.0, 0, 0}, 9) ? 0 : 1;
}
