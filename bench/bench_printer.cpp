// The printer test on a raw queue of a private CUPS server: the console's click (its measured
// span and the little around it) against `lp -d QUEUE` of the same receipt, wall time; and the
// click until the console knows the receipt printed (the printer asked for its paper) against
// `lp` and polling `lpstat` until the job has left the queue. Then asking a printer for its own
// state over loopback TCP against the bare round trip of the four DLE EOT requests.
#include "abrun.h"
#include "base/programfolder.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "devices/printerask.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/fakeescpos.h"
#include "support/recordingtoolkit.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What any program pays to ask: connect, DLE EOT 1 to 4 each with its answer, close.
void bareRoundTrip(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        std::fprintf(stderr, "no connection to the printer\n");
    for (char n = 1; n <= 4; ++n) {
        const char request[] = {0x10, 0x04, n};
        char answer = 0;
        if (::write(fd, request, 3) != 3 || ::read(fd, &answer, 1) != 1)
            std::fprintf(stderr, "no answer to DLE EOT %d\n", n);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CupsServer server;
    // A receipt printer with paper: it answers when asked after each receipt.
    FakeEscPos listener;
    const quint16 printerPort = listener.listen();
    if (!server.error().isEmpty() || !server.addRawQueue(QStringLiteral("bench"), printerPort)) {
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

    // The printer on a thread of its own, so that the bare client may block on it.
    QThread printerThread;
    auto* printer = new FakeEscPos;
    printer->moveToThread(&printerThread);
    printerThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        printer, [&] { port = printer->listen(); }, Qt::BlockingQueuedConnection);
    QueueState queue;
    queue.ok = queue.found = queue.accepting = queue.raw = true;
    queue.state = 3;
    queue.deviceUri = QStringLiteral("socket://127.0.0.1:%1").arg(port);
    constexpr int asks = 20; // a sample is this many asks, one after the other
    const auto ownWord = [&] {
        return bench::millisecondsOf([&] {
            for (int i = 0; i < asks; ++i) {
                devices::PrinterAsk ask(queue, {});
                while (!ask.done())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!ask.word().answered())
                    std::fprintf(stderr, "the printer did not answer: %s\n", qPrintable(ask.word().why));
            }
        });
    };
    const auto bare = [&] {
        return bench::millisecondsOf([&] {
            for (int i = 0; i < asks; ++i)
                bareRoundTrip(port);
        });
    };
    met &= bench::compare("Printer's own word over TCP, 20 asks", "ms", ownWord, bare, {1.5, 0, 0}, 31, 3);
    QMetaObject::invokeMethod(
        printer, [printer] { delete printer; }, Qt::BlockingQueuedConnection);
    printerThread.quit();
    printerThread.wait();
    return met ? 0 : 1;
}
