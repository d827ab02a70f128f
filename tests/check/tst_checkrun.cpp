// The check engine's own rules, in process and without the executable: the order of its results
// whatever order the answers come in, its time limit, a worker still blocked after the end, and
// the jobs it followed or handed over late, cancelled. The print server and the ping are
// in-process fakes of their interfaces, so that each answer comes exactly when a test lets it;
// the display's port is the real one, which is missing here.
#include "check/checkrun.h"
#include "platform/mscomm.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "support/fakeescpos.h"
#include "support/settingsfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

using check::Area;
using check::CheckRun;
using check::Plan;
using devices::State;
using devices::Verdict;

namespace {

// A door a worker waits at until the test opens it; opened on the way out in any case.
class Gate
{
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A print server whose every queue is idle and takes jobs. A queue's state may be held at a
// gate, or answered late; documents get job numbers from 100 on; every job is processing until
// the test says it completed. Cancels are recorded.
class FakePrinting final : public Printing
{
public:
    ~FakePrinting() override { releaseAll(); }

    // Every worker held goes on: before a run ends, whose workers it waits for.
    void releaseAll()
    {
        for (auto& [queue, gate] : m_heldQueues)
            gate->open();
        m_heldDocuments.open();
    }

    void holdQueue(const QString& queue) { m_heldQueues[queue] = std::make_unique<Gate>(); }
    void releaseQueue(const QString& queue) { m_heldQueues.at(queue)->open(); }
    void answerLate(const QString& queue, int ms) { m_late[queue] = ms; }
    void holdDocuments() { m_holdDocuments = true; }
    void releaseDocuments() { m_heldDocuments.open(); }
    void complete(int job)
    {
        std::lock_guard lock(m_mutex);
        m_completed.insert(job);
    }
    std::set<int> cancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    int documents() const
    {
        std::lock_guard lock(m_mutex);
        return m_nextJob - 100;
    }

    QueueState queueState(const QString& name) override
    {
        if (const auto held = m_heldQueues.find(name); held != m_heldQueues.end())
            held->second->wait();
        if (const auto late = m_late.find(name); late != m_late.end())
            QThread::msleep(late->second);
        QueueState q;
        q.ok = q.found = q.accepting = q.raw = true;
        q.state = 3;
        return q;
    }
    PrintResult printDocument(const QString&, const QString&, const QString&) override
    {
        if (m_holdDocuments)
            m_heldDocuments.wait();
        std::lock_guard lock(m_mutex);
        return {Result::success(), m_nextJob++};
    }
    void askJob(const QString&, int job, bool, QObject* context,
                std::function<void(const JobState&)> done) override
    {
        JobState s;
        s.ok = true;
        {
            std::lock_guard lock(m_mutex);
            s.state = m_completed.count(job) ? 9 : 5;
        }
        QMetaObject::invokeMethod(
            context, [done, s] { done(s); }, Qt::QueuedConnection);
    }
    void cancelJob(const QString&, int job) override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.insert(job);
    }
    void cancelJobAndWait(const QString& printer, int job, std::chrono::milliseconds) override
    {
        cancelJob(printer, job);
    }
    JobsLeft endJobs() override { return {}; }

    PrinterList installedPrinters() override { return {}; }
    QString currentPrinter() override { return {}; }
    void setCurrentPrinter(const QString&) override {}
    PrintResult printText(const QString&) override { return Result::failed(QStringLiteral("yok")); }
    PrintResult printTextOn(const QString&, const QString&) override
    {
        return Result::failed(QStringLiteral("yok"));
    }
    PrintResult endDocument() override { return Result::failed(QStringLiteral("yok")); }
    PrintResult sendRaw(const QString&, const QByteArray&) override
    {
        return Result::failed(QStringLiteral("yok"));
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, std::unique_ptr<Gate>> m_heldQueues; // set before the run starts
    std::map<QString, int> m_late;
    bool m_holdDocuments = false;
    Gate m_heldDocuments;
    int m_nextJob = 100;
    std::set<int> m_completed;
    std::set<int> m_cancelled;
};

// A ping that answers after a while, with the adapter's reply line, or never; without a
// descriptor, so the run reads it on its timer. Whether the run ended it is recorded.
class FakeCommand final : public RunningCommand
{
public:
    FakeCommand(int replyAfterMs, bool* ended) : m_replyAfterMs(replyAfterMs), m_ended(ended)
    {
        m_clock.start();
    }

