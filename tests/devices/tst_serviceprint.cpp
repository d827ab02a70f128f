/*
 * Runs the service receipt test against a private print server and checks both its verdict and the
 * ESC/POS bytes that actually arrive. Each case adds a queue that points at the in-process
 * listener, or at a dead port, sets any queue options, and runs devices::ServiceReceiptTest
 * through CupsPrinting or through the UsbQueue wrapper until its finished signal. The verdict's
 * state, message and detail are compared, then the listener's captured job is parsed with
 * escposreader, and the server's job counts confirm that nothing is left pending, or that refused
 * cases never made a job. The server starts once for the whole run and queues stay on it, so each
 * case or row uses its own queue name.
 */
#include "devices/servicereceipt.h"
#include "platform/cups/cupsprinting.h"
#include "support/cupsharness.h"
#include "support/escposreader.h"
#include "support/fakeusbnodes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cctype>

using escposreader::Item;

namespace {

// The print server's queue as a USB printer's: the same queue, its device URI said to be usb://,
// so that the ask goes to the in-memory node while the bytes still reach the loopback listener.
class UsbQueue final : public Printing
{
public:
    // Forwards every Printing call to its own CupsPrinting. Only queueState is changed: its
    // deviceUri is replaced with the given URI.
    explicit UsbQueue(QString uri) : m_uri(std::move(uri)) {}
    QueueState queueState(const QString& name) override
    {
        // The real state is fetched first, so every other field still comes from the server.
        QueueState s = m_cups.queueState(name);
        s.deviceUri = m_uri;
        return s;
    }
    PrinterList installedPrinters() override { return m_cups.installedPrinters(); }
    QString currentPrinter() override { return m_cups.currentPrinter(); }
    void setCurrentPrinter(const QString& name) override { m_cups.setCurrentPrinter(name); }
    PrintResult printText(const QString& text) override { return m_cups.printText(text); }
    PrintResult printTextOn(const QString& q, const QString& text) override
    {
        return m_cups.printTextOn(q, text);
    }
    PrintResult endDocument() override { return m_cups.endDocument(); }
    PrintResult printDocument(const QString& q, const QString& text, const QString& code) override
    {
        return m_cups.printDocument(q, text, code);
    }
    void askJob(const QString& q, int job, bool withQueue, QObject* context,
                std::function<void(const JobState&)> done) override
    {
        m_cups.askJob(q, job, withQueue, context, std::move(done));
    }
    void cancelJob(const QString& q, int job) override { m_cups.cancelJob(q, job); }
    void cancelJobAndWait(const QString& q, int job, std::chrono::milliseconds limit) override
    {
        m_cups.cancelJobAndWait(q, job, limit);
    }
    PrintResult sendRaw(const QString& q, const QByteArray& bytes) override
    {
        return m_cups.sendRaw(q, bytes);
    }
    JobsLeft endJobs() override { return m_cups.endJobs(); }

private:
    // This CupsPrinting is separate from the one that print() creates for the other cases.
    CupsPrinting m_cups;
    QString m_uri;
};

} // namespace

