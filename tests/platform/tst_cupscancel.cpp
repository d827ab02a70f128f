// The way out of the program: every job handed to a private cupsd is completed or cancelled
// before the program ends, also when the server is slow (a proxy holding its requests) or does
// not answer at all, and what could not be cancelled is said. A paused queue holds each job
// until it is cancelled; a held request passed on after the way out must not print.
#include "platform/cups/cupsprinting.h"
#include "support/cupsharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cups/cups.h>
#include <future>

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

    // libcups of this process talks to the proxy until the object goes.
    struct Through
    {
        Through(const SlowCupsProxy& proxy, const CupsServer& server) : m_server(server)
        {
            // Each worker thread of libcups reads the variable anew.
            qputenv("CUPS_SERVER", QFile::encodeName(proxy.socketPath()));
            cupsSetServer(QFile::encodeName(proxy.socketPath()).constData());
        }
        ~Through() { m_server.use(); }
        const CupsServer& m_server;
    };

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        QVERIFY(m_server->addRawQueue("Durmus", m_port.port()));
        QVERIFY(m_server->disable("Durmus"));
    }

    void cleanup()
    {
        m_server->use();
        // Whatever a failed case left must not count in the next one.
        m_server->run("cancel", {"-a", "Durmus"});
    }

    // Jobs handed over and never followed are cancelled; the wait is the promise, nothing
    // after it. Then nothing more is handed over.
    void endJobsCancelsWhatWasHandedOver()
    {
        CupsPrinting printing(5s);
        const int first = heldJob(printing), second = heldJob(printing);
        QVERIFY(first > 0 && second > 0);
        QCOMPARE(m_server->jobCount("active", "Durmus"), 2);
        const JobsLeft left = printing.endJobs();
        QVERIFY2(left.none(), qPrintable(left.jobs.join(' ')));
        QCOMPARE(left.cancelled, 2);
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);

        const int all = m_server->jobCount("all", "Durmus");
        QVERIFY(!printing.printDocument("Durmus", "FİŞ", {}));
        QVERIFY(!printing.sendRaw("Durmus", "x"));
        QCOMPARE(m_server->jobCount("all", "Durmus"), all);
    }

    // A server that does not answer keeps the job: the way out says which, and why, on its own
    // clock; it never claims the cancel.
    void aHungServerLeavesTheJobSaid()
    {
        CupsPrinting printing(1s);
        const int job = heldJob(printing);
        QVERIFY(job > 0);
        JobsLeft left;
        {
            PausedServer paused(*m_server);
            left = printing.endJobs();
        }
        QCOMPARE(left.jobs, QStringList{QStringLiteral("Durmus #%1").arg(job)});
        QCOMPARE(left.cancelled, 0);
        QCOMPARE(left.reason, QStringLiteral("Yazdırma sunucusu (CUPS) yanıt vermiyor. CUPS'u başlatın (sudo "
                                             "systemctl start cups) ve yeniden test edin."));
    }

    // The way out begins while Create-Job waits for its answer: the answer brings the job's
    // number, and the job is cancelled before its document is sent.
    void aJobNumberedDuringTheWayOutIsCancelled()
    {
        SlowCupsProxy proxy(*m_server, 1500ms, 0ms);
        QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
        const Through through(proxy, *m_server);
        CupsPrinting printing(5s);
        const int before = m_server->jobCount("all", "Durmus");
        auto handOff =
            std::async(std::launch::async, [&] { return printing.printDocument("Durmus", "FİŞ", {}); });
        QTRY_COMPARE_WITH_TIMEOUT(proxy.held(), 1, 5000);
        const JobsLeft left = printing.endJobs();
        QVERIFY2(left.none(), qPrintable(left.jobs.join(' ') + left.reason));
        QCOMPARE(left.cancelled, 1);
        QVERIFY(!handOff.get());
        QCOMPARE(m_server->jobCount("all", "Durmus"), before + 1);
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);
    }

    // The server holds the document's request: the way out cuts it short, since the job's
    // number is all it needs, and cancels the job. The request that reaches the server later,
    // document and all, prints nothing.
    void aDocumentHeldByTheServerIsCancelled()
    {
        SlowCupsProxy proxy(*m_server, 0ms, 4000ms);
        QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
        const Through through(proxy, *m_server);
        CupsPrinting printing(30s);
        const int before = m_server->jobCount("all", "Durmus");
        auto handOff =
            std::async(std::launch::async, [&] { return printing.printDocument("Durmus", "FİŞ", {}); });
        QTRY_COMPARE_WITH_TIMEOUT(proxy.held(), 1, 5000);
        QCOMPARE(m_server->jobCount("all", "Durmus"), before + 1);
        QElapsedTimer t;
        t.start();
        const JobsLeft left = printing.endJobs();
        // Not the request's 30 seconds: cut short.
        QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(left.none(), qPrintable(left.jobs.join(' ') + left.reason));
        QCOMPARE(left.cancelled, 1);
        QVERIFY(!handOff.get());
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);
        QVERIFY(proxy.drained(10s));
        QCOMPARE(proxy.passedOn(), 1);
        QTest::qWait(500); // the server takes the late request in
        QCOMPARE(m_server->jobCount("active", "Durmus"), 0);
    }
};

QTEST_MAIN(tst_cupscancel)
#include "tst_cupscancel.moc"
