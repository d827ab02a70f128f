// The device rules every front-end shares, where they need no peer: what a queue's state allows,
// the print server's words in Turkish, the receipt printer's status bytes and its status probe
// (against a listener on the loopback that never answers), and what its own word makes of a
// verdict.
#include "devices/escposstatus.h"
#include "devices/ownword.h"
#include "devices/printercheck.h"
#include "devices/words.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows its
// namesake reads with QFETCH; the rows pair queue fields, printer replies or server texts with the
// exact Turkish sentences the shared rules must produce, so any change of wording in those rules
// shows up here first.
class tst_devicerules : public QObject
{
    Q_OBJECT
    static QueueState readyQueue()
    {
        // A queue that JudgeQueue treats as ready: found, accepting, raw, and in IPP printer-state
        // 3 (idle), with no reasons, message or encoding, so no note arises; ownWordDecides uses
        // it for a look, and everyPrinterCauseEndsWithAnAction overwrites most of it to reach a
        // failing queue.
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
        const QString paused = "Yazıcı durdurulmuş. Kuyruğu açın (cupsenable Kasa).";
        const QString paperOut = "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.";
        const QString paperLow = "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın.";
        // The expected text is the state letter, a space, then the verdict message; a ready queue
        // gives one line, any other gives a headline naming the queue, a line break, and the
        // reason sentences.
        QTest::newRow("idle") << 3 << true << QStringList{} << ""
                              << "O YAZICI HAZIR" << true << "" << true;
        // State 5 is stopped: CUPS's own "Paused" text is dropped in favour of our sentence, and
        // the next row shows state 5 alone, with no "paused" keyword, is enough for the same
        // verdict.
        QTest::newRow("paused, CUPS's own message")
            << 5 << true << QStringList{"paused"} << "Paused"
            << "F Kasa YAZICISI DURDURULMUŞ\n" + paused << false << "" << true;
        QTest::newRow("paused, no reason") << 5 << true << QStringList{} << ""
                                           << "F Kasa YAZICISI DURDURULMUŞ\n" + paused << false << "" << true;
        // A message the server's admin wrote is no sentence of ours: the detail has it.
        QTest::newRow("paused, a message of the admin's")
            << 5 << true << QStringList{} << "Bakımda: kağıt yok"
            << "F Kasa YAZICISI DURDURULMUŞ\n" + paused << false << "" << true;
        // "-report" is a severity like the others: CUPS says an unplugged printer this way.
        QTest::newRow("paused, printer off")
            << 5 << true << QStringList{"paused", "offline-report"} << ""
            << "F Kasa YAZICISI DURDURULMUŞ\n" + paused +
                   " Yazıcı kapalı ya da bağlı değil. Yazıcının açık olduğunu, kağıdını ve kablosunu kontrol "
                   "edip yeniden test edin."
            << false << "" << true;
        // Rejecting jobs also gives the DURDURULMUŞ headline even while the state is idle, and a
        // print is refused like for a paused queue.
        const QString rejects =
            "Yazıcı yazdırma işi kabul etmiyor. Kuyruğu iş kabul eder hale getirin (cupsaccept Kasa).";
        QTest::newRow("rejecting") << 3 << false << QStringList{} << ""
                                   << "F Kasa YAZICISI DURDURULMUŞ\n" + rejects << false << "" << true;
        // With both faults the rejecting sentence comes first and the paused one follows after a
        // single space.
        QTest::newRow("rejecting and paused")
            << 5 << false << QStringList{"paused"} << "Rejecting Jobs"
            << "F Kasa YAZICISI DURDURULMUŞ\n" + rejects + " " + paused << false << "" << true;
        // A reported paper-out makes the look a failure but still lets a test print go to the
        // queue (sentOnPrint true), while paper low with state 4 (processing) is only a warning
        // and CUPS's "Printing." is not repeated.
        QTest::newRow("paper out reported")
            << 3 << true << QStringList{"media-empty-error"} << ""
            << "F Kasa YAZICISI HAZIR DEĞİL\n" + paperOut << true << "" << true;
        QTest::newRow("paper low") << 4 << true << QStringList{"media-low-warning"} << "Printing."
                                   << "W Kasa YAZICISI UYARI VERİYOR\n" + paperLow << true << "" << true;
        // A keyword of severity -report that the table has no sentence for leaves the queue ready.
        QTest::newRow("a report only") << 3 << true << QStringList{"cups-waiting-for-job-completed"} << ""
                                       << "O YAZICI HAZIR" << true << "" << true;
        // An unknown code page prints in the default one, and says so wherever a reason is given.
        const auto unknownPage = [](const QString& value, const QString& used) {
            // The last argument names what is used instead: PC857 on a raw queue, "düz metin" when
            // the queue has a driver (raw false), as the next rows show.
            return "Kuyruğun kod sayfası ayarı '" + value + "' bilinmiyor, " + used +
                   " kullanılıyor ve Türkçe harfler yanlış basılabilir. Ayarı düzeltin (lpadmin -p Kasa -o "
                   "vorkasta-encoding-default=PC857).";
        };
        const QString unknown = unknownPage("cp-1254", "PC857");
        QTest::newRow("unknown code page")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\n" + unknown << true << "cp-1254" << true;
        QTest::newRow("unknown code page, driver queue")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\n" + unknownPage("PC-857", "düz metin") << true << " PC-857 "
            << false;
        // Order of reasons: the queue's own reason first, then the code page note, joined by a
        // space; this holds for warnings, failures and a paused queue alike.
        QTest::newRow("unknown code page, paper low")
            << 3 << true << QStringList{"media-low-warning"} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\n" + paperLow + " " + unknown << true << "cp-1254" << true;
        QTest::newRow("unknown code page, paper out reported")
            << 3 << true << QStringList{"media-empty-error"} << ""
            << "F Kasa YAZICISI HAZIR DEĞİL\n" + paperOut + " " + unknown << true << "cp-1254" << true;
        QTest::newRow("unknown code page, paused")
            << 5 << true << QStringList{"paused"} << ""
            << "F Kasa YAZICISI DURDURULMUŞ\n" + paused + " " + unknown << false << "cp-1254" << true;
        // The line break in the setting is shown as '?', so the message keeps exactly two lines:
        // headline and one reason line.
        QTest::newRow("unknown code page with a line break keeps one reason line")
            << 3 << true << QStringList{} << ""
            << "W Kasa YAZICISI UYARI VERİYOR\n" + unknownPage("cp?857", "PC857") << true << "cp\n857"
            << true;
        // The value is trimmed and compared without regard to case, so " CP1254 " counts as known
        // and adds no note.
        QTest::newRow("known code page, any case and blanks")
            << 3 << true << QStringList{} << ""
            << "O YAZICI HAZIR" << true << " CP1254 " << true;
        // A setting of blanks only is treated as no setting at all, not as an unknown code page.
        QTest::newRow("blank code page is none") << 3 << true << QStringList{} << ""
                                                 << "O YAZICI HAZIR" << true << "  " << true;
    }