    Read read(QByteArray& bytes, int) override
    {
        if (m_told || *m_ended)
            return Read::Ended;
        if (m_replyAfterMs < 0 || m_clock.elapsed() < m_replyAfterMs)
            return Read::Waiting;
        bytes = "Reply from 127.0.0.1: bytes=32 time<1ms TTL=64\n";
        m_told = true;
        return Read::Data;
    }
    int descriptor() const override { return -1; }
    qint64 pid() const override { return 0; }
    void end() override { *m_ended = true; }

private:
    int m_replyAfterMs;
    bool* m_ended;
    bool m_told = false;
    QElapsedTimer m_clock;
};

// Each address's ping answers after the time given for it (-1: never).
class FakeProcesses final : public Processes
{
public:
    std::map<QString, int> replyAfterMs;
    std::map<QString, bool> ended;

    Started start(const QString& command) override
    {
        const QString address = command.section(QLatin1Char(' '), 1, 1);
        Started s;
        s.command = std::make_unique<FakeCommand>(replyAfterMs.at(address), &ended[address]);
        return s;
    }
};

QString shape(const QList<Verdict>& verdicts)
{
    QStringList out;
    for (const Verdict& v : verdicts)
        out << v.kind + (v.slot ? QString::number(*v.slot) : QString());
    return out.join(QLatin1Char(' '));
}

// Each verdict's state and words, to see that nothing changes.
QString said(const QList<Verdict>& verdicts)
{
    QStringList out;
    for (const Verdict& v : verdicts)
        out << QString::number(int(v.state)) + QLatin1Char(' ') + v.message;
    return out.join(QLatin1Char('\n'));
}

} // namespace

class tst_checkrun : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePrinting> m_printing;
    std::unique_ptr<FakeProcesses> m_processes;
    MSCommPorts m_serial;
    FakeEscPos m_status; // a receipt printer's status port on the loopback: all well
    const quint16 m_statusPort = m_status.listen();
    std::unique_ptr<SettingsFolder> m_folder;

    Platform platform()
    {
        return Platform{.processes = m_processes.get(), .printing = m_printing.get(), .serial = &m_serial};
    }

