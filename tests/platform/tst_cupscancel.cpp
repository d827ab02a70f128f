// Cancels sent in the background reach the print server before a program that waits for them
// ends: a private cupsd with a paused queue holds the job until it is cancelled.
#include "platform/cupsprinting.h"
#include "support/cupsharness.h"

#include <QTest>

using namespace std::chrono_literals;

class tst_cupscancel : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_server;
    DeadPort m_port;

    int heldJob(CupsPrinting& printing)
    {
        const PrintResult r = printing.printDocument("Durmus", "FİŞ", {});
        if (!r || r.job <= 0)
            qWarning("not queued: %s", qPrintable(r.reason));
        return r ? r.job : 0;
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        QVERIFY(m_server->addRawQueue("Durmus", m_port.port()));
        QVERIFY(m_server->disable("Durmus"));
    }

    void cancelReachesTheServerBeforeTheWaitEnds()
    {
        CupsPrinting printing(5s);
        const int first = heldJob(printing), second = heldJob(printing);
        QVERIFY(first > 0 && second > 0);
        QCOMPARE(m_server->jobCount("active", "Durmus"), 2);
        printing.cancelJob("Durmus", first);
        printing.cancelJob("Durmus", second);
        QVERIFY(CupsPrinting::cancelsSent(5s));
        // No wait after: the wait above is the promise.
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);
    }

    // A server that does not answer keeps the cancel on its way: the wait says so, it never
    // claims the cancel arrived, and it ends on its own clock.
    void aHungServerKeepsTheCancelOnItsWay()
    {
        CupsPrinting printing(5s);
        const int job = heldJob(printing);
        QVERIFY(job > 0);
        {
            PausedServer paused(*m_server);
            printing.cancelJob("Durmus", job);
            QVERIFY(!CupsPrinting::cancelsSent(300ms));
        }
        QVERIFY(CupsPrinting::cancelsSent(10s));
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);
    }
};

QTEST_MAIN(tst_cupscancel)
#include "tst_cupscancel.moc"
