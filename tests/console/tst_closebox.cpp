// Closing the console's window by its close box while a printer test waits for a print server
// that does not answer: the rest of the wait is on the clock, not a loop that spins a core.
#include "support/cupsharness.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class tst_closebox : public QObject
{
    Q_OBJECT
private slots:
    void waitAfterTheCloseBoxIsIdle()
    {
        CupsServer cups;
        QVERIFY2(cups.error().isEmpty(), qPrintable(cups.error()));
        QVERIFY(cups.addRawQueue("Kasa", 9));
        cups.pause();
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", cups.socketPath());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        driver.setProcessEnvironment(env);
        driver.start(QStringLiteral(CLOSEBOX_DRIVER));
        QVERIFY(driver.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 60000));
        cups.resume();
        const QString out = QString::fromUtf8(driver.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression("cpu (\\d+) wall (\\d+)").match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out + driver.readAllStandardError()));
        const int cpu = m.captured(1).toInt(), wall = m.captured(2).toInt();
        // The request's own limit: the test waited for it, as before the close.
        QVERIFY2(wall >= 3000, qPrintable(out));
        // A spinning wait uses a core for all of it; an idle one next to nothing.
        QVERIFY2(cpu < wall / 4, qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(tst_closebox)
#include "tst_closebox.moc"