    Plan plan(QSet<Area> areas, int timeoutMs, bool print = false)
    {
        Plan p;
        p.areas = std::move(areas);
        p.print = print;
        p.timeoutMs = timeoutMs;
        p.statusPort = m_statusPort;
        p.statusLimitMs = 1000;
        p.receipt = QStringLiteral("FİŞ");
        return p;
    }

private slots:
    void init()
    {
        m_printing = std::make_unique<FakePrinting>();
        m_processes = std::make_unique<FakeProcesses>();
        m_folder = std::make_unique<SettingsFolder>();
        // A ports/ folder without links: the display's COM number has no port here.
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("ports")));
    }
    void cleanup()
    {
        m_folder.reset();
        m_printing.reset();
        m_processes.reset();
    }

    // Printers by slot, addresses by slot, the display, the monitors: whatever order their
    // answers come in, and each told once as it comes.
    void resultsInAFixedOrder()
    {
        ayarmodul::DeviceSettings settings;
        settings.printer[0] = QStringLiteral("yavas");
        settings.printer[2] = QStringLiteral("hizli");
        settings.printer[4] = QStringLiteral("YOK");
        settings.address[0] = QStringLiteral("127.0.0.1");
        settings.address[3] = QStringLiteral("127.0.0.4");
        settings.address[5] = QStringLiteral("yok yok");
        settings.port = QStringLiteral("5");
        settings.speed = QStringLiteral("9600");
        m_printing->answerLate(QStringLiteral("yavas"), 300);
        m_processes->replyAfterMs = {{"127.0.0.1", 400}, {"127.0.0.4", 0}};

        CheckRun run(platform(), plan(check::AllAreas(), 15000), QStringLiteral("ekran sunucusu yok"));
        QList<int> told;
        qsizetype toldAtTheEnd = -1;
        QObject::connect(&run, &CheckRun::deviceDone, [&](int index, const Verdict&) { told << index; });
        QObject::connect(&run, &CheckRun::finished, [&] { toldAtTheEnd = told.size(); });
        QSignalSpy finished(&run, &CheckRun::finished);
        run.start(settings);
        QVERIFY(told.isEmpty()); // told after the caller's own code has run
        QVERIFY(finished.wait(10000));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        const QList<Verdict> results = run.results();

        QCOMPARE(shape(results),
                 QStringLiteral("printer1 printer3 network1 network4 network6 display monitors"));
        QCOMPARE(results[0].target, QStringLiteral("yavas"));
        QCOMPARE(results[0].state, State::Ok);
        QCOMPARE(results[2].state, State::Ok);
        QCOMPARE(results[4].state, State::Failed); // refused before anything runs
        QCOMPARE(results[5].state, State::Failed); // no port behind COM5
        QCOMPARE(results[6].state, State::NotChecked);
        QVERIFY(results[6].message.contains(QStringLiteral("Ekran sunucusu yok")));
        // Each told once, before the end; the slow printer and address after the quick ones.
        QCOMPARE(toldAtTheEnd, 7);
        QVERIFY(told.indexOf(1) < told.indexOf(0));
        QVERIFY(told.indexOf(3) < told.indexOf(2));
        std::sort(told.begin(), told.end());
        QCOMPARE(told, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    }

    // The time is up: what has not answered fails with the limit as its cause, the ping that
    // would go on is ended, and a worker still blocked in the print server keeps its thread
    // until the server answers; what it hands over then is cancelled, never followed.
    void timeLimitEndsTheRun()
    {
        ayarmodul::DeviceSettings settings;
        settings.printer[0] = QStringLiteral("asili");
        settings.printer[1] = QStringLiteral("gec");
        settings.address[0] = QStringLiteral("127.0.0.1");
        m_printing->holdQueue(QStringLiteral("asili"));
        m_printing->answerLate(QStringLiteral("gec"), 0);
        m_printing->holdDocuments();
        m_processes->replyAfterMs = {{"127.0.0.1", -1}};

        CheckRun run(platform(), plan({Area::Printers, Area::Network}, 1000, true));
        const auto release = qScopeGuard([this] { m_printing->releaseAll(); });
        QSignalSpy finished(&run, &CheckRun::finished);
        QElapsedTimer clock;
        clock.start();
        const QList<Verdict> results = run.run(settings);
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 5000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(shape(results), QStringLiteral("printer1 printer2 network1"));
        for (const Verdict& v : results) {
            QCOMPARE(v.state, State::Failed);
            QVERIFY2(v.message.contains(QStringLiteral(
                         "Test 1 sn içinde bitmedi. Aygıtın gücüne ve kablosuna bakıp yeniden test edin.")),
                     qPrintable(v.message));
        }
        QVERIFY(m_processes->ended.at(QStringLiteral("127.0.0.1")));
        QVERIFY(run.finishedRun());

        // Both workers are still in the print server: one asking the queue, one handing over.
        QVERIFY(!run.workersIdleWithin(0));
        m_printing->releaseQueue(QStringLiteral("asili"));
        m_printing->releaseDocuments();
        QVERIFY(run.workersIdleWithin(5000));
        // The receipt handed over after the end is cancelled; the held queue sent nothing.
        QCOMPARE(m_printing->documents(), 1);
        QCOMPARE(m_printing->cancelled(), (std::set<int>{100}));
        QTest::qWait(100);
        QCOMPARE(said(run.results()), said(results)); // nothing changes after the end
    }

    // A receipt in the queue is followed until it is printed; one still followed when the run
    // ends, by its time limit or stopped from outside, is cancelled.
    void followedJobs_data()
    {
        QTest::addColumn<bool>("prints");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("printed") << true << false << 15000;
        QTest::newRow("not printed in the run's time") << false << false << 1500;
        QTest::newRow("run stopped meanwhile") << false << true << 15000;
    }
    void followedJobs()
    {
        QFETCH(bool, prints);
        QFETCH(bool, abort);
        QFETCH(int, timeoutMs);
        ayarmodul::DeviceSettings settings;
        settings.printer[0] = QStringLiteral("mutfak");
        if (prints)
            m_printing->complete(100);

        CheckRun run(platform(), plan({Area::Printers}, timeoutMs, true));
        if (abort)
            QTimer::singleShot(300, &run, [&run] { run.abort(QStringLiteral("durduruldu (Terminated)")); });
        QElapsedTimer clock;
        clock.start();
        const QList<Verdict> results = run.run(settings);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(results.size(), 1);
        QCOMPARE(m_printing->documents(), 1);
        if (prints) {
            QCOMPARE(results[0].state, State::Ok);
            QVERIFY(m_printing->cancelled().empty());
            return;
        }
        QCOMPARE(results[0].state, State::Failed);
        QVERIFY2(results[0].message.startsWith(QStringLiteral("mutfak YAZICISI FİŞİ BASAMADI")),
                 qPrintable(results[0].message));
        QCOMPARE(m_printing->cancelled(), (std::set<int>{100}));
    }
};

QTEST_GUILESS_MAIN(tst_checkrun)
#include "tst_checkrun.moc"
