// The printer test on a raw queue of a private CUPS server: the console's click (its measured
// span and the little around it) against `lp -d QUEUE` of the same receipt, wall time; and the
// click until the console knows the receipt printed against `lp` and polling `lpstat` until
// the job has left the queue.
#include "abrun.h"
#include "base/programfolder.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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
    bool met = bench::compare("Printer test (raw queue)", "ms", console, reference, {1.0, 0, 0}, 9);

    // As an installer would in a shell: lp, then lpstat until the queue has no job left.
    const auto queueEmpty = [] {
        FILE* p = ::popen("lpstat -o bench", "r");
        if (!p)
            return true;
        char buf[256];
        const bool empty = std::fread(buf, 1, sizeof buf, p) == 0;
        ::pclose(p);
        return empty;
    };
    bool printed = false;
    QObject::connect(&window, &anamenu::PrintFollowed, [&](const QString&, bool ok) {
        printed = true;
        if (!ok)
            std::fprintf(stderr, "the console did not see the job complete\n");
    });
    const auto consoleToCompleted = [&] {
        printed = false;
        QDeadlineTimer deadline(20000);
        const double ms = bench::millisecondsOf([&] {
            window.yazici[0]->click();
            while (!printed && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        if (!toolkit.messages.isEmpty())
            std::fprintf(stderr, "printer test failed: %s\n", qPrintable(toolkit.messages.takeFirst()));
        delivered();
        return ms;
    };
    const auto referenceToCompleted = [&] {
        const double ms = bench::millisecondsOf([&] {
            bench::millisecondsOfCommand({"lp", "-d", "bench", receipt.toStdString()});
            QDeadlineTimer deadline(20000);
            // The printer (the listener) lives on this thread's event loop.
            while (!queueEmpty() && !deadline.hasExpired())
                QCoreApplication::processEvents();
        });
        delivered();
        return ms;
    };
    met &= bench::compare("Printer test to job completed (raw queue)", "ms", consoleToCompleted,
                          referenceToCompleted, {1.0, 0, 0}, 9);
    return met ? 0 : 1;
}