// The service receipt through a private print server: a raw queue hands its bytes to a listener
// on the loopback, where the reader reads them as the printer would.
class tst_serviceprint : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_cups;
    // The port that every queue sends to. jobs collects the bytes of each received job and is
    // cleared before each case.
    PrinterListener m_printer;

    // Runs one receipt test on a fresh CupsPrinting, waits up to 60 s for its single finished
    // signal and returns its verdict.
    devices::Verdict print(devices::ServiceReceiptTest::Setup setup, bool giveUp = false)
    {
        CupsPrinting printing;
        devices::ServiceReceiptTest test(printing, std::move(setup));
        QSignalSpy finished(&test, &devices::ServiceReceiptTest::finished);
        test.start();
        // The spy is checked first, so a test that already finished inside start() is neither
        // given up on nor waited for.
        if (giveUp && finished.isEmpty())
            test.giveUp();
        if (finished.isEmpty())
            finished.wait(60000);
        // QCOMPARE returns from the function it is in. Wrapping it in a lambda records a failure
        // without leaving print, which must still return a verdict.
        [&] { QCOMPARE(finished.size(), 1); }();
        return test.verdict();
    }

    // Slot 2 and the serial X7A1234567 are what printsAtTheQueuesWidth finds back in v.slot and in
    // the "Seri no" line.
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
        // An empty option is left unset on the queue. codePages lists the code pages the bytes are
        // expected to select, and is empty for the utf-8 row.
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
        // With no dots option the receipt is printed at 576 dots.
        QTest::newRow("no option") << ""
                                   << "" << 576 << QList<int>{13} << "SERVİS FİŞİ BASILDI";
        // A width outside the known ones falls back to 576 with a Warning. The queue name in the
        // hint is "servis" plus the alphanumerics of the tag "unknown width", which is
        // servisunknownwidth.
        QTest::newRow("unknown width")
            << "600"
            << "" << 576 << QList<int>{13}
            << "SERVİS FİŞİ BASILDI\nKuyruğun nokta genişliği ayarı '600' "
               "bilinmiyor, 576 kullanılıyor. Ayarı baskı kafasının genişliğine göre "
               "düzeltin (lpadmin -p servisunknownwidth -o vorkasta-dots-default=576).";
    }
    void printsAtTheQueuesWidth()
    {
        QFETCH(QString, dotsOption);
        QFETCH(QString, encodingOption);
        QFETCH(int, dots);
        QFETCH(QList<int>, codePages);
        QFETCH(QString, message);
        QString queue = QStringLiteral("servis");
        // The queue name comes from the data tag, for example "80 mm, 512 dots" becomes
        // servis80mm512dots. This gives each row its own queue on the long-lived server.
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
        // The state is Warning exactly when the expected message has a second line.
        QCOMPARE(v.state, message.contains('\n') ? devices::State::Warning : devices::State::Ok);
        QCOMPARE(v.kind, QStringLiteral("service"));
        QCOMPARE(v.slot, 2);
        QVERIFY2(v.detail.contains(QStringLiteral("%1 nokta").arg(dots)), qPrintable(v.detail));

        // The listener receives the job asynchronously, so its job list is polled for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 10000);
        // The reader is given the expected head width and whether the job is read as UTF-8.
        const escposreader::Reading r =
            escposreader::Read(m_printer.jobs[0], {dots, encodingOption == QLatin1String("utf-8")});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.codePages, codePages);
        QCOMPARE(r.of(Item::Raster).size(), 2);
        QCOMPARE(r.of(Item::Raster)[0].dots, dots);
        // The queue line is encoded as the queue's encoding option names it, falling back to Cp857
        // when EncodingNamed gives no value.
        QVERIFY(r.lines().contains(
            escpos::Encode(QStringLiteral("Kuyruk: ") + queue,
                           escpos::EncodingNamed(encodingOption).value_or(escpos::Encoding::Cp857))));
        QVERIFY(r.lines().contains("Seri no: X7A1234567"));
        QCOMPARE(r.items.last().kind, Item::FullCut);
        // Once printed, no job may be left pending on the queue.
        QTRY_COMPARE(m_cups->jobCount("not-completed", queue), 0);
    }

    // A queue whose printer does not take ESC/POS gets nothing, and the user is told why.
    void refusedWhereCommandsWouldPrintAsText_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("why");
        QTest::newRow("driver queue")
            << true
            << "Bu kuyrukta yazıcı sürücüsü var. Yazıcı için sürücüsüz (raw) bir kuyruk "
               "kurun ve onu seçin.";
        QTest::newRow("raw queue set to plain text")
            << false
            << "Bu kuyruk düz metin alıyor. Kuyruğun kod sayfasını ayarlayın (lpadmin -p duzmetin -o "
               "vorkasta-encoding-default=PC857).";
    }
    void refusedWhereCommandsWouldPrintAsText()
    {
        QFETCH(bool, driver);
        QFETCH(QString, why);
        // Fixed, different names per row, so the driver queue and the raw queue do not collide on
        // the shared server.
        const QString queue = driver ? QStringLiteral("surucu") : QStringLiteral("duzmetin");
        QVERIFY(driver ? m_cups->addDriverQueue(queue, m_printer.port())
                       : m_cups->addRawQueue(queue, m_printer.port()));
        if (!driver)
            QVERIFY(m_cups->setOption(queue, "vorkasta-encoding-default", "text"));

        const devices::Verdict v = print(setup(queue));
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.message,
                 queue +
                     QStringLiteral(" YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ\n"
                                    "Servis fişi yalnızca ham (sürücüsüz) bir ESC/POS kuyruğuna basılır. ") +
                     why);
        // A job count of zero and an empty listener show that the refusal happens before any job
        // is sent.
        QCOMPARE(m_cups->jobCount("all", queue), 0);
        QVERIFY(m_printer.jobs.isEmpty());
    }

    // A paused queue would only hold the receipt: refused with the printer test's words.
    void pausedQueueGetsNothing()
    {
        QVERIFY(m_cups->addRawQueue("durdu", m_printer.port()));
        // The disabled queue still accepts nothing here, and the job count confirms that no job
        // was made.
        QVERIFY(m_cups->disable("durdu"));
        const devices::Verdict v = print(setup("durdu"));
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.headline(), QStringLiteral("durdu YAZICISI DURDURULMUŞ"));
        QCOMPARE(v.kind, QStringLiteral("service"));
        QCOMPARE(m_cups->jobCount("all", "durdu"), 0);
    }

    // Asked before the job, a USB printer tells its make, model and serial from its device ID,
    // and they head the receipt in place of whatever was known before; one that says nothing
    // leaves the receipt without them.
    void identityFromThePrinter_data()
    {
        QTest::addColumn<QByteArray>("deviceId");
        QTest::addColumn<QByteArrayList>("identityLines");
        QTest::addColumn<QString>("detailHas");
        // Semicolon-separated key:value pairs. MFG, MDL and SN become the three identity lines and
        // the detail text.
        QTest::newRow("answers") << QByteArray("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;SN:A1B2;")
                                 << QByteArrayList{"Marka: EPSON", "Model: TM-T20II", "Seri no: A1B2"}
                                 << "yazıcı: EPSON TM-T20II, seri no A1B2";
        // With an empty ID there is no node, so no identity line is printed. The empty detailHas
        // checks nothing.
        QTest::newRow("no node") << QByteArray() << QByteArrayList{} << "";
    }
    void identityFromThePrinter()
    {
        QFETCH(QByteArray, deviceId);
        QFETCH(QByteArrayList, identityLines);
        QFETCH(QString, detailHas);
        QVERIFY(m_cups->addRawQueue("usbfis", m_printer.port()));
        QTemporaryDir sys;
        FakeNode node;
        node.id = deviceId;
        node.answers = QByteArray("\x16\x12\x12\x12", 4); // on line, no fault, paper there
        // The node exists only when there is an ID to answer with.
        node.hasNode = !deviceId.isEmpty();
        QVERIFY(makeSysfs(sys.path(), {node}));
        auto nodes = std::make_shared<FakeNodes>(sys.path());
        // The device path maps to the same fake node that the sysfs tree describes.
        nodes->nodes.insert(QStringLiteral("/dev/usb/lp0"), node);

        UsbQueue printing(QStringLiteral("usb://EPSON/TM-T20II?serial=A1B2"));
        devices::ServiceReceiptTest::Setup s;
        s.slot = 1;
        s.queue = QStringLiteral("usbfis");
        s.askOver = devices::PrinterLinks{nullptr, nodes};
        devices::ServiceReceiptTest test(printing, s);
        QSignalSpy finished(&test, &devices::ServiceReceiptTest::finished);
        test.start();
        // This case waits here itself because it needs the ServiceReceiptTest object afterwards to
        // check the node, unlike print().
        QVERIFY(finished.wait(60000));
        QCOMPARE(test.verdict().state, devices::State::Ok);
        QVERIFY2(test.verdict().detail.contains(detailHas), qPrintable(test.verdict().detail));
        // The node is opened only when it exists.
        QCOMPARE(nodes->nodes[QStringLiteral("/dev/usb/lp0")].opened, node.hasNode);

        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 10000);
        const escposreader::Reading r = escposreader::Read(m_printer.jobs[0], {576, false});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QByteArrayList found;
        for (const QByteArray& line : r.lines())
            if (line.startsWith("Marka") || line.startsWith("Model") || line.startsWith("Seri no"))
                found << line;
        QCOMPARE(found, identityLines);
        // Both rows use the name usbfis, so removing it lets the second row add it fresh.
        QVERIFY(m_cups->removeQueue("usbfis"));
    }

    // A printer that takes nothing: given up on, the job is cancelled so it cannot print later.
    void givenUpIsCancelled()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("kapali", off.port()));
        // The test is given up on right after start, since a dead port never completes the job.
        const devices::Verdict v = print(setup("kapali"), true);
        QCOMPARE(v.state, devices::State::Failed);
        QCOMPARE(v.headline(), QStringLiteral("kapali YAZICISI SERVİS FİŞİNİ BASAMADI"));
        // Exactly one job was made, and giving up cancels it: within 10 s none is left pending.
        QCOMPARE(m_cups->jobCount("all", "kapali"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount("not-completed", "kapali"), 0, 10000);
    }
};

QTEST_MAIN(tst_serviceprint)
#include "tst_serviceprint.moc"