    // Each row is judged twice for slot 2: once as a look, which must never send, and once for
    // printing, which sends only when the row says so.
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
        // Maps the verdict state to the letter the rows' checked column begins with; any state
        // other than Ok or Warning reads as F.
        const auto letter = [](devices::State s) {
            return s == devices::State::Ok ? "O" : s == devices::State::Warning ? "W" : "F";
        };
        // Slot and queue name are only carried through: the verdict must echo 2 and "Kasa"
        // whatever the queue state.
        const printercheck::QueueDecision look =
            printercheck::JudgeQueue(2, "Kasa", q, printercheck::Use::Check);
        QVERIFY(!look.send);
        QCOMPARE(QString(letter(look.verdict.state)) + ' ' + look.verdict.message, checked);
        QCOMPARE(look.verdict.slot, 2);
        QCOMPARE(look.verdict.target, QString("Kasa"));
        const printercheck::QueueDecision print =
            printercheck::JudgeQueue(2, "Kasa", q, printercheck::Use::Print);
        QCOMPARE(print.send, sentOnPrint);
        // When printing is refused the reader sees the same reason as on a look; when it is sent,
        // the print verdict is not compared here.
        if (!sentOnPrint) // refused with the same words as the look
            QCOMPARE(print.verdict.message, look.verdict.message);
    }

    // The queue's note goes with whatever came of the receipt: a printed one is a warning that
    // says it, a failure carries it after the printer's reason.
    void outcomeWithTheQueuesNote()
    {
        // A ready raw queue whose only flaw is the unknown encoding "utf8x": printing goes ahead
        // and the warning travels separately in the decision's note.
        QueueState q;
        q.ok = q.found = q.raw = q.accepting = true;
        q.state = 3;
        q.encoding = "utf8x";
        const printercheck::QueueDecision d =
            printercheck::JudgeQueue(4, "Kasa", q, printercheck::Use::Print);
        QVERIFY(d.send);
        const QString note = "Kuyruğun kod sayfası ayarı 'utf8x' bilinmiyor, PC857 kullanılıyor ve Türkçe "
                             "harfler yanlış basılabilir. Ayarı düzeltin (lpadmin -p Kasa -o "
                             "vorkasta-encoding-default=PC857).";
        QCOMPARE(d.note, note);

        // Followed with printed true and a note: the Ok outcome turns into a warning whose reason
        // line is the note itself.
        const devices::Verdict printed = printercheck::Followed(4, "Kasa", true, {}, d.note);
        QCOMPARE(printed.state, devices::State::Warning);
        QCOMPARE(printed.message, "Kasa YAZICISI UYARI VERİYOR\n" + note);
        QCOMPARE(printed.slot, 4);
        const QString paperOut = words::TurkishReason("media-empty-error");
        // On a failure the printer's reason leads and the note is appended after one space, under
        // the FİŞİ BASAMADI headline.
        const devices::Verdict failed = printercheck::Followed(4, "Kasa", false, paperOut, d.note);
        QCOMPARE(failed.state, devices::State::Failed);
        QCOMPARE(failed.message, "Kasa YAZICISI FİŞİ BASAMADI\n" + paperOut + " " + note);
        // A reason without an action gets the general one, so the reader always has one.
        QCOMPARE(printercheck::NotSent(4, "Kasa", "izin yok", d.note).message,
                 "Kasa YAZICISINA YAZDIRILAMADI\nİzin yok. Yazıcının açık olduğunu, kağıdını ve kablosunu "
                 "kontrol edip yeniden test edin. " +
                     note);
        // Without a note, as before.
        QCOMPARE(printercheck::Followed(4, "Kasa", true, {}).message, QString("FİŞ BASILDI"));
        // Without a note a printed receipt stays Ok with the plain "FİŞ BASILDI" message and no
        // headline line.
        QCOMPARE(printercheck::Followed(4, "Kasa", true, {}).state, devices::State::Ok);
    }

    // Three ways a queue is not there: answered but not found, not found under a name that looks
    // like UTF-8 read wrongly, and not asked at all because the server did not answer.
    void queueNotThere()
    {
        QueueState missing;
        missing.ok = true;
        QueueState unasked;
        unasked.reason =
            "Yazdırma sunucusu (CUPS) yanıt vermiyor. CUPS'u başlatın (sudo systemctl start cups) "
            "ve yeniden test edin.";
        // Both uses are checked because neither a look nor a print may send to a queue that was
        // not found or not asked.
        for (auto use : {printercheck::Use::Check, printercheck::Use::Print}) {
            const auto m = printercheck::JudgeQueue(1, "Hayalet", missing, use);
            QVERIFY(!m.send);
            QCOMPARE(m.verdict.message, "Hayalet YAZICISI BULUNAMADI\n" + words::PrinterNotFoundFix());
            // A name from a file saved as UTF-8 without its mark: the first line as it is, and
            // below it what UTF-8 reads and how to save the file.
            const auto utf8 = printercheck::JudgeQueue(1, "Mutfak_Å\u009Eube", missing, use, "Mutfak_Şube");
            QVERIFY(!utf8.send);
            QCOMPARE(utf8.verdict.message.section('\n', 0, 0),
                     QString("Mutfak_Å\u009Eube YAZICISI BULUNAMADI"));
            // The second line depends on the fifth argument, the name as UTF-8 reads it, and
            // quotes that name so the user can find it.
            QCOMPARE(utf8.verdict.message.section('\n', 1), words::SavedAsUtf8("Mutfak_Şube"));
            QVERIFY(words::SavedAsUtf8("Mutfak_Şube").contains("\"Mutfak_Şube\""));
            const auto u = printercheck::JudgeQueue(1, "Kasa", unasked, use);
            QVERIFY(!u.send);
            // The server's failure text in QueueState::reason is shown unchanged under the DURUMU
            // ALINAMADI headline.
            QCOMPARE(u.verdict.message, "Kasa YAZICISININ DURUMU ALINAMADI\n" + unasked.reason);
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
        const QString note =
            "Kuyruğun kod sayfası ayarı 'x' bilinmiyor, PC857 kullanılıyor ve Türkçe harfler "
            "yanlış basılabilir. Ayarı düzeltin (lpadmin -p Kasa -o "
            "vorkasta-encoding-default=PC857).";
        // Every detail the probe adds ends with its link in parentheses, so the expected detail is
        // the cause plus this suffix.
        const QString tcp = " (TCP 127.0.0.1:9100)";
        const QString check =
            "Yazıcının açık olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin.";
        const QString paperOut = "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.";
        const QString paperLow = "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın.";
        const QString cover = "Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin.";
        const QString error =
            "Yazıcı hata bildiriyor. Yazıcıyı kapatıp açın, sürerse yazıcının servisini arayın.";
        const QString offline = "Yazıcı kapalı ya da bağlı değil. " + check;
        // Expected wording for a printer that was not heard from: a fixed opening, the probe's own
        // reason from w.why, then the general check action.
        const QString notAsked = "Yazıcının durumu alınamadı. Yazıcı 500 ms içinde yanıt vermedi. " + check;
        // The row's bytes stand for what the printer answered; its failure overrides the server's
        // "printed" verdict and the same cause is copied into the detail.
        QTest::newRow("paper end after a print")
            << "printed"
            << "Answered" << QByteArray("\x1a\x32\x12\x72") << "F Kasa YAZICISI FİŞİ BASAMADI\n" + paperOut
            << paperOut + tcp;
        QTest::newRow("cover open at a look") << "look"
                                              << "Answered" << QByteArray("\x1a\x16\x12\x12")
                                              << "F Kasa YAZICISI HAZIR DEĞİL\n" + cover << cover + tcp;
        QTest::newRow("error") << "printed"
                               << "Answered" << QByteArray("\x1a\x52\x12\x12")
                               << "F Kasa YAZICISI FİŞİ BASAMADI\n" + error << error + tcp;
        QTest::newRow("off line, no cause") << "look"
                                            << "Answered" << QByteArray("\x1a\x12\x12\x12")
                                            << "F Kasa YAZICISI HAZIR DEĞİL\n" + offline << offline + tcp;
        QTest::newRow("near end") << "printed"
                                  << "Answered" << QByteArray("\x12\x12\x12\x1e")
                                  << "W Kasa YAZICISI UYARI VERİYOR\n" + paperLow << paperLow + tcp;
        // After a noted print, a failure puts the printer's cause before the note, while a
        // near-end warning in the next row puts the note first and paper low after it.
        QTest::newRow("paper end after a noted print")
            << "noted"
            << "Answered" << QByteArray("\x1a\x32\x12\x72")
            << "F Kasa YAZICISI FİŞİ BASAMADI\n" + paperOut + " " + note << paperOut + tcp;
        QTest::newRow("near end after a noted print")
            << "noted"
            << "Answered" << QByteArray("\x12\x12\x12\x1e")
            << "W Kasa YAZICISI UYARI VERİYOR\n" + note + " " + paperLow << paperLow + tcp;
        // A ready answer keeps the verdict as it was and only adds "Yazıcı hazır" with the link to
        // the detail.
        QTest::newRow("ready") << "printed"
                               << "Answered" << QByteArray("\x12\x12\x12\x12") << "O FİŞ BASILDI"
                               << "Yazıcı hazır" + tcp;
        // Many printers never answer: the verdict stands, and the detail says why.
        QTest::newRow("no answer") << "printed"
                                   << "NoAnswer" << QByteArray() << "O FİŞ BASILDI" << notAsked + tcp;
        QTest::newRow("no answer at a look")
            << "look"
            << "NoAnswer" << QByteArray() << "O YAZICI HAZIR" << notAsked + tcp;
        QTest::newRow("busy") << "printed"
                              << "Busy" << QByteArray() << "O FİŞ BASILDI" << notAsked + tcp;
        // Denied, unlike NoAnswer and Busy, lowers an Ok verdict to a warning carrying the
        // not-asked sentence.
        QTest::newRow("denied") << "printed"
                                << "Denied" << QByteArray() << "W Kasa YAZICISI UYARI VERİYOR\n" + notAsked
                                << notAsked + tcp;
        // NotAsked changes nothing: same verdict and an empty detail, so the expected detail
        // equals the one before.
        QTest::newRow("not asked") << "printed"
                                   << "NotAsked" << QByteArray() << "O FİŞ BASILDI"
                                   << "";
        // An already failed receipt with the same paper-out cause from the printer keeps one copy
        // of the sentence, not two.
        QTest::newRow("already failed") << "failed"
                                        << "Answered" << QByteArray("\x1a\x32\x12\x72")
                                        << "F Kasa YAZICISI FİŞİ BASAMADI\n" + paperOut << paperOut + tcp;
    }
    // Builds the verdict the row's before column names, applies the printer's own answer with
    // WithOwnWord, and checks message, detail, slot and target.
    void ownWordDecides()
    {
        QFETCH(QString, before);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, after);
        QFETCH(QString, detail);
        const QString note =
            "Kuyruğun kod sayfası ayarı 'x' bilinmiyor, PC857 kullanılıyor ve Türkçe harfler "
            "yanlış basılabilir. Ayarı düzeltin (lpadmin -p Kasa -o "
            "vorkasta-encoding-default=PC857).";
        // "look" and any unknown word fall through to a look at readyQueue, which JudgeQueue
        // judges as Ok.
        devices::Verdict v =
            before == "printed" ? printercheck::Followed(3, "Kasa", true, {})
            : before == "noted" ? printercheck::Followed(3, "Kasa", true, {}, note)
            : before == "failed"
                ? printercheck::Followed(3, "Kasa", false, words::TurkishReason("media-empty-error"))
                : printercheck::JudgeQueue(3, "Kasa", readyQueue(), printercheck::Use::Check).verdict;
        // Kept because WithOwnWord must extend the existing detail, not replace it.
        const QString detailBefore = v.detail;
        using Outcome = devices::OwnWord::Outcome;
        devices::OwnWord w;
        // Any outcome text not listed maps to NotAsked.
        w.outcome = outcome == "Answered"   ? Outcome::Answered
                    : outcome == "NoAnswer" ? Outcome::NoAnswer
                    : outcome == "Busy"     ? Outcome::Busy
                    : outcome == "Denied"   ? Outcome::Denied
                                            : Outcome::NotAsked;
        w.status = devices::DecodeStatus(bytes);
        w.why = "Yazıcı 500 ms içinde yanıt vermedi.";
        w.link = "TCP 127.0.0.1:9100";
        // Only a look is judged with Use::Check; printed, noted and failed starting points are all
        // treated as a print.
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
        // The make, model and serial follow the link after "; ", with the serial after "seri no".
        devices::OwnWord w;
        w.outcome = devices::OwnWord::Outcome::Answered;
        w.status = devices::DecodeStatus("\x12\x12\x12\x12");
        w.link = "USB EPSON TM-T20II";
        w.make = "EPSON";
        w.model = "TM-T20II";
        w.serial = "X4BG012345";
        const devices::Verdict v = printercheck::WithOwnWord(printercheck::Followed(1, "Kasa", true, {}), w,
                                                             printercheck::Use::Print);
        QCOMPARE(v.detail, QString("Yazıcı hazır (USB EPSON TM-T20II); EPSON TM-T20II, seri no X4BG012345"));
    }

    // ServerWords turns known connection errors into Turkish, returns empty for progress text like
    // "Printing.", and quotes anything else as the server's message, replacing each control
    // character with '?' as the last row shows.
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

    // DescribeReasons builds the reason line from the server message, the reason keywords and the
    // queue name; a report keyword beside a jam yields only the jam sentence.
    void reasonsAreTurkishAndSaidOnce()
    {
        QCOMPARE(words::DescribeReasons("Paused", {"paused"}, "Kasa"),
                 QString("Yazıcı durdurulmuş. Kuyruğu açın (cupsenable Kasa)."));
        QCOMPARE(words::DescribeReasons("Printing.", {"cups-waiting-for-job-completed", "media-jam-error"}),
                 QString("Kağıt sıkıştı. Yazıcının kapağını açıp sıkışan kağıdı çıkarın."));
        // What the reason line leaves out, the detail keeps: the keywords and the server's own words.
        QCOMPARE(words::DescribeReasons("Fuser too hot", {"fuser-over-temp-error"}, "Kasa"),
                 words::TurkishReason("fuser-over-temp-error"));
        // ServerDetail keeps the keywords that mean something, dropping "none" and "job-printing"
        // here, and then the server's message in quotes; with nothing left it is empty.
        QCOMPARE(words::ServerDetail("Fuser too hot", {"none", "job-printing", "fuser-over-temp-error"}),
                 QString("fuser-over-temp-error, \"Fuser too hot\""));
        QCOMPARE(words::ServerDetail("Printing.", {}), QString());
    }

    // Every cause a printer can give: sentence case, Turkish, no chain of colons, and its last
    // sentence asks the reader to do something.
    void everyPrinterCauseEndsWithAnAction()
    {
        // Gathers every sentence a verdict's cause can be made of, so the checks below hold for
        // the whole table and not just for the cases tested above.
        QStringList causes;
        // Every status bit and their pairs, as the printer says them.
        for (int bits = 1; bits < 32; ++bits) {
            // bits runs 1 to 31, every non-empty mix of the five flags, so each combination the
            // printer could report is turned into its list of faults.
            devices::PrinterStatus st;
            st.answered = true;
            st.offline = bits & 1;
            st.coverOpen = bits & 2;
            st.paperEnd = bits & 4;
            st.error = bits & 8;
            st.paperNearEnd = bits & 16;
            causes << words::PrinterFaults(st);
        }
        causes << words::PaperNearEnd();
        // Every keyword the table knows, with each severity, one it does not, and the queue's own states.
        for (const QString& k : words::KnownReasons())
            for (const char* severity : {"", "-error", "-warning", "-report"})
                causes << words::TurkishReason(k + severity, "Kasa");
        // Each fixed sentence builder with sample arguments, including one with a not-asked reason
        // and one without.
        causes << words::TurkishReason("fuser-over-temp-error", "Kasa") << words::QueueRejects("Kasa")
               << words::StatusNotAsked({}) << words::StatusNotAsked("Yazıcı 0,5 sn içinde yanıt vermedi.")
               << words::ReceiptNotOut(30) << words::PrinterNotFoundFix() << words::SavedAsUtf8("Kasa_Şube")
               << words::UnknownCodePage("Kasa", "cp-1254", "PC857")
               << words::UnknownDots("Kasa", "600", "576")
               << words::JobsLeftBehind({{"Kasa #12"}, 0, 0, "Yazdırma sunucusu (CUPS) yanıt vermiyor"});
        // The same failing setup on two starting queues differing in the fields readyQueue sets,
        // with a server message full of colons, to prove that cause() keeps the admin's text and
        // keywords out.
        for (QueueState q : {QueueState{}, readyQueue()}) {
            q.ok = true;
            q.state = 5;
            q.accepting = false;
            q.reasons = {"media-empty-error", "paused", "something-new-error"};
            q.message = "Fuser: too hot: stop";
            causes << printercheck::JudgeQueue(1, "Kasa", q, printercheck::Use::Check).verdict.cause();
        }
        // The last sentence must end in a Turkish imperative ending (-in, -ın, -un, -ün) or a
        // closing parenthesis of a command, then a full stop, e.g. "...yeniden test edin." matches
        // on "in.".
        const QRegularExpression action(QStringLiteral("(in|ın|un|ün|\\))\\.$"));
        // Parenthesised parts are cut out before the keyword and colon checks, since commands such
        // as "(lpadmin -p Kasa -o vorkasta-encoding-default=PC857)" legitimately contain both.
        const QRegularExpression parenthesised(QStringLiteral("\\([^)]*\\)"));
        const QRegularExpression keyword(QStringLiteral("\\b[a-z]+(-[a-z]+)+\\b"));
        // Guards the checks against passing on an empty or nearly empty list if the collecting
        // loops produced nothing.
        QVERIFY(causes.size() > 100);
        for (const QString& cause : causes) {
            QVERIFY2(!cause.isEmpty(), "an empty cause");
            // Sentence case: it starts with a capital but is not written all in capitals, which
            // rules out the headline style.
            QVERIFY2(cause.at(0).isUpper() && cause != cause.toUpper(), qPrintable(cause));
            QVERIFY2(action.match(cause).hasMatch(), qPrintable(cause));
            QVERIFY2(!cause.contains('\n'), qPrintable(cause));
            QString outside = cause;
            outside.remove(parenthesised);
            QVERIFY2(!keyword.match(outside).hasMatch(), qPrintable(cause));
            // No colon may remain outside parentheses, so no "Error: reason: detail" chain reaches
            // the reader.
            QVERIFY2(outside.count(':') == 0, qPrintable(cause));
        }
        // The printer's own status and the server's reason say the same for the same thing.
        devices::PrinterStatus out;
        // A paper end the printer reports itself must read exactly like CUPS's media-empty-error,
        // so one fault never has two wordings.
        out.answered = out.paperEnd = true;
        QCOMPARE(words::PrinterFaults(out), QStringList{words::TurkishReason("media-empty-error")});
    }

    // Each row gives the printer's four reply bytes and the flags DecodeStatus must set, one
    // letter per flag in the column's order or a dot when unset; a short reply, text, or the "not
    // a status" row must set nothing at all, answered included.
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
        // Builds the letters in the same fixed order as the column comment so one string compares
        // all seven flags at once.
        const QString got = QString(s.answered ? "A" : ".") + (s.offline ? "O" : ".") +
                            (s.coverOpen ? "C" : ".") + (s.paperEnd ? "P" : ".") +
                            (s.paperNearEnd ? "N" : ".") + (s.error ? "E" : ".") + (s.drawerPin3 ? "D" : ".");
        QCOMPARE(got, seen);
        // Invariant: a status that was not answered always carries a reason, and an answered one
        // never does.
        QCOMPARE(s.unknownWhy.isEmpty(), s.answered);
    }

    // A printer that takes the connection and says nothing: the reason names the probe's own limit.
    void probeSaysItsLimit_data()
    {
        // The limit in milliseconds appears in seconds with a Turkish decimal comma: 300 becomes
        // "0,3 sn" and 1500 becomes "1,5 sn".
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("why");
        QTest::newRow("0.3 s") << 300 << "Yazıcı 0,3 sn içinde yanıt vermedi.";
        QTest::newRow("1.5 s") << 1500 << "Yazıcı 1,5 sn içinde yanıt vermedi.";
    }
    void probeSaysItsLimit()
    {
        QFETCH(int, limitMs);
        QFETCH(QString, why);
        // A loopback listener that accepts connections but never reads or writes, so the probe can
        // only end by its limit; the system picks the port.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        devices::StatusProbe probe(QStringLiteral("127.0.0.1"), silent.serverPort(), limitMs, nullptr, 1);
        QSignalSpy finished(&probe, &devices::StatusProbe::finished);
        // Waits the limit plus five seconds of margin so a slow machine still sees finished before
        // the test gives up.
        QVERIFY(finished.wait(limitMs + 5000));
        QVERIFY(!probe.status().answered);
        QCOMPARE(probe.status().unknownWhy, why);
    }

    // An address the system refuses inside connect() itself, before any packet: a link-local
    // address without its interface (EINVAL). The probe still reports it to whoever listens
    // right after constructing it, at once, not when its limit runs out.
    void probeThatFailsAtOnceIsHeard()
    {
        QElapsedTimer t;
        t.start();
        // fe80::1 is link-local and has no interface scope here, so connect() fails before sending
        // anything.
        devices::StatusProbe probe(QStringLiteral("fe80::1"), 9100, 5000, nullptr, 1);
        // The spy is attached only after the constructor returns, so the probe must deliver
        // finished later from the event loop; emitting it inside the constructor would go unheard
        // and this wait would fail.
        QSignalSpy finished(&probe, &devices::StatusProbe::finished);
        QVERIFY(finished.wait(4000));
        // Well under the five-second limit, showing the failure was reported at once rather than
        // when the limit ran out.
        QVERIFY(t.elapsed() < 2000);
        // Exactly one finished: the immediate failure must not be followed by a second report when
        // the limit expires.
        QCOMPARE(finished.size(), 1);
        QVERIFY(probe.done());
        QVERIFY(!probe.status().answered);
        // In Turkish; the system's own words go to the detail.
        QVERIFY2(probe.status().unknownWhy.endsWith(QLatin1Char('.')), qPrintable(probe.status().unknownWhy));
        // No quotation marks, because the system's own error text goes to the detail and is not
        // quoted into the Turkish reason.
        QVERIFY2(!probe.status().unknownWhy.contains(QLatin1String("\"")),
                 qPrintable(probe.status().unknownWhy));
    }
};

// No widgets are used, so a plain core application suffices; its event loop still serves the TCP
// listener and the signal spies' waits.
QTEST_GUILESS_MAIN(tst_devicerules)
#include "tst_devicerules.moc"
