// The device rules every front-end shares, where they need no peer: what a queue's state allows,
// the print server's words in Turkish, the receipt printer's status bytes and its status probe,
// and what its own word makes of a verdict.
#include "devices/escposstatus.h"
#include "devices/ownword.h"
#include "devices/printercheck.h"
#include "devices/words.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class tst_devicerules : public QObject
{
    Q_OBJECT
    static QueueState readyQueue()
    {
        QueueState q;
        q.ok = q.found = q.accepting = q.raw = true;
        q.state = 3;
        return q;
    }

private slots:
    void queueVerdict_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("checked");  // outcome without printing: state letter, then the message
        QTest::addColumn<bool>("sentOnPrint"); // a test print goes to the queue
        QTest::addColumn<QString>("encoding"); // the queue's vorkasta-encoding-default
        QTest::addColumn<bool>("raw");
        QTest::newRow("idle") << 3 << true << QStringList{} << ""
                              << "O YAZICI HAZIR" << true << "" << true;
        QTest::newRow("paused, CUPS's own message")
            << 5 << true << QStringList{"paused"} << "Paused"
            << "F Kasa YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş" << false << "" << true;
        QTest::newRow("paused, no reason")
            << 5 << true << QStringList{} << ""
            << "F Kasa YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş" << false << "" << true;
        // "-report" is a severity like the others: CUPS says an unplugged printer this way.
        QTest::newRow("paused, printer off")
            << 5 << true << QStringList{"paused", "offline-report"} << ""
            << "F Kasa YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş; Yazıcı kapalı ya da bağlı değil" << false
            << "" << true;
        QTest::newRow("rejecting") << 3 << false << QStringList{} << ""
                                   << "F Kasa YAZICISI DURDURULMUŞ\nYazıcı iş kabul etmiyor" << false << ""
                                   << true;
        QTest::newRow("paper out reported")
            << 3 << true << QStringList{"media-empty-error"} << ""
            << "F Kasa YAZICISI HAZIR DEĞİL\nYazıcının son bildirimi: Kağıt bitti" << true << "" << true;
        QTest::newRow("paper low") << 4 << true << QStringList{"media-low-warning"} << "Printing."
                                   << "W Kasa YAZICISI UYARI VERİYOR\nKağıt azaldı" << true << "" << true;
        QTest::newRow("a report only") << 3 << true << QStringList{"cups-waiting-for-job-completed"} << ""
                                       << "O YAZICI HAZIR" << true << "" << true;
        // An unknown code page prints in the default one, and says so wherever a reason is given.
        const QString unknown =
            "Bilinmeyen kod sayfası 'cp-1254' (vorkasta-encoding-default), PC857 kullanılır";
        QTest::newRow("unknown code page")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\n" + unknown << true << "cp-1254" << true;
        QTest::newRow("unknown code page, driver queue")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\nBilinmeyen kod sayfası 'PC-857' (vorkasta-encoding-default), "
               "düz metin kullanılır"
            << true << " PC-857 " << false;
        QTest::newRow("unknown code page, paper low")
            << 3 << true << QStringList{"media-low-warning"} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\nKağıt azaldı, " + unknown << true << "cp-1254" << true;
        QTest::newRow("unknown code page, paper out reported")
            << 3 << true << QStringList{"media-empty-error"} << ""
            << "F Kasa YAZICISI HAZIR DEĞİL\nYazıcının son bildirimi: Kağıt bitti; " + unknown << true
            << "cp-1254" << true;
        QTest::newRow("unknown code page, paused")
            << 5 << true << QStringList{"paused"} << ""
            << "F Kasa YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş; " + unknown << false << "cp-1254" << true;
        QTest::newRow("unknown code page with a line break keeps one reason line")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\nBilinmeyen kod sayfası 'cp?857' (vorkasta-encoding-default), "
               "PC857 kullanılır"
            << true << "cp\n857" << true;
        QTest::newRow("known code page, any case and blanks")
            << 3 << true << QStringList{} << ""
            << "O YAZICI HAZIR" << true << " CP1254 " << true;
        QTest::newRow("blank code page is none") << 3 << true << QStringList{} << ""
                                                 << "O YAZICI HAZIR" << true << "  " << true;
    }

    void queueVerdict()
    {
        QFETCH(int, state);
        QFETCH(bool, accepting);
        QFETCH(QStringList, reasons);
        QFETCH(QString, message);
        QFETCH(QString, checked);
        QFETCH(bool, sentOnPrint);
        QFETCH(QString, encoding);
        QFETCH(bool, raw);
        QueueState q;
        q.ok = q.found = true;
        q.state = state;
        q.accepting = accepting;
        q.reasons = reasons;
        q.message = message;
        q.encoding = encoding;
        q.raw = raw;
        const auto letter = [](devices::State s) {
            return s == devices::State::Ok ? "O" : s == devices::State::Warning ? "W" : "F";
        };
        const printercheck::QueueDecision look =
            printercheck::JudgeQueue(2, "Kasa", q, printercheck::Use::Check);
        QVERIFY(!look.send);
        QCOMPARE(QString(letter(look.verdict.state)) + ' ' + look.verdict.message, checked);
        QCOMPARE(look.verdict.slot, 2);
        QCOMPARE(look.verdict.target, QString("Kasa"));
        const printercheck::QueueDecision print =
            printercheck::JudgeQueue(2, "Kasa", q, printercheck::Use::Print);
        QCOMPARE(print.send, sentOnPrint);
        if (!sentOnPrint) // refused with the same words as the look
            QCOMPARE(print.verdict.message, look.verdict.message);
    }

    // The queue's note goes with whatever came of the receipt: a printed one is a warning that
    // says it, a failure carries it after the printer's reason.
    void outcomeWithTheQueuesNote()
    {
        QueueState q;
        q.ok = q.found = q.raw = q.accepting = true;
        q.state = 3;
        q.encoding = "utf8x";
        const printercheck::QueueDecision d =
            printercheck::JudgeQueue(4, "Kasa", q, printercheck::Use::Print);
        QVERIFY(d.send);
        const QString note = "Bilinmeyen kod sayfası 'utf8x' (vorkasta-encoding-default), PC857 kullanılır";
        QCOMPARE(d.note, note);

        const devices::Verdict printed = printercheck::Followed(4, "Kasa", true, {}, d.note);
        QCOMPARE(printed.state, devices::State::Warning);
        QCOMPARE(printed.message, "Kasa YAZICISI UYARI VERİYOR\n" + note);
        QCOMPARE(printed.slot, 4);
        const devices::Verdict failed = printercheck::Followed(4, "Kasa", false, "Kağıt bitti", d.note);
        QCOMPARE(failed.state, devices::State::Failed);
        QCOMPARE(failed.message, "Kasa YAZICISI FİŞİ BASAMADI\nKağıt bitti; " + note);
        QCOMPARE(printercheck::NotSent(4, "Kasa", "CUPS yanıt vermiyor", d.note).message,
                 "Kasa YAZICISINA YAZDIRILAMADI\nCUPS yanıt vermiyor; " + note);
        // Without a note, as before.
        QCOMPARE(printercheck::Followed(4, "Kasa", true, {}).message, QString("FİŞ BASILDI"));
        QCOMPARE(printercheck::Followed(4, "Kasa", true, {}).state, devices::State::Ok);
    }

    void queueNotThere()
    {
        QueueState missing;
        missing.ok = true;
        QueueState unasked;
        unasked.reason = "Yazdırma sunucusu (CUPS) yanıt vermiyor";
        for (auto use : {printercheck::Use::Check, printercheck::Use::Print}) {
            const auto m = printercheck::JudgeQueue(1, "Hayalet", missing, use);
            QVERIFY(!m.send);
            QCOMPARE(m.verdict.message, QString("Hayalet YAZICISI BULUNAMADI"));
            const auto u = printercheck::JudgeQueue(1, "Kasa", unasked, use);
            QVERIFY(!u.send);
            QCOMPARE(u.verdict.message,
                     QString("Kasa YAZICISI DENETLENEMEDİ\nYazdırma sunucusu (CUPS) yanıt vermiyor"));
        }
    }

    // The printer's own word on a receipt the server called printed, on a look without printing,
    // on a warning already given and on a failure.
    void ownWordDecides_data()
    {
        QTest::addColumn<QString>("before");   // printed, noted (printed with a note), look, failed
        QTest::addColumn<QString>("outcome");  // Answered, NoAnswer, Busy, Denied, NotAsked
        QTest::addColumn<QByteArray>("bytes"); // DLE EOT 1 to 4 when answered
        QTest::addColumn<QString>("after");    // state letter and message
        QTest::addColumn<QString>("detail");   // what the detail gained
        const QString note = "Bilinmeyen kod sayfası 'x' (vorkasta-encoding-default), PC857 kullanılır";
        const QString tcp = " (TCP 127.0.0.1:9100)";
        QTest::newRow("paper end after a print")
            << "printed"
            << "Answered" << QByteArray("\x1a\x32\x12\x72") << "F Kasa YAZICISI FİŞİ BASAMADI\nKAĞIT BİTTİ"
            << "KAĞIT BİTTİ" + tcp;
        QTest::newRow("cover open at a look")
            << "look"
            << "Answered" << QByteArray("\x1a\x16\x12\x12") << "F Kasa YAZICISI HAZIR DEĞİL\nKAPAK AÇIK"
            << "KAPAK AÇIK" + tcp;
        QTest::newRow("error") << "printed"
                               << "Answered" << QByteArray("\x1a\x52\x12\x12")
                               << "F Kasa YAZICISI FİŞİ BASAMADI\nYAZICI HATA BİLDİRİYOR"
                               << "YAZICI HATA BİLDİRİYOR" + tcp;
        QTest::newRow("off line, no cause") << "look"
                                            << "Answered" << QByteArray("\x1a\x12\x12\x12")
                                            << "F Kasa YAZICISI HAZIR DEĞİL\nYAZICI ÇEVRİMDIŞI"
                                            << "YAZICI ÇEVRİMDIŞI" + tcp;
        QTest::newRow("near end") << "printed"
                                  << "Answered" << QByteArray("\x12\x12\x12\x1e")
                                  << "W Kasa YAZICISI UYARI VERİYOR\nKAĞIT AZALDI"
                                  << "KAĞIT AZALDI" + tcp;
        QTest::newRow("paper end after a noted print")
            << "noted"
            << "Answered" << QByteArray("\x1a\x32\x12\x72")
            << "F Kasa YAZICISI FİŞİ BASAMADI\nKAĞIT BİTTİ; " + note << "KAĞIT BİTTİ" + tcp;
        QTest::newRow("near end after a noted print")
            << "noted"
            << "Answered" << QByteArray("\x12\x12\x12\x1e")
            << "W Kasa YAZICISI UYARI VERİYOR\n" + note + "; KAĞIT AZALDI"
            << "KAĞIT AZALDI" + tcp;
        QTest::newRow("ready") << "printed"
                               << "Answered" << QByteArray("\x12\x12\x12\x12") << "O FİŞ BASILDI"
                               << "yazıcı hazır" + tcp;
        // Many printers never answer: the verdict stands, and the detail says why.
        QTest::newRow("no answer") << "printed"
                                   << "NoAnswer" << QByteArray() << "O FİŞ BASILDI"
                                   << "durum sorulamadı: yazıcı 500 ms içinde yanıt vermedi" + tcp;
        QTest::newRow("no answer at a look") << "look"
                                             << "NoAnswer" << QByteArray() << "O YAZICI HAZIR"
                                             << "durum sorulamadı: yazıcı 500 ms içinde yanıt vermedi" + tcp;
        QTest::newRow("busy") << "printed"
                              << "Busy" << QByteArray() << "O FİŞ BASILDI"
                              << "durum sorulamadı: yazıcı 500 ms içinde yanıt vermedi" + tcp;
        QTest::newRow("denied")
            << "printed"
            << "Denied" << QByteArray()
            << "W Kasa YAZICISI UYARI VERİYOR\ndurum sorulamadı: yazıcı 500 ms içinde yanıt vermedi"
            << "durum sorulamadı: yazıcı 500 ms içinde yanıt vermedi" + tcp;
        QTest::newRow("not asked") << "printed"
                                   << "NotAsked" << QByteArray() << "O FİŞ BASILDI"
                                   << "";
        QTest::newRow("already failed")
            << "failed"
            << "Answered" << QByteArray("\x1a\x32\x12\x72") << "F Kasa YAZICISI FİŞİ BASAMADI\nKağıt bitti"
            << "KAĞIT BİTTİ" + tcp;
    }
    void ownWordDecides()
    {
        QFETCH(QString, before);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, after);
        QFETCH(QString, detail);
        const QString note = "Bilinmeyen kod sayfası 'x' (vorkasta-encoding-default), PC857 kullanılır";
        devices::Verdict v =
            before == "printed" ? printercheck::Followed(3, "Kasa", true, {})
            : before == "noted" ? printercheck::Followed(3, "Kasa", true, {}, note)
            : before == "failed"
                ? printercheck::Followed(3, "Kasa", false, "Kağıt bitti")
                : printercheck::JudgeQueue(3, "Kasa", readyQueue(), printercheck::Use::Check).verdict;
        const QString detailBefore = v.detail;
        using Outcome = devices::OwnWord::Outcome;
        devices::OwnWord w;
        w.outcome = outcome == "Answered"   ? Outcome::Answered
                    : outcome == "NoAnswer" ? Outcome::NoAnswer
                    : outcome == "Busy"     ? Outcome::Busy
                    : outcome == "Denied"   ? Outcome::Denied
                                            : Outcome::NotAsked;
        w.status = devices::DecodeStatus(bytes);
        w.why = "yazıcı 500 ms içinde yanıt vermedi";
        w.link = "TCP 127.0.0.1:9100";
        const auto use = before == "look" ? printercheck::Use::Check : printercheck::Use::Print;
        const devices::Verdict decided = printercheck::WithOwnWord(v, w, use);
        const char* letter = decided.state == devices::State::Ok        ? "O"
                             : decided.state == devices::State::Warning ? "W"
                                                                        : "F";
        QCOMPARE(QString(letter) + ' ' + decided.message, after);
        const QString expected =
            detailBefore.isEmpty() || detail.isEmpty() ? detailBefore + detail : detailBefore + "; " + detail;
        QCOMPARE(decided.detail, expected);
        QCOMPARE(decided.slot, 3);
        QCOMPARE(decided.target, QString("Kasa"));
    }

    // A USB printer's ID names it in the detail.
    void ownWordNamesThePrinter()
    {
        devices::OwnWord w;
        w.outcome = devices::OwnWord::Outcome::Answered;
        w.status = devices::DecodeStatus("\x12\x12\x12\x12");
        w.link = "USB EPSON TM-T20II";
        w.make = "EPSON";
        w.model = "TM-T20II";
        w.serial = "X4BG012345";
        const devices::Verdict v = printercheck::WithOwnWord(printercheck::Followed(1, "Kasa", true, {}), w,
                                                             printercheck::Use::Print);
        QCOMPARE(v.detail, QString("yazıcı hazır (USB EPSON TM-T20II); EPSON TM-T20II, seri no X4BG012345"));
    }

    void serverWords_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("ours");
        QTest::newRow("no server") << "Bad file descriptor"
                                   << "sunucu çalışmıyor ya da bağlantıyı kabul etmiyor";
        QTest::newRow("closed") << "The remote host closed the connection"
                                << "sunucu bağlantıyı kesti";
        QTest::newRow("progress") << "Printing."
                                  << "";
        // Whoever may pause a queue writes its message, in Turkish too: never taken for ours.
        QTest::newRow("Turkish, from the server") << "Kağıt bitti"
                                                  << "sunucunun iletisi: \"Kağıt bitti\"";
        QTest::newRow("unknown") << "Fuser too hot"
                                 << "sunucunun iletisi: \"Fuser too hot\"";
        QTest::newRow("control characters") << "Kağıt \x1bp0\x19\x32 bitti\x07"
                                            << "sunucunun iletisi: \"Kağıt ?p0?2 bitti?\"";
    }
    void serverWords()
    {
        QFETCH(QString, said);
        QFETCH(QString, ours);
        QCOMPARE(words::ServerWords(said), ours);
    }

    void reasonsAreTurkishAndSaidOnce()
    {
        QCOMPARE(words::DescribeReasons("Paused", {"paused"}), QString("Yazıcı durdurulmuş"));
        QCOMPARE(words::DescribeReasons("Printing.", {"cups-waiting-for-job-completed", "media-jam-error"}),
                 QString("Kağıt sıkıştı"));
    }

    void statusBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>(
            "seen"); // answered, offline, cover, paper end, near end, error, drawer pin 3
        QTest::newRow("ready") << QByteArray("\x12\x12\x12\x12") << "A......";
        QTest::newRow("cover open") << QByteArray("\x1a\x16\x12\x12") << "AOC....";
        QTest::newRow("paper end, roll") << QByteArray("\x12\x12\x12\x72") << "A..P...";
        QTest::newRow("paper end, stopped") << QByteArray("\x1a\x32\x12\x12") << "AO.P...";
        QTest::newRow("near end") << QByteArray("\x12\x12\x12\x1e") << "A...N..";
        QTest::newRow("cutter error") << QByteArray("\x12\x12\x1a\x12") << "A....E.";
        QTest::newRow("error flagged") << QByteArray("\x1a\x52\x12\x12") << "AO...E.";
        QTest::newRow("three bytes") << QByteArray("\x12\x12\x12") << ".......";
        QTest::newRow("not a status") << QByteArray("\x12\x12\x12\x13") << ".......";
        QTest::newRow("text") << QByteArray("OK\r\n") << ".......";
        QTest::newRow("drawer pin 3 high") << QByteArray("\x16\x12\x12\x12") << "A.....D";
    }
    void statusBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, seen);
        const devices::PrinterStatus s = devices::DecodeStatus(bytes);
        const QString got = QString(s.answered ? "A" : ".") + (s.offline ? "O" : ".") +
                            (s.coverOpen ? "C" : ".") + (s.paperEnd ? "P" : ".") +
                            (s.paperNearEnd ? "N" : ".") + (s.error ? "E" : ".") + (s.drawerPin3 ? "D" : ".");
        QCOMPARE(got, seen);
        QCOMPARE(s.unknownWhy.isEmpty(), s.answered);
    }

    // An address the system refuses inside connect() itself, before any packet: a link-local
    // address without its interface (EINVAL). The probe still reports it to whoever listens
    // right after constructing it, at once, not when its limit runs out.
    void probeThatFailsAtOnceIsHeard()
    {
        QElapsedTimer t;
        t.start();
        devices::StatusProbe probe(QStringLiteral("fe80::1"), 9100, 5000, nullptr, 1);
        QSignalSpy finished(&probe, &devices::StatusProbe::finished);
        QVERIFY(finished.wait(4000));
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(finished.size(), 1);
        QVERIFY(probe.done());
        QVERIFY(!probe.status().answered);
        QVERIFY2(probe.status().unknownWhy.startsWith(QStringLiteral("durum sorulamadı: ")),
                 qPrintable(probe.status().unknownWhy));
    }
};

QTEST_GUILESS_MAIN(tst_devicerules)
#include "tst_devicerules.moc"
