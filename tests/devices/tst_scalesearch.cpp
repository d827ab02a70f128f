// The search for the scale over the till's ports, on pty pairs: the display's port and a port
// another program holds are skipped and named, the scale is found with its settings and saved.
#include "devices/scalesearch.h"
#include "platform/mscomm.h"
#include "settings/keys.h"
#include "settings/scalesettings.h"
#include "support/fakescale.h"
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace devices;

namespace {

QString framingOf(const LineSettings& line)
{
    return QStringLiteral("%1%2%3")
        .arg(line.dataBits)
        .arg(QLatin1Char(line.parity))
        .arg(line.stopTenths / 10);
}

} // namespace

class tst_scalesearch : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFolder> m_folder;
    std::vector<std::unique_ptr<PtyPair>> m_pairs; // COM1, COM2, COM3
    MSCommPorts m_real;
    WatchedPorts m_ports{m_real}; // a pty cannot hold 7E1: the fakes learn it from here

private slots:
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        for (int n = 1; n <= 3; ++n) {
            m_pairs.push_back(std::make_unique<PtyPair>());
            QVERIFY2(m_pairs.back()->error().isEmpty(), qPrintable(m_pairs.back()->error()));
            QVERIFY(m_pairs.back()->linkAs(m_folder->path(), n));
        }
    }
    void cleanup()
    {
        m_pairs.clear();
        m_folder.reset();
    }

    // The display on COM1, the scale on COM2, COM3 held by another program.
    void findsTheScaleAndSavesIt_data()
    {
        QTest::addColumn<int>("fake");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("requestsHeard"); // -1: not counted

        QTest::newRow("small market scale at 4800 8N1")
            << int(FakeScale::Protocol::PrintLine) << 4800 << "8N1"
            << "yazdir" << -1;
        QTest::newRow("toledo set to 8N1") << int(FakeScale::Protocol::Toledo) << 9600 << "8N1"
                                           << "toledo-8n1" << -1;
        // Where it streams garbage nothing is asked; only the two settings that are asked before
        // anything was listened to there hear a request.
        QTest::newRow("continuous scale at 19200") << int(FakeScale::Protocol::Continuous) << 19200 << "8N1"
                                                   << "surekli" << 2;
    }
    void findsTheScaleAndSavesIt()
    {
        QFETCH(int, fake);
        QFETCH(int, speed);
        QFETCH(QString, framing);
        QFETCH(QString, word);
        QFETCH(int, requestsHeard);

        m_folder->set(keys::DisplayPort, "1");
        m_folder->set(keys::DisplaySpeed, "9600");
        FakeScale display(*m_pairs[0], FakeScale::Protocol::Mute, LineOf(9600, Framing::EightN1), {});
        FakeScale scale(*m_pairs[1], FakeScale::Protocol(fake),
                        LineOf(speed, framing == "7E1" ? Framing::SevenE1 : Framing::EightN1),
                        {{FakeWeight::Kind::Stable, "1.500"}});
        QVERIFY2(scale.error().isEmpty(), qPrintable(scale.error()));
        PortHolder other(m_pairs[2]->programDevice());
        QCOMPARE(other.said(), QByteArray("held"));

        ScaleSearchOptions options = SearchOptionsFor(ayarmodul::DeviceSettings::ReadFrom(m_folder->file()));
        QCOMPARE(options.displayPort, 1);
        options.listenMs = 150;
        options.answerMs = 150;
        std::atomic<bool> stop{false};
        QList<ScaleSearchProgress> reports;
        const ScaleSearchResult r =
            SearchScales(m_ports, options, stop, [&](const ScaleSearchProgress& p) { reports << p; });

        QCOMPARE(r.found.size(), 1);
        const ScaleSite& site = r.found[0].site;
        QCOMPARE(site.com, 2);
        QCOMPARE(site.device, m_pairs[1]->programDevice());
        QCOMPARE(site.speed, speed);
        QCOMPARE(FramingName(site.framing), framing);
        QCOMPARE(site.protocolWord(), word);
        QCOMPARE(r.found[0].frame.turkishWeight(), QStringLiteral("1,500 kg"));

        QCOMPARE(r.skipped.size(), 2);
        QCOMPARE(r.skipped[0].com, 1);
        QCOMPARE(r.skipped[0].device, m_pairs[0]->programDevice());
        QCOMPARE(r.skipped[0].why, QStringLiteral("müşteri ekranının portu (teraziport)"));
        QCOMPARE(r.skipped[1].com, 3);
        QVERIFY2(r.skipped[1].why.contains("başka bir program kullanıyor"), qPrintable(r.skipped[1].why));
        QCOMPARE(display.heard().size(), 0); // never opened, nothing sent
        QCOMPARE(r.searchedPorts, 1);
        QVERIFY(!r.stopped && !r.timedOut);
        if (requestsHeard >= 0)
            QCOMPARE(scale.heard().size(), requestsHeard);

        // Progress counts up to its total, within the limit it announced from the start.
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.first().done, 0);
        QCOMPARE(reports.last().done, reports.last().total);
        for (qsizetype i = 1; i < reports.size(); ++i) {
            QVERIFY(reports[i].done > reports[i - 1].done);
            QCOMPARE(reports[i].total, reports[0].total);
            QCOMPARE(reports[i].limitMs, r.limitMs);
        }
        QVERIFY2(r.elapsedMs <= r.limitMs,
                 qPrintable(QStringLiteral("%1 > %2").arg(r.elapsedMs).arg(r.limitMs)));

        // Saved, the settings read the scale as found.
        const Result saved = scalesettings::Save(site.com, site.speed, site.protocolWord(), m_folder->file());
        QVERIFY2(saved, qPrintable(saved.reason));
        QCOMPARE(m_folder->get(keys::ScalePort), QStringLiteral("2"));
        QCOMPARE(m_folder->get(keys::ScaleSpeed), QString::number(speed));
        QCOMPARE(m_folder->get(keys::ScaleProtocol), word);
        QCOMPARE(m_folder->get(keys::DisplayPort), QStringLiteral("1"));
        const Verdict v = CheckScale(m_ports, ayarmodul::DeviceSettings::ReadFrom(m_folder->file()),
                                     ScaleTiming{300, 300, 700, 40});
        QCOMPARE(v.message, QStringLiteral("TERAZİ OKUNDU: 1,500 kg"));
    }

    // A silent port: every speed, both framings and every request reach it, and the search ends
    // by its limit having found nothing.
    void aSilentPortHearsEverySetting()
    {
        FakeScale silent(*m_pairs[0], FakeScale::Protocol::Mute, LineOf(9600, Framing::EightN1), {});
        ScaleSearchOptions options;
        options.ports = {1};
        options.listenMs = 60;
        options.answerMs = 60;
        std::atomic<bool> stop{false};
        int total = 0, done = 0;
        const ScaleSearchResult r = SearchScales(m_ports, options, stop, [&](const ScaleSearchProgress& p) {
            total = p.total;
            done = p.done;
        });
        QVERIFY(r.found.isEmpty());
        QVERIFY(r.skipped.isEmpty());
        QVERIFY(!r.stopped && !r.timedOut);
        QCOMPARE(total, 4 * 2 * 4); // speeds, framings, protocols
        QCOMPARE(done, total);
        QVERIFY(r.elapsedMs <= r.limitMs);

        QSet<QString> heard;
        for (const FakeScale::Heard& h : silent.heard())
            heard << QStringLiteral("%1 %2 %3")
                         .arg(h.line.speed)
                         .arg(framingOf(h.line), QString::fromLatin1(h.bytes.toHex()));
        QSet<QString> expected;
        for (int speed : {2400, 4800, 9600, 19200})
            for (const char* framing : {"7E1", "8N1"})
                for (const char* request : {"57", "570d", "50"}) // W, W CR, P
                    expected << QStringLiteral("%1 %2 %3")
                                    .arg(speed)
                                    .arg(QLatin1String(framing), QLatin1String(request));
        QCOMPARE(heard, expected);
    }

    // A stop ends the search within the window it is in, not after the whole search.
    void aStopEndsTheSearch()
    {
        ScaleSearchOptions options;
        options.ports = {1};
        options.listenMs = 5000;
        options.answerMs = 5000;
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
        const ScaleSearchResult r = SearchScales(m_ports, options, stop);
        stopper.join();
        QVERIFY(r.stopped);
        QVERIFY(r.found.isEmpty());
        QVERIFY2(r.elapsedMs < 5000, qPrintable(QString::number(r.elapsedMs)));
    }
};

QTEST_GUILESS_MAIN(tst_scalesearch)
#include "tst_scalesearch.moc"
