// Asking a printer for its own state over its queue's link. Socket and serial printers sit behind
// real queues of a private print server (a fake ESC/POS printer on loopback TCP, or on the far end
// of a pty pair); a USB printer cannot exist here, so its node's system calls and its sysfs tree
// are made in memory and a temporary folder, and the real decision code runs on them.
#include "devices/printerask.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "platform/cups/cupsprinting.h"
#include "platform/mscomm.h"
#include "platform/usbprinters.h"
#include "support/cupsharness.h"
#include "support/fakeescpos.h"
#include "support/fakeusbnodes.h"
#include "support/ptypair.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Outcome = devices::OwnWord::Outcome;

namespace {

QString letterAndMessage(const devices::Verdict& v)
{
    const char* letter = v.state == devices::State::Ok ? "O" : v.state == devices::State::Warning ? "W" : "F";
    return QString(letter) + QLatin1Char(' ') + v.message;
}

QString outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Answered:
        return "Answered";
    case Outcome::NoAnswer:
        return "NoAnswer";
    case Outcome::Busy:
        return "Busy";
    case Outcome::Denied:
        return "Denied";
    case Outcome::NotAsked:
        break;
    }
    return "NotAsked";
}

QString loginName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("KULLANICI");
}

const QByteArray dleEot1To4("\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04", 12);

struct UsbCase
{
    QList<FakeNode> printers; // lp0, lp1, ...
    QString uri;
    QString outcome;
    QString verdict; // after a printed receipt: state letter and message
    QString detail;  // what the detail begins with
    int asked = 0;   // the node that was opened, -1 for none
    QByteArray written = dleEot1To4;
};

} // namespace

Q_DECLARE_METATYPE(UsbCase)

