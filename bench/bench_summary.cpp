// Opening "Donanım Durumu" until its last row settled against `vorkasta --check` on the same till
// (10 loopback addresses, 3 print queues, the display on a pty, the monitors): wall time of each
// program. Both check the same devices at once; the window adds its start and its table.
#include "abrun.h"
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// A till folder with a copy of the program, which finds its settings beside itself.
QString copyInto(const QTemporaryDir& dir, const QString& program)
{
    const QString exe = dir.filePath(QFileInfo(program).fileName());
    QFile::copy(program, exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(QFileInfo(QStringLiteral(VORKASTA_EXE)).absolutePath() + "/adapters",
                dir.filePath("adapters"));
    return exe;
}

double run(const QString& exe, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    p.waitForFinished(60000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 2)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(exe), p.readAll().constData());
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
    QTemporaryDir till, state;
    const QString check = copyInto(till, QStringLiteral(VORKASTA_EXE));
    const QString window = copyInto(till, QStringLiteral(SUMMARY_PROBE));
    const QString settings = ayarmodul::SettingsPathIn(till.path());
    for (int n = 1; n <= 10; ++n)
        (void)ayarmodul::WriteIni("ayar", QStringLiteral("MUTFAKip%1").arg(n),
                                  QStringLiteral("127.0.0.%1").arg(n), settings);
    for (const char* queue : {"mutfak1", "mutfak2", "mutfak3"}) {
        cups.addRawQueue(queue, printer.port());
        (void)ayarmodul::WriteIni("ayar", QStringLiteral("MUTFAK%1").arg(queue[6]), queue, settings);
    }
    (void)ayarmodul::WriteIni("ayar", "teraziport", "1", settings);
    (void)ayarmodul::WriteIni("ayar", "terazihiz", "9600", settings);
    display.linkAs(till.path(), 1);
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        qputenv("VORKASTA_ESCPOS_PORT", QByteArray::number(closed.serverPort()));
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));

    const auto opened = [&] { return run(window, {}); };
    const auto checked = [&] { return run(check, {"--check"}); };
    return bench::compare("Donanım Durumu: opened to last row settled, against --check", "ms", opened,
                          checked, {1.2, 0, 0}, 5)
               ? 0
               : 1;
}
