// vorkasta --print --service N as an installer runs it: the executable itself, in a till folder
// of its own, against a private CUPS server whose raw queue hands the bytes to a fake receipt
// printer on loopback, which also answers the status requests asked before the job.
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/escposreader.h"
#include "support/fakeescpos.h"
#include "support/tillfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct Outcome : ProgramRun
{
    Outcome(ProgramRun run = {}) : ProgramRun(std::move(run)) {}
    QJsonObject device() const { return json().value("devices").toArray().first().toObject(); }
};

// A till's program folder: a copy of the executable, which finds its settings beside itself.
class Till : public TillFolder
{
public:
    Till() : TillFolder(QStringLiteral(VORKASTA_EXE)) {}
    Outcome run(const QStringList& args, const QProcessEnvironment& env) const
    {
        return TillFolder::run(args, env);
    }
};

} // namespace

class tst_serviceoption : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_cups;
    FakeEscPos m_printer;
    quint16 m_port = 0;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert("CUPS_SERVER", m_cups->socketPath());
        return env;
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY2(m_cups->error().isEmpty(), qPrintable(m_cups->error()));
        m_port = m_printer.listen();
        QVERIFY(m_port != 0);
        QVERIFY(m_cups->addRawQueue("mutfak", m_port));
        QVERIFY(m_cups->setOption("mutfak", "vorkasta-dots-default", "384"));
        QVERIFY(m_cups->addDriverQueue("surucu", m_port));
    }
    void init()
    {
        m_printer.jobs.clear();
        m_printer.statusRequests = 0;
    }

    // The receipt through the raw queue to the printer, at the queue's head width, followed
    // until the server calls it printed; the printer was asked before the job and its status
    // requests never reach the paper. Over TCP a printer gives no device ID: no identity lines.
    void printsOnTheSlotsRawQueue()
    {
        Till till;
        till.set("MUTFAK2", "mutfak");
        const Outcome o = till.run({"--print", "--service", "2", "--json"}, environment());
        QCOMPARE(o.exit, 0);
        const QJsonObject d = o.device();
        QCOMPARE(d["kind"].toString(), QStringLiteral("service"));
        QCOMPARE(d["slot"].toInt(), 2);
        QCOMPARE(d["target"].toString(), QStringLiteral("mutfak"));
        QVERIFY2(d["ok"].toBool() && !d["warning"].toBool(), o.out.constData());
        QVERIFY2(d["detail"].toString().contains("384 nokta"), o.out.constData());
        QVERIFY(m_printer.statusRequests >= 1);

        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 10000);
        const escposreader::Reading r = escposreader::Read(m_printer.jobs[0], {384, false});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.lines().contains("Kuyruk: mutfak"));
        for (const QByteArray& line : r.lines())
            QVERIFY2(!line.startsWith("Marka") && !line.startsWith("Seri no"), line.constData());
        QCOMPARE(m_cups->jobCount("not-completed", "mutfak"), 0);
    }

    // The server calls the job completed once the printer took the bytes; out of paper it printed
    // nothing, and the printer asked after the job says so.
    void printerOutOfPaperIsNotPrinted()
    {
        m_printer.setState(FakeEscPos::State::PaperEnd);
        Till till;
        till.set("MUTFAK2", "mutfak");
        const Outcome o = till.run({"--print", "--service", "2"}, environment());
        m_printer.setState(FakeEscPos::State::Ready);
        QCOMPARE(o.exit, 2);
        const QString out = QString::fromUtf8(o.out);
        QVERIFY2(out.startsWith("VORKASTA HATA - ") && out.contains("Kağıt bitti. Yazıcıya kağıt takıp"),
                 o.out.constData());
        QVERIFY2(!out.contains("SERVİS FİŞİ BASILDI"), o.out.constData());
    }

    // A driver queue would print the commands as text: nothing is sent, and the program says why.
    void driverQueueGetsNothing()
    {
        Till till;
        till.set("MUTFAK1", "surucu");
        const Outcome o = till.run({"--print", "--service", "1"}, environment());
        QCOMPARE(o.exit, 2);
        const QString out = QString::fromUtf8(o.out);
        QVERIFY2(
            out.startsWith("VORKASTA HATA - ") &&
                out.contains("surucu YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ") &&
                out.contains(
                    "Servis fişi yalnızca ham (sürücüsüz) bir ESC/POS kuyruğuna basılır. Bu kuyrukta yazıcı "
                    "sürücüsü var."),
            o.out.constData());
        QCOMPARE(m_cups->jobCount("all", "surucu"), 0);
        QVERIFY(m_printer.jobs.isEmpty());
    }

    // What cannot run says so in one line, with status 3, and prints nothing.
    void cannotRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("said");
        QTest::newRow("slot without printer")
            << QStringList{"--print", "--service", "5"} << true << "5. yuvada yazıcı yok (MUTFAK5)";
        QTest::newRow("slot set to none")
            << QStringList{"--print", "--service", "3"} << true << "3. yuvada yazıcı yok (MUTFAK3)";
        QTest::newRow("slot out of range") << QStringList{"--print", "--service", "11"} << true
                                           << "--service: yuva numarası 1 ile 10 arasında olmalı: 11";
        QTest::newRow("without --print") << QStringList{"--service", "1"} << true << "yalnız --print ile";
        QTest::newRow("beside --check")
            << QStringList{"--check", "--print", "--service", "1"} << true << "birlikte kullanılamaz";
        QTest::newRow("no settings file")
            << QStringList{"--print", "--service", "1"} << false << "Ayar dosyası yok (";
    }
    void cannotRun()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, settings);
        QFETCH(QString, said);
        Till till;
        if (settings) {
            till.set("MUTFAK1", "mutfak");
            till.set("MUTFAK3", "YOK");
        }
        const Outcome o = till.run(args, environment());
        QCOMPARE(o.exit, 3);
        const QString out = QString::fromUtf8(o.out);
        QVERIFY2(out.startsWith("VORKASTA BİLİNMİYOR - ") && out.contains(said), o.out.constData());
        QCOMPARE(out.count('\n'), 1);
        QVERIFY(m_printer.jobs.isEmpty());
    }

    // Stopped with Ctrl-C while the receipt waits for a printer that is off: the job is cancelled
    // before the program ends, so it never comes out later.
    void interruptedReceiptIsCancelled()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("kapali", off.port()));
        Till till;
        till.set("MUTFAK4", "kapali");
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(till.exe(), {"--print", "--service", "4"});
        QVERIFY(p.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount("not-completed", "kapali"), 1, 20000);
        QTest::qWait(300); // the job is being followed
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(p.exitCode(), 128 + SIGINT);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith("vorkasta: durduruldu"), qPrintable(err));
        QCOMPARE(m_cups->jobCount("all", "kapali"), 1);
        QCOMPARE(m_cups->jobCount("not-completed", "kapali"), 0);
        QVERIFY(m_cups->removeQueue("kapali"));
    }
};

QTEST_GUILESS_MAIN(tst_serviceoption)
#include "tst_serviceoption.moc"