class tst_printerask : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_server;

    // The ask after a job, as the window and the check make it: the receipt handed to the queue,
    // followed until the server calls it printed, then the printer asked.
    devices::Verdict printAndAsk(CupsPrinting& printing, const QString& queue,
                                 const devices::PrinterLinks& links, devices::OwnWord* word = nullptr)
    {
        const PrintResult r = printercheck::HandOff(printing, queue, QStringLiteral("FİŞ"));
        if (!r || r.job <= 0) {
            qWarning("not queued: %s", qPrintable(r.reason));
            return {};
        }
        PrintFollower follower(printing, queue, r.job, 20s, nullptr);
        QSignalSpy followed(&follower, &PrintFollower::finished);
        if (!followed.wait(25000) || !followed.first().at(0).toBool()) {
            qWarning("the job did not print");
            return {};
        }
        const devices::Verdict printed = printercheck::Followed(1, queue, true, {});
        devices::PrinterAsk ask(printing, queue, r.job, links);
        QSignalSpy done(&ask, &devices::PrinterAsk::finished);
        if (!done.wait(5000))
            qWarning("the ask did not end");
        if (word)
            *word = ask.word();
        return printercheck::WithOwnWord(printed, ask.word(), printercheck::Use::Print);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
    }

    // A receipt printer on a socket queue takes the job, then answers on the same port once the
    // server has finished with it.
    void socketQueue_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("detail");
        QTest::newRow("ready") << int(FakeEscPos::State::Ready) << "O FİŞ BASILDI"
                               << "Yazıcı hazır (TCP 127.0.0.1:";
        QTest::newRow("paper near end")
            << int(FakeEscPos::State::PaperNearEnd)
            << "W Bar YAZICISI UYARI VERİYOR\nKağıt azaldı. Rulo bitmeden yenisini hazırlayın."
            << "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın. (TCP";
        QTest::newRow("paper end")
            << int(FakeEscPos::State::PaperEnd)
            << "F Bar YAZICISI FİŞİ BASAMADI\nKağıt bitti. Yazıcıya kağıt takıp yeniden test edin."
            << "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin. (TCP";
        QTest::newRow("cover open")
            << int(FakeEscPos::State::CoverOpen)
            << "F Bar YAZICISI FİŞİ BASAMADI\nYazıcının kapağı açık. Kapağı kapatıp yeniden test edin."
            << "Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin. (TCP";
        QTest::newRow("silent") << int(FakeEscPos::State::Silent) << "O FİŞ BASILDI"
                                << "Yazıcının durumu alınamadı. 500 ms içinde yanıt gelmedi. Yazıcının açık "
                                   "olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin. (TCP";
    }
    void socketQueue()
    {
        QFETCH(int, state);
        QFETCH(QString, verdict);
        QFETCH(QString, detail);
        FakeEscPos printer{FakeEscPos::State(state)};
        const quint16 port = printer.listen();
        QVERIFY(port);
        QVERIFY(m_server->addRawQueue("Bar", port));
        CupsPrinting printing;
        devices::OwnWord word;
        const devices::Verdict v = printAndAsk(printing, "Bar", {}, &word);
        QCOMPARE(letterAndMessage(v), verdict);
        QVERIFY2(v.detail.startsWith(detail), qPrintable(v.detail));
        // The receipt is the one job; the status requests came on a connection of their own.
        QCOMPARE(printer.jobs.size(), 1);
        QVERIFY(printer.jobs.first().startsWith("\x1b@")); // ESC/POS from the start
        QVERIFY(printer.statusRequests >= 1);
    }

    // A print server that hangs once the job is done: the limit holds for the whole ask, the
    // server's own (10 s) does not stretch it.
    void theLimitHoldsWhateverHangs()
    {
        FakeEscPos printer;
        const quint16 port = printer.listen();
        QVERIFY(port);
        QVERIFY(m_server->addRawQueue("Bar", port));
        CupsPrinting printing;
        const PrintResult r = printercheck::HandOff(printing, "Bar", QStringLiteral("FİŞ"));
        QVERIFY2(r && r.job > 0, qPrintable(r.reason));
        QTRY_COMPARE_WITH_TIMEOUT(printer.jobs.size(), 1, 20000);
        PausedServer hung(*m_server, 20s);
        devices::PrinterAsk ask(printing, "Bar", r.job, {}, 300ms);
        QSignalSpy done(&ask, &devices::PrinterAsk::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(outcomeName(ask.word().outcome), QString("NoAnswer"));
        QCOMPARE(ask.word().why, QString("300 ms içinde yanıt gelmedi."));
        QCOMPARE(printer.statusRequests, 0);
    }

    // A printer switched off, or no printer at that port: the verdict stands, the reason said.
    void socketPrinterAway()
    {
        DeadPort off;
        QueueState q;
        q.ok = q.found = q.accepting = true;
        q.state = 3;
        q.deviceUri = QStringLiteral("socket://127.0.0.1:%1").arg(off.port());
        devices::PrinterAsk ask(q, {});
        QSignalSpy done(&ask, &devices::PrinterAsk::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(outcomeName(ask.word().outcome), QString("NoAnswer"));
        QCOMPARE(ask.word().why, QString("Yazıcı bu portta bağlantı kabul etmiyor."));
        const devices::Verdict v = printercheck::WithOwnWord(printercheck::Followed(1, "Bar", true, {}),
                                                             ask.word(), printercheck::Use::Print);
        QCOMPARE(letterAndMessage(v), QString("O FİŞ BASILDI"));
    }

    // While the server sends a job, the one connection such a printer takes is the server's.
    void socketPrinterBusyIsNotAsked()
    {
        FakeEscPos printer;
        const quint16 port = printer.listen();
        QVERIFY(port);
        QueueState q;
        q.ok = q.found = q.accepting = true;
        q.state = 4;
        q.deviceUri = QStringLiteral("socket://127.0.0.1:%1").arg(port);
        devices::PrinterAsk ask(q, {});
        QSignalSpy done(&ask, &devices::PrinterAsk::finished);
        QVERIFY(!ask.done()); // the word comes from the event loop, where it can be listened to
        QVERIFY(done.wait(5000));
        QCOMPARE(outcomeName(ask.word().outcome), QString("Busy"));
        QCOMPARE(printer.statusRequests, 0);
    }

    // A serial printer on a pty: the print server's serial backend writes the job to the tty, and
    // the program asks on the same tty at the queue's line settings once the job is done.
    void serialQueue_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("paper end")
            << int(FakeEscPos::State::PaperEnd)
            << "F Bar YAZICISI FİŞİ BASAMADI\nKağıt bitti. Yazıcıya kağıt takıp yeniden test edin.";
        QTest::newRow("ready") << int(FakeEscPos::State::Ready) << "O FİŞ BASILDI";
        QTest::newRow("silent") << int(FakeEscPos::State::Silent) << "O FİŞ BASILDI";
    }
    void serialQueue()
    {
        QFETCH(int, state);
        QFETCH(QString, verdict);
        PtyPair pair;
        QVERIFY2(pair.error().isEmpty(), qPrintable(pair.error()));
        FakeEscPos printer{FakeEscPos::State(state)};
        QVERIFY(printer.serve(pair));
        QVERIFY(m_server->run("lpadmin",
                              {"-p", "Bar", "-v",
                               "serial:" + pair.programDevice() + "?baud=19200+bits=8+parity=none+flow=none",
                               "-m", "raw", "-E"}));
        CupsPrinting printing;
        MSCommPorts ports;
        devices::OwnWord word;
        const devices::Verdict v = printAndAsk(printing, "Bar", {&ports, nullptr}, &word);
        QCOMPARE(letterAndMessage(v), verdict);
        QCOMPARE(word.link, "seri " + pair.programDevice() + " 19200 8N1");
        QVERIFY(printer.printed.startsWith("\x1b@"));
        QCOMPARE(printer.statusRequests, state == int(FakeEscPos::State::Silent) ? 1 : 4);
    }

    // One table for USB printers: the fake nodes stand in for the system calls; the search in
    // sysfs, the port status, DLE EOT and the verdict are the real code's.
    void usbPrinter_data()
    {
        QTest::addColumn<UsbCase>("c");
        const QByteArray epson = "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;SN:A1;";
        const QString uri = "usb://EPSON/TM-T20II?serial=A1";
        const QByteArray ready("\x12\x12\x12\x12"), paperEnd("\x1a\x32\x12\x72");
        const auto printer = [&](QByteArray answers, QByteArray id = {}) {
            FakeNode n;
            n.id = id.isEmpty() ? epson : id;
            n.answers = answers;
            return n;
        };
        const QString printed = "O FİŞ BASILDI";
        const QString noPaper =
            "F Kasa YAZICISI FİŞİ BASAMADI\nKağıt bitti. Yazıcıya kağıt takıp yeniden test edin.";
        const QString who = "; EPSON TM-T20II, seri no A1";

        QTest::newRow("paper end") << UsbCase{
            {printer(paperEnd)},
            uri,
            "Answered",
            noPaper,
            "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin. (USB EPSON TM-T20II)" + who};
        QTest::newRow("cover open") << UsbCase{
            {printer("\x1a\x16\x12\x12")},
            uri,
            "Answered",
            "F Kasa YAZICISI FİŞİ BASAMADI\nYazıcının kapağı açık. Kapağı kapatıp yeniden test edin.",
            "Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin."};
        QTest::newRow("near end") << UsbCase{
            {printer("\x12\x12\x12\x1e")},
            uri,
            "Answered",
            "W Kasa YAZICISI UYARI VERİYOR\nKağıt azaldı. Rulo bitmeden yenisini hazırlayın.",
            "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın."};
        QTest::newRow("ready") << UsbCase{{printer(ready)}, uri, "Answered", printed, "Yazıcı hazır"};
        // Silent to DLE EOT, the port status still tells: its bits, active high and low.
        QTest::newRow("silence, port ready")
            << UsbCase{{printer({})}, uri, "Answered", printed, "Yazıcı hazır", 0, "\x10\x04\x01"};
        FakeNode portEmpty = printer({});
        portEmpty.port = 0x38;
        QTest::newRow("silence, port says paper empty")
            << UsbCase{{portEmpty},
                       uri,
                       "Answered",
                       noPaper,
                       "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.",
                       0,
                       "\x10\x04\x01"};
        FakeNode portOffline = printer({});
        portOffline.port = 0x08;
        QTest::newRow("silence, port not selected")
            << UsbCase{{portOffline},
                       uri,
                       "Answered",
                       "F Kasa YAZICISI FİŞİ BASAMADI\nYazıcı kapalı ya da bağlı değil. Yazıcının açık "
                       "olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin.",
                       "Yazıcı kapalı ya da bağlı değil. Yazıcının açık olduğunu, kağıdını ve kablosunu "
                       "kontrol edip yeniden test edin.",
                       0,
                       "\x10\x04\x01"};
        FakeNode oneWay = printer(ready);
        oneWay.backChannel = false;
        oneWay.port = 0x10;
        QTest::newRow("no back channel, port error")
            << UsbCase{{oneWay},
                       uri,
                       "Answered",
                       "F Kasa YAZICISI FİŞİ BASAMADI\nYazıcı hata bildiriyor. Yazıcıyı kapatıp açın, "
                       "sürerse yazıcının servisini arayın.",
                       "Yazıcı hata bildiriyor. Yazıcıyı kapatıp açın, sürerse yazıcının servisini arayın.",
                       0,
                       {}};
        // Read as part of the answer, an old byte would shift every byte after it.
        FakeNode stale = printer(paperEnd);
        stale.stale = "\x12";
        QTest::newRow("stale byte before the answer") << UsbCase{
            {stale}, uri, "Answered", noPaper, "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."};
        FakeNode held = printer(paperEnd);
        held.openError = EBUSY;
        QTest::newRow("EBUSY") << UsbCase{
            {held},
            uri,
            "Busy",
            printed,
            "Yazıcının durumu alınamadı. Yazıcıyı şu an başka bir program kullanıyor.",
            -1,
            {}};
        FakeNode taken = printer(paperEnd);
        taken.hasNode = false;
        QTest::newRow("node taken by the print server")
            << UsbCase{{taken}, uri, "Busy", printed, "Yazıcının durumu alınamadı. Yazıcıyı şu an", -1, {}};
        FakeNode unplugged = printer(paperEnd);
        unplugged.goneAfter = 1;
        QTest::newRow("ENODEV in the middle of a read")
            << UsbCase{{unplugged},
                       uri,
                       "NoAnswer",
                       printed,
                       "Yazıcının durumu alınamadı. Yazıcının bağlantısı kesildi.",
                       0,
                       QByteArray("\x10\x04\x01\x10\x04\x02", 6)};
        FakeNode denied = printer(paperEnd);
        denied.openError = EACCES;
        const QString fix =
            QString("Bu kullanıcının USB yazıcıya erişim izni yok: %1 kullanıcısını lp grubuna "
                    "ekleyin (sudo adduser %1 lp) ve oturumu yeniden açın.")
                .arg(loginName());
        QTest::newRow("no permission")
            << UsbCase{{denied},
                       uri,
                       "Denied",
                       "W Kasa YAZICISI UYARI VERİYOR\nYazıcının durumu alınamadı. " + fix,
                       "Yazıcının durumu alınamadı. " + fix,
                       -1,
                       {}};
        QTest::newRow("serial matches no node")
            << UsbCase{{printer(paperEnd)},
                       "usb://EPSON/TM-T20II?serial=ZZ9",
                       "NoAnswer",
                       printed,
                       "Yazıcının durumu alınamadı. Seri numarası ZZ9 olan yazıcı USB'de bulunamadı.",
                       -1,
                       {}};
        const QByteArray twin = "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;SN:B2;";
        QTest::newRow("twins, the second") << UsbCase{{printer(ready), printer(paperEnd, twin)},
                                                      "usb://EPSON/TM-T20II?serial=B2",
                                                      "Answered",
                                                      noPaper,
                                                      "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.",
                                                      1};
        QTest::newRow("twins, the first") << UsbCase{
            {printer(ready), printer(paperEnd, twin)}, uri, "Answered", printed, "Yazıcı hazır", 0};
        // DLE EOT could come out as text on another printer language.
        QTest::newRow("laser printer")
            << UsbCase{{printer(paperEnd, "MFG:HP;CMD:PJL,PCL,POSTSCRIPT;MDL:LaserJet 400;SN:A1;")},
                       "usb://HP/LaserJet%20400?serial=A1",
                       "Answered",
                       printed,
                       "Yazıcı hazır",
                       0,
                       {}};
        FakeNode deviceSerial = printer(paperEnd, "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;");
        deviceSerial.usbSerial = "A1";
        QTest::newRow("serial number of the USB device") << UsbCase{
            {deviceSerial}, uri, "Answered", noPaper, "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."};
    }
    void usbPrinter()
    {
        QFETCH(UsbCase, c);
        QTemporaryDir sys;
        QVERIFY(makeSysfs(sys.path(), c.printers));
        auto nodes = std::make_shared<FakeNodes>(sys.path());
        for (int i = 0; i < c.printers.size(); ++i)
            nodes->nodes.insert(QStringLiteral("/dev/usb/lp%1").arg(i), c.printers[i]);
        QueueState q;
        q.ok = q.found = q.accepting = true;
        q.state = 3;
        q.deviceUri = c.uri;
        devices::PrinterAsk ask(q, {nullptr, nodes});
        QSignalSpy done(&ask, &devices::PrinterAsk::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(outcomeName(ask.word().outcome), c.outcome);
        const devices::Verdict v = printercheck::WithOwnWord(printercheck::Followed(1, "Kasa", true, {}),
                                                             ask.word(), printercheck::Use::Print);
        QCOMPARE(letterAndMessage(v), c.verdict);
        QVERIFY2(v.detail.startsWith(c.detail), qPrintable(v.detail));
        for (int i = 0; i < c.printers.size(); ++i) {
            const FakeNode& n = nodes->nodes[QStringLiteral("/dev/usb/lp%1").arg(i)];
            QCOMPARE(n.opened, i == c.asked);
            QCOMPARE(n.closed, n.opened); // closed at once
            QCOMPARE(n.written, i == c.asked ? c.written : QByteArray());
        }
    }
};

QTEST_GUILESS_MAIN(tst_printerask)
#include "tst_printerask.moc"
