// vorkasta --check over a whole till (10 loopback addresses, 3 print queues, the display on a
// pty) against its slowest single check (one address: two echo requests a second apart), wall
// time of the executable. The checks run at once, so the whole till costs about one ping.
#include "abrun.h"
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// A till folder with a copy of the executable, which finds its settings beside itself.
QString makeTill(const QTemporaryDir& dir)
{
    const QString exe = dir.filePath("vorkasta");
    QFile::copy(QStringLiteral(VORKASTA_EXE), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(QFileInfo(QStringLiteral(VORKASTA_EXE)).absolutePath() + "/adapters",
                dir.filePath("adapters"));
    return exe;
}

void set(const QTemporaryDir& dir, const QString& key, const QString& value)
{
    (void)ayarmodul::WriteIni("ayar", key, value, ayarmodul::SettingsPathIn(dir.path()));
}

double run(const QString& exe, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    p.waitForFinished(60000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitCode() > 1) // a warning is expected: nothing answers status requests here
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args.join(' ')), p.readAll().constData());
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    CupsServer cups;
    PrinterListener printer;
    PtyPair display;
    if (!cups.error().isEmpty() || !display.error().isEmpty()) {
        std::fprintf(stderr, "no peers: %s %s\n", qPrintable(cups.error()), qPrintable(display.error()));
        return 1;
    }
    QTemporaryDir whole, single;
    const QString wholeExe = makeTill(whole), singleExe = makeTill(single);
    for (int n = 1; n <= 10; ++n)
        set(whole, QStringLiteral("MUTFAKip%1").arg(n), QStringLiteral("127.0.0.%1").arg(n));
    for (const char* queue : {"mutfak1", "mutfak2", "mutfak3"}) {
        cups.addRawQueue(queue, printer.port());
        set(whole, QStringLiteral("MUTFAK%1").arg(queue[6]), queue);
    }
    set(whole, "teraziport", "1");
    set(whole, "terazihiz", "9600");
    display.linkAs(whole.path(), 1);
    set(single, "MUTFAKip1", "127.0.0.1");
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        qputenv("VORKASTA_ESCPOS_PORT", QByteArray::number(closed.serverPort()));
    }

    const auto console = [&] { return run(wholeExe, {"--check", "--only", "printers,network,display"}); };
    const auto reference = [&] { return run(singleExe, {"--check", "--only", "network"}); };
    return bench::compare("Headless check (10 addresses, 3 queues, display)", "ms", console, reference,
                          {1.2, 0, 0}, 5)
               ? 0
               : 1;
}
