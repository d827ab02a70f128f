// The scale through the executable: --find-scale over pty pairs with a fake scale on the far side,
// --save, then --check reading the weight (JSON, plugin line, Prometheus), --ports naming the
// scale's port without writing to it, and a receipt printer's serial line left alone.
#include "settings/ayarmodul.h"
#include "support/cupsharness.h"
#include "support/fakescale.h"
#include "support/fleetplaybook.h"
#include "support/ptypair.h"
#include "support/tillfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {

using Outcome = ProgramRun;

// A till's folder: the executable (it finds its settings and ports/ beside itself), its settings
// and three COM ports, each a pty pair.
class Till : public TillFolder
{
public:
    Till() : TillFolder(QStringLiteral(VORKASTA_EXE))
    {
        for (int n = 1; n <= 3; ++n) {
            pairs.push_back(std::make_unique<PtyPair>());
            QVERIFY2(pairs.back()->error().isEmpty(), qPrintable(pairs.back()->error()));
            QVERIFY(pairs.back()->linkAs(path(), n));
        }
    }
    std::vector<std::unique_ptr<PtyPair>> pairs; // COM1, COM2, COM3
};

LineSettings line(int speed)
{
    LineSettings l;
    l.speed = speed;
    return l;
}

} // namespace

class tst_findscale : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_scratch;

    // The test's print server, short search windows, no window system. A search that must hear
    // a scale gets windows long enough for a loaded machine; one that finds nothing, short ones.
    QProcessEnvironment environment(int windowMs = 80) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert("CUPS_SERVER", m_cups->socketPath());
        env.insert("VORKASTA_SCALE_WINDOW_MS", QString::number(windowMs));
        env.insert("XDG_STATE_HOME", m_scratch.path());
        return env;
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY2(m_cups->error().isEmpty(), qPrintable(m_cups->error()));
    }

    // The display on COM1, a small market scale at 4800 8N1 on COM2, nothing on COM3: found,
    // saved, then read by the check as a number in the JSON, a label of the plugin line and a
    // device of the metrics.
    void findsSavesAndChecksTheScale()
    {
        Till till;
        till.set("teraziport", "1");
        till.set("terazihiz", "9600");
        FakeScale scale(*till.pairs[1], FakeScale::Protocol::PrintLine, line(4800),
                        {{FakeWeight::Kind::Stable, "1.234"}});
        QVERIFY2(scale.error().isEmpty(), qPrintable(scale.error()));

        const Outcome listed = till.run({"--find-scale"}, environment(250));
        QCOMPARE(listed.exit, 0);
        QCOMPARE(QString::fromUtf8(listed.out),
                 QStringLiteral("COM2 4800 8N1 yazdir %1\n").arg(till.pairs[1]->programDevice()));
        const QString said = QString::fromUtf8(listed.err);
        QVERIFY2(said.contains(QRegularExpression("terazi aranıyor: \\d+ adım, en geç \\d+ sn")),
                 qPrintable(said));
        QVERIFY2(said.contains("COM1 (" + till.pairs[0]->programDevice() +
                               ") atlandı: müşteri ekranının portu (teraziport)"),
                 qPrintable(said));
        QVERIFY(till.pairs[0]->readAll(100).isEmpty()); // the display heard nothing
        QVERIFY(till.get("tartiport").isEmpty());       // listing saves nothing

        const Outcome saved = till.run({"--find-scale", "--save", "--json"}, environment(250));
        QCOMPARE(saved.exit, 0);
        const QJsonObject doc = saved.json();
        QCOMPARE(doc["saved"].toBool(), true);
        const QJsonObject found = doc["found"].toArray().at(0).toObject();
        QCOMPARE(found["com"].toInt(), 2);
        QCOMPARE(found["speed"].toInt(), 4800);
        QCOMPARE(found["framing"].toString(), "8N1");
        QCOMPARE(found["protocol"].toString(), "yazdir");
        QCOMPARE(found["weight"].toDouble(), 1.234);
        QCOMPARE(doc["skipped"].toArray().at(0)["com"].toInt(), 1);
        QCOMPARE(till.get("tartiport"), "2");
        QCOMPARE(till.get("tartihiz"), "4800");
        QCOMPARE(till.get("tartiprotokol"), "yazdir");
        QCOMPARE(till.get("teraziport"), "1");

        const QString prom = m_scratch.filePath("vorkasta.prom");
        const Outcome checked =
            till.run({"--check", "--only", "scale", "--json", "--prometheus", prom}, environment());
        QCOMPARE(checked.exit, 0);
        const QJsonArray devices = checked.json()["devices"].toArray();
        QCOMPARE(devices.size(), 1);
        const QJsonObject entry = devices[0].toObject();
        QCOMPARE(entry["kind"].toString(), "scale");
        QVERIFY(entry["slot"].isNull());
        QCOMPARE(entry["target"].toString(), "COM2");
        QVERIFY(entry["weight"].isDouble());
        QCOMPARE(entry["weight"].toDouble(), 1.234);

        QFile metrics(prom);
        QVERIFY(metrics.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(metrics.readAll());
        QVERIFY2(text.contains("vorkasta_device_up{kind=\"scale\",slot=\"\",target=\"COM2\"} 1\n"),
                 qPrintable(text));
        QVERIFY2(!text.contains("weight") && !text.contains("1.234"), qPrintable(text)); // not a metric
        QVERIFY(PromtoolAccepts(prom));

        const Outcome plugin = till.run({"--check", "--only", "scale"}, environment());
        QCOMPARE(plugin.exit, 0);
        const QString first = QString::fromUtf8(plugin.out).section('\n', 0, 0);
        QVERIFY2(first.startsWith("VORKASTA TAMAM - 1 tamam, 0 uyarı, 0 hata, 0 test edilmedi | scale=") &&
                     first.endsWith(" devices=1;;;0 failed=0;;;0 warnings=0;;;0"),
                 qPrintable(first));
        QVERIFY2(QString::fromUtf8(plugin.out).contains("TERAZİ OKUNDU: 1,234 kg"), plugin.out.constData());
    }

    // A scale that stopped answering fails the check with what to look at, in every output; a
    // till without a scale has no scale entry at all.
    void aSilentScaleFailsTheCheck()
    {
        Till till;
        till.set("MUTFAK1", "YOK");
        const Outcome none = till.run({"--check", "--only", "scale,display", "--json"}, environment());
        QCOMPARE(none.json()["devices"].toArray().size(), 0);
        QCOMPARE(none.exit, 1); // TANIMLI AYGIT YOK

        till.set("tartiport", "2");
        till.set("tartiprotokol", "nci");
        const Outcome o = till.run({"--check", "--only", "scale"}, environment());
        QCOMPARE(o.exit, 2);
        const QString first = QString::fromUtf8(o.out).section('\n', 0, 0);
        QVERIFY2(first.startsWith("VORKASTA HATA - 0 tamam, 0 uyarı, 1 hata, 0 test edilmedi. Terazi TERAZİ "
                                  "YANIT VERMİYOR. COM2 üzerinde 9600 8N1"),
                 qPrintable(first));
        // What the check asked, and nothing else, went out on the scale's line.
        QCOMPARE(till.pairs[1]->readAll(100), QByteArray("W\r"));

        // A weight that keeps moving is read until the check's own time is up, not beyond it.
        till.set("tartiport", "3");
        till.set("tartiprotokol", "yazdir");
        FakeScale moving(*till.pairs[2], FakeScale::Protocol::PrintLine, line(4800),
                         {{FakeWeight::Kind::Motion, "0.500"}});
        QElapsedTimer clock;
        clock.start();
        const Outcome cut =
            till.run({"--check", "--only", "scale", "--json", "--timeout", "1"}, environment());
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(cut.exit, 2);
        const QJsonObject entry = cut.json()["devices"].toArray().at(0).toObject();
        QVERIFY2(entry["reason"].toString().contains("içinde bitmedi. "),
                 qPrintable(entry["reason"].toString()));
        QVERIFY(!entry.contains("weight"));
        QVERIFY(moving.answers() >= 2); // it was being read, again and again
    }

    // Exit codes: none found is 2 with nothing on standard output; options that cannot be used
    // and a till without settings are 3.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<int>("exit");
        QTest::newRow("nothing answers") << QStringList{"--find-scale"} << true << 2;
        QTest::newRow("nothing answers, json") << QStringList{"--find-scale", "--json"} << true << 2;
        QTest::newRow("no settings file") << QStringList{"--find-scale"} << false << 3;
        QTest::newRow("with --timeout") << QStringList{"--find-scale", "--timeout", "5"} << true << 3;
    }
    void exitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, settings);
        QFETCH(int, exit);
        Till till;
        if (settings)
            till.set("teraziport", "1");
        const Outcome o = till.run(args, environment());
        QCOMPARE(o.exit, exit);
        if (exit == 2 && args.contains("--json")) {
            QCOMPARE(o.json()["found"].toArray().size(), 0);
            QCOMPARE(o.json()["skipped"].toArray().size(), 1);
        } else if (exit == 2) {
            QVERIFY(o.out.isEmpty());
            QVERIFY2(o.err.contains("terazi bulunamadı: 2 portta"), o.err.constData());
        }
    }

    // A receipt printer on a serial line of the print server's: its port is named and never
    // opened, so no request of the search prints on it.
    void aSerialPrinterPortIsLeftAlone()
    {
        Till till;
        till.set("teraziport", "1");
        const QString device = till.pairs[2]->programDevice();
        QVERIFY(m_cups->run("lpadmin", {"-p", "seri", "-v", "serial:" + device + "?baud=9600", "-E"}));
        const Outcome o = till.run({"--find-scale"}, environment());
        m_cups->removeQueue("seri");
        QCOMPARE(o.exit, 2);
        QVERIFY2(
            o.err.contains(
                QStringLiteral("COM3 (%1) atlandı: seri fiş yazıcısının portu (CUPS)").arg(device).toUtf8()),
            o.err.constData());
        QVERIFY(till.pairs[2]->readAll(100).isEmpty());
        QVERIFY(!till.pairs[1]->readAll(100).isEmpty()); // COM2 was searched

        // Without a print server the search says so and goes on.
        QProcessEnvironment env = environment();
        env.insert("CUPS_SERVER", m_scratch.filePath("yok.sock"));
        const Outcome alone = till.run({"--find-scale"}, env);
        QCOMPARE(alone.exit, 2);
        QVERIFY2(alone.err.contains("seri fiş yazıcılarının portları bilinmiyor"), alone.err.constData());
    }

    // Ctrl-C ends the search between two reads and saves nothing.
    void aSignalStopsTheSearch()
    {
        Till till;
        till.set("teraziport", "1");
        QProcessEnvironment env = environment();
        env.insert("VORKASTA_SCALE_WINDOW_MS", "1000");
        const std::unique_ptr<QProcess> p = till.start({"--find-scale", "--save"}, env);
        QVERIFY(p->waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return p->readAllStandardError().contains("en geç"); }, 20000));
        QTest::qWait(300);
        ::kill(pid_t(p->processId()), SIGINT);
        QElapsedTimer t;
        t.start();
        QVERIFY(p->waitForFinished(5000));
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(p->exitCode(), 128 + SIGINT);
        QVERIFY(till.get("tartiport").isEmpty());
    }

    // The fleet report names the scale's row as the window does.
    void fleetReportNamesTheScale()
    {
        Till till;
        till.set("tartiport", "2");
        till.set("tartiprotokol", "yazdir");
        FakeScale scale(*till.pairs[1], FakeScale::Protocol::PrintLine, line(4800),
                        {{FakeWeight::Kind::Stable, "0.750"}});
        const FleetRun fleet = RunFleetPlaybook(
            QStringLiteral(FLEET_PLAYBOOK), m_scratch.path(), "    vorkasta_args: [\"--only\", \"scale\"]\n",
            QStringLiteral("    kasa-terazi: {vorkasta_path: \"%1/vorkasta\"}\n").arg(till.path()),
            environment());
        QVERIFY2(fleet.started, "ansible-playbook (Debian's ansible-core) is missing");
        QVERIFY2(fleet.exit == 0, fleet.log.constData());
        const QString report = fleet.report;
        QFile html(report + "/fleet.html");
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QVERIFY2(
            page.contains(
                "<tr class=\"s0\"><td>kasa-terazi</td><td>Terazi</td><td></td><td>COM2</td><td>TAMAM</td>"),
            qPrintable(page));
    }

    // --ports names the scale's port from the saved keys and sends it nothing.
    void portsNamesTheScaleWithoutAskingIt()
    {
        Till till;
        till.set("teraziport", "1");
        till.set("tartiport", "2");
        till.set("tartiprotokol", "yazdir");
        FakeScale scale(*till.pairs[1], FakeScale::Protocol::PrintLine, line(4800),
                        {{FakeWeight::Kind::Stable, "1.000"}});
        const Outcome o = till.run({"--ports", "--json"}, environment());
        QCOMPARE(o.exit, 0);
        const QJsonArray ports = o.json()["ports"].toArray();
        QCOMPARE(ports.size(), 3);
        QCOMPARE(ports[0]["use"].toString(), "teraziport (Müşteri ekranı)");
        QCOMPARE(ports[1]["use"].toString(), "tartiport (Terazi)");
        QCOMPARE(ports[2]["use"].toString(), "");
        QCOMPARE(scale.heard().size(), 0);

        const Outcome table = till.run({"--ports"}, environment());
        const QStringList lines = QString::fromUtf8(table.out).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 4 && lines[0].contains("  AYAR  ") &&
                     QRegularExpression("^COM2 .*  tartiport \\(Terazi\\) +BOŞ$").match(lines[2]).hasMatch(),
                 table.out.constData());
    }
};

QTEST_GUILESS_MAIN(tst_findscale)
#include "tst_findscale.moc"
