#include "devices/servicereceipt.h"
#include "platform/cups/cupsprinting.h"
#include "support/cupsharness.h"
#include "support/escposreader.h"

#include <QSignalSpy>
#include <QTest>
#include <cctype>

using escposreader::Item;

// The service receipt through a private print server: a raw queue hands its bytes to a listener
// on the loopback, where the reader reads them as the printer would.
class tst_serviceprint : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_cups;
    PrinterListener m_printer;

    devices::Verdict print(devices::ServiceReceiptTest::Setup setup, bool giveUp = false)
    {
        CupsPrinting printing;
        devices::ServiceReceiptTest test(printing, std::move(setup));
        QSignalSpy finished(&test, &devices::ServiceReceiptTest::finished);
        test.start();
        if (giveUp && finished.isEmpty())
            test.giveUp();
        if (finished.isEmpty())
            finished.wait(60000);
        [&] { QCOMPARE(finished.size(), 1); }();
        return test.verdict();
    }

    static devices::ServiceReceiptTest::Setup setup(const QString& queue)
    {
        devices::ServiceReceiptTest::Setup s;
        s.slot = 2;
        s.queue = queue;
        s.identity = {QStringLiteral("EPSON"), QStringLiteral("TM-T20III"), QStringLiteral("X7A1234567")};
        return s;
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY2(m_cups->error().isEmpty(), qPrintable(m_cups->error()));
    }
    void init() { m_printer.jobs.clear(); }

    // One receipt for each head width, at the width and in the code page the queue's options name.
    void printsAtTheQueuesWidth_data()
    {
        QTest::addColumn<QString>("dotsOption");
        QTest::addColumn<QString>("encodingOption");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QList<int>>("codePages");
        QTest::addColumn<QString>("message");
        QTest::newRow("58 mm") << "384"
                               << "" << 384 << QList<int>{13} << "SERVİS FİŞİ BASILDI";
        QTest::newRow("80 mm, 512 dots") << "512"
                                         << "cp1254" << 512 << QList<int>{48} << "SERVİS FİŞİ BASILDI";
        QTest::newRow("80 mm, 576 dots") << "576"
                                         << "utf-8" << 576 << QList<int>{} << "SERVİS FİŞİ BASILDI";
        QTest::newRow("no option") << ""
                                   << "" << 576 << QList<int>{13} << "SERVİS FİŞİ BASILDI";
        QTest::newRow("unknown width") << "600"
                                       << "" << 576 << QList<int>{13}
                                       << "SERVİS FİŞİ BASILDI\nBilinmeyen nokta genişliği '600' "
                                          "(vorkasta-dots-default), 576 kullanılır";
    }
    void printsAtTheQueuesWidth()
    {
        QFETCH(QString, dotsOption);
        QFETCH(QString, encodingOption);
        QFETCH(int, dots);
        QFETCH(QList<int>, codePages);
        QFETCH(QString, message);
        QString queue = QStringLiteral("servis");
        for (const char c : QByteArray(QTest::currentDataTag()))
            if (std::isalnum(uchar(c)))
                queue += QLatin1Char(c);
        QVERIFY(m_cups->addRawQueue(queue, m_printer.port()));
        if (!dotsOption.isEmpty())
            QVERIFY(m_cups->setOption(queue, "vorkasta-dots-default", dotsOption));
        if (!encodingOption.isEmpty())
            QVERIFY(m_cups->setOption(queue, "vorkasta-encoding-default", encodingOption));

        const devices::Verdict v = print(setup(queue));
        QCOMPARE(v.message, message);
        QCOMPARE(v.state, message.contains('\n') ? devices::State::Warning : devices::State::Ok);
        QCOMPARE(v.kind, QStringLiteral("service"));
        QCOMPARE(v.slot, 2);
        QVERIFY2(v.detail.contains(QStringLiteral("%1 nokta").arg(dots)), qPrintable(v.detail));

        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 10000);
        const escposreader::Reading r =
            escposreader::Read(m_printer.jobs[0], {dots, encodingOption == QLatin1String("utf-8")});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.codePages, codePages);
        QCOMPARE(r.of(Item::Raster).size(), 2);
        QCOMPARE(r.of(Item::Raster)[0].dots, dots);
        QVERIFY(r.lines().contains(
            escpos::Encode(QStringLiteral("Kuyruk: ") + queue,
                           escpos::EncodingNamed(encodingOption).value_or(escpos::Encoding::Cp857))));
        QVERIFY(r.lines().contains("Seri no: X7A1234567"));
        QCOMPARE(r.items.last().kind, Item::FullCut);
        QTRY_COMPARE(m_cups->jobCount("not-completed", queue), 0);
    }

    // A queue whose printer does not take ESC/POS gets nothing, and the user is told why.
    void refusedWhereCommandsWouldPrintAsText_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("why");
        QTest::newRow("driver queue") << true << "bu kuyrukta yazıcı sürücüsü var";
        QTest::newRow("raw queue set to plain text")
            << false << "bu kuyruk düz metin alıyor (vorkasta-encoding-default=text)";
    }
    void refusedWhereCommandsWouldPrintAsText()
    {
        QFETCH(bool, driver);
        QFETCH(QString, why);
        const QString queue = driver ? QStringLiteral("surucu") : QStringLiteral("duzmetin");
        QVERIFY(driver ? m_cups->addDriverQueue(queue, m_printer.port())
                       : m_cups->addRawQueue(queue, m_printer.port()));
        if (!driver)
            QVERIFY(m_cups->setOption(queue, "vorkasta-encoding-default", "text"));

        const devices::Verdict v = print(setup(queue));
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.message, queue +
                                QStringLiteral(" YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ\n"
                                               "Servis fişi ham bir ESC/POS kuyruğu ister; ") +
                                why);
        QCOMPARE(m_cups->jobCount("all", queue), 0);
        QVERIFY(m_printer.jobs.isEmpty());
    }

    // A paused queue would only hold the receipt: refused with the printer test's words.
    void pausedQueueGetsNothing()
    {
        QVERIFY(m_cups->addRawQueue("durdu", m_printer.port()));
        QVERIFY(m_cups->disable("durdu"));
        const devices::Verdict v = print(setup("durdu"));
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.headline(), QStringLiteral("durdu YAZICISI DURDURULMUŞ"));
        QCOMPARE(v.kind, QStringLiteral("service"));
        QCOMPARE(m_cups->jobCount("all", "durdu"), 0);
    }

    // A printer that takes nothing: given up on, the job is cancelled so it cannot print later.
    void givenUpIsCancelled()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("kapali", off.port()));
        const devices::Verdict v = print(setup("kapali"), true);
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.headline(), QStringLiteral("kapali YAZICISI SERVİS FİŞİNİ BASAMADI"));
        QCOMPARE(m_cups->jobCount("all", "kapali"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount("not-completed", "kapali"), 0, 10000);
    }
};

QTEST_MAIN(tst_serviceprint)
#include "tst_serviceprint.moc"
