#include "console/anamenu.h"
#include "devices/words.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "support/cupsharness.h"
#include "support/fakeescpos.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// What a queue set to vorkasta-encoding=text receives: the receipt as it stands, in UTF-8.
QByteArray printed(const QString& text)
{
    return (text + QStringLiteral("\r\n")).toUtf8();
}

// What a queue set to text receives for the sample receipt: its 16 lines in UTF-8, each ending
// in CR LF, then the print's own line end.
const QByteArray sampleReceiptUtf8 =
    QByteArray("                        MARKET ADI\r\n"
               "\r\n"
               " Tarih     :  01.01.2016 Saat : 12:50:10\r\n"
               " Fis No   :  000000001\r\n"
               " Müşteri :  Peşin Müşteri\r\n"
               "\r\n"
               " ÜRÜN ADI           ADET   FiYAT     TOPLAM\r\n"
               " ------------------------------------------------------\r\n"
               " Fanta 1 LT             1         2.65              2.65\r\n"
               " Ekmek                    4         1.00             4.00\r\n"
               " Toz Şeker              3         3,90           11.70\r\n"
               "\r\n"
               "\r\n"
               "                    GENEL TOPLAM :  18.35 TL.\r\n"
               "\r\n"
               "    *******  MALi DEGERi YOKTUR *******\r\n"
               "\r\n");

// What a raw queue receives by default for the sample receipt, byte for byte: ESC @, ESC t 13
// (PC857), the lines in PC857 (ü 81, ş 9F, Ü 9A, Ş 9E), the print's own line end, four feeds and
// a partial cut.
const QByteArray sampleReceiptPc857 =
    QByteArray("\x1b@\x1bt\x0d"
               "                        MARKET ADI\r\n"
               "\r\n"
               " Tarih     :  01.01.2016 Saat : 12:50:10\r\n"
               " Fis No   :  000000001\r\n"
               " M\x81\x9fteri :  Pe\x9fin M\x81\x9fteri\r\n"
               "\r\n"
               " \x9aR\x9aN ADI           ADET   FiYAT     TOPLAM\r\n"
               " ------------------------------------------------------\r\n"
               " Fanta 1 LT             1         2.65              2.65\r\n"
               " Ekmek                    4         1.00             4.00\r\n"
               " Toz \x9e"
               "eker              3         3,90           11.70\r\n"
               "\r\n"
               "\r\n"
               "                    GENEL TOPLAM :  18.35 TL.\r\n"
               "\r\n"
               "    *******  MALi DEGERi YOKTUR *******\r\n"
               "\r\n"
               "\n\n\n\n\x1dV\x01");

// The job's IPP state as the print server tells it (7 cancelled, 9 completed), -1 without an answer.
int jobState(Printing& printing, const QString& queue, int job)
{
    int state = -1;
    bool answered = false;
    QObject context;
    printing.askJob(queue, job, false, &context, [&](const JobState& s) {
        state = s.ok ? s.state : -1;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10000))
        qWarning("the print server did not answer about job %d", job);
    return state;
}

bool isTime(const QString& text)
{
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    return ok && ms >= 0 && ms < 60000;
}

} // namespace

class tst_printertest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_server;
    PrinterListener m_arka, m_bar, m_mutfak, m_red;
    // Acts during a pump: pump 1 is before the printer is chosen, 2 after printing, 3 after the end.
    RecordingToolkit m_toolkit;
    bool m_endAllowed = false; // KAPAT pressed by the test itself
    std::unique_ptr<CupsPrinting> m_printing;
    Platform m_platform;
    std::unique_ptr<SettingsFolder> m_folder;

    std::unique_ptr<anamenu> shown()
    {
        auto w = std::make_unique<anamenu>(m_platform);
        w->show();
        return w;
    }
    int received() const
    {
        return int(m_arka.jobs.size() + m_bar.jobs.size() + m_mutfak.jobs.size() + m_red.jobs.size());
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        QVERIFY(m_server->addRawQueue("Mutfak_Şef", m_mutfak.port()));
        QVERIFY(m_server->addRawQueue("bar", m_bar.port()));
        QVERIFY(m_server->addRawQueue("Arka", m_arka.port()));
        QVERIFY(m_server->addRawQueue("Red", m_red.port()));
        QVERIFY(m_server->addRawQueue("Durdu", m_red.port()));
        QVERIFY(m_server->disable("Durdu", "Kağıt değişiyor"));
        QVERIFY(m_server->reject("Red"));
        QVERIFY(m_server->setDefault("Mutfak_Şef"));
        QVERIFY(m_server->setOption("Arka", "vorkasta-encoding-default", "text"));
    }
    void init()
    {
        m_server->use();
        m_folder = std::make_unique<SettingsFolder>();
        m_printing = std::make_unique<CupsPrinting>();
        m_platform = Platform{.toolkit = &m_toolkit, .printing = m_printing.get()};
        m_toolkit.messages.clear();
        m_toolkit.pumps = 0;
        m_toolkit.onPump = nullptr;
        m_toolkit.endCount = 0;
        m_endAllowed = false;
        m_toolkit.onEnd = [this] {
            if (!m_endAllowed)
                QFAIL("the printer test never ends the program");
        };
    }
    void cleanup()
    {
        m_printing.reset();
        m_folder.reset();
    }
    void cleanupTestCase() { m_server.reset(); }

    // The console loads libcups at its first use, not at start (the start-up benchmark's
    // saving); printing through that path reaches the default printer all the same.
    void libcupsLoadsAtFirstUse()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), m_server->socketPath());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PRINTING_DRIVER));
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("loaded before use: no")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Mutfak_Şef")) && out.contains(QStringLiteral("Arka")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("current: Mutfak_Şef\n")), qPrintable(out));
        QTRY_COMPARE_WITH_TIMEOUT(m_mutfak.jobs.size(), 1, 20000);
        QCOMPARE(m_mutfak.jobs[0], QByteArray("\x1b@\x1bt\x0dmerhaba\r\n\n\n\n\n\x1dV\x01"));
        m_mutfak.jobs.clear();
    }

    // The receipt reaches the printer byte for byte as UTF-8, its CR LF kept, one job per
    // click, and the edited text is what prints the second time.
    void receiptArrivesAsUtf8OneJobPerClick()
    {
        m_folder->set("MUTFAK3", "Arka");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        const int jobsBefore = m_server->jobCount();
        QTest::mouseClick(w->yazici[2], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QCOMPARE(m_server->jobCount(), jobsBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size(), 1, 20000);
        QCOMPARE(m_arka.jobs[0], sampleReceiptUtf8);
        QVERIFY(m_arka.jobs[0].contains("M\xc3\xbc\xc5\x9fteri\r\n"));

        const QString time = w->a->text();
        QVERIFY2(isTime(time), qPrintable(time));
        QCOMPARE(w->testsonucu->count(), 1);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Arka SÜRE ") + time);
        QCOMPARE(w->galib->text(), QStringLiteral("Arka SÜRE ") + time + QStringLiteral(" Ms"));
        QCOMPARE(w->BestTime, time.toDouble());
        QCOMPARE(m_toolkit.pumps, 3);
        // Followed to its end: a printed receipt changes nothing shown.
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 20000);
        QCOMPARE(followed[0], (QVariantList{QStringLiteral("Arka"), true}));
        QCOMPARE(m_toolkit.messages, QStringList());
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Arka SÜRE ") + time);
        QCOMPARE(w->galib->text(), QStringLiteral("Arka SÜRE ") + time + QStringLiteral(" Ms"));

        w->yazmametni->setPlainText(QStringLiteral("Çay  2\nŞekerli"));
        QTest::mouseClick(w->yazici[2], Qt::LeftButton);
        QCOMPARE(m_server->jobCount(), jobsBefore + 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size(), 2, 20000);
        QCOMPARE(m_arka.jobs[1], printed(QStringLiteral("Çay  2\r\nŞekerli")));
        QCOMPARE(w->testsonucu->count(), 2);
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Arka SÜRE ") + w->a->text());
        m_arka.jobs.clear();
    }

    void twoSlotsNamingOnePrinterBothPrintOnIt()
    {
        m_folder->set("MUTFAK2", "Mutfak_Şef");
        m_folder->set("MUTFAK7", "Mutfak_Şef");
        auto w = shown();
        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        QTest::mouseClick(w->yazici[6], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_mutfak.jobs.size(), 2, 20000);
        QCOMPARE(m_mutfak.jobs[0], sampleReceiptPc857);
        QCOMPARE(m_mutfak.jobs[1], sampleReceiptPc857);
        QCOMPARE(received(), 2);
        QCOMPARE(w->testsonucu->count(), 2);
        QVERIFY(w->testsonucu->item(1)->text().startsWith(QStringLiteral("Mutfak_Şef SÜRE ")));
        m_mutfak.jobs.clear();
    }

    // A click during another test's pump, while its document is still open, starts a second
    // test that runs to its end first; each receipt reaches its own printer whole.
    void testStartedDuringAnotherOnesPump()
    {
        m_folder->set("MUTFAK1", "Arka");
        m_folder->set("MUTFAK2", "bar");
        auto w = shown();
        w->yazmametni->setPlainText(QStringLiteral("birinci"));
        bool clicked = false;
        m_toolkit.onPump = [&](int n) {
            if (n == 2 && !clicked) {
                clicked = true;
                w->yazmametni->setPlainText(QStringLiteral("ikinci"));
                QTest::mouseClick(w->yazici[1], Qt::LeftButton);
            }
        };
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size() + m_bar.jobs.size(), 2, 20000);
        QCOMPARE(m_arka.jobs, QByteArrayList{printed("birinci")});
        QCOMPARE(m_bar.jobs, QByteArrayList{QByteArray("\x1b@\x1bt\x0dikinci\r\n\n\n\n\n\x1dV\x01")});
        QCOMPARE(w->testsonucu->count(), 2);
        QVERIFY(w->testsonucu->item(0)->text().startsWith(QStringLiteral("bar SÜRE ")));
        QVERIFY(w->testsonucu->item(1)->text().startsWith(QStringLiteral("Arka SÜRE ")));
        m_arka.jobs.clear();
        m_bar.jobs.clear();
    }

    // The current printer starts as the server's default and follows a successful test; a test
    // whose printer is missing prints nowhere, neither on it nor on the default.
    void currentPrinterStaysAfterASuccessfulTest()
    {
        QCOMPARE(m_printing->currentPrinter(), QStringLiteral("Mutfak_Şef"));
        m_folder->set("MUTFAK1", "Arka");
        m_folder->set("MUTFAK2", "SILINMIS");
        auto w = shown();
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_printing->currentPrinter(), QStringLiteral("Arka"));
        const int jobs = m_server->jobCount();
        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        QCOMPARE(m_printing->currentPrinter(), QStringLiteral("Arka"));
        QCOMPARE(m_server->jobCount(), jobs);
        QCOMPARE(m_toolkit.messages,
                 QStringList{"SILINMIS YAZICISI BULUNAMADI\n" + words::PrinterNotFoundFix()});
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size(), 1, 20000);
        QCOMPARE(m_mutfak.jobs.size(), 0);
        m_arka.jobs.clear();
    }

    // A settings file saved as UTF-8 without its mark reads as Windows-1254: the name is not
    // found, said as always, and the line below says what UTF-8 reads and how to save the file.
    void utf8FileWithoutMarkIsHinted()
    {
        QFile f(m_folder->file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ayar]\nMUTFAK3=Mutfak_\xc5\x9e"
                "ef\n");
        f.close();
        auto w = shown();
        const int jobs = m_server->jobCount();
        QTest::mouseClick(w->yazici[2], Qt::LeftButton);
        QCOMPARE(m_server->jobCount(), jobs);
        QCOMPARE(m_toolkit.messages.size(), 1);
        const QStringList said = m_toolkit.messages[0].split('\n');
        QCOMPARE(said.value(0), QStringLiteral("Mutfak_Å\u009Eef YAZICISI BULUNAMADI"));
        QVERIFY2(said.value(1).contains(QStringLiteral("UTF-8 okunsaydı ad \"Mutfak_Şef\" olurdu")),
                 qPrintable(said.value(1)));
        m_toolkit.messages.clear();
    }

    // A test that printed nothing is reported as an error, never as a time or the best one.
    void failedTestIsNeverCounted_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withReason");
        // Not found says where to choose an installed printer.
        const QString notFound = " YAZICISI BULUNAMADI\n" + words::PrinterNotFoundFix();
        QTest::newRow("empty caption") << "" << notFound << false;
        QTest::newRow("typed name") << "Yazıcı Yok"
                                    << "Yazıcı Yok" + notFound << false;
        QTest::newRow("other letter case") << "arka"
                                           << "arka" + notFound << false;
        // Nothing is submitted to a queue that would only hold the receipt.
        QTest::newRow("queue refuses jobs") << "Red"
                                            << "Red YAZICISI DURDURULMUŞ\n"
                                            << true;
        // The message its admin wrote is the server's own words, for the detail; the reason names
        // the queue's command.
        QTest::newRow("queue paused")
            << "Durdu"
            << "Durdu YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş. Kuyruğu açın (cupsenable "
               "Durdu)."
            << false;
    }
    void failedTestIsNeverCounted()
    {
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(bool, withReason);
        auto w = shown();
        w->yazici[4]->setText(caption);
        w->a->setText("77");
        w->RecordResult("ONCEKI");
        const int jobs = m_server->jobCount();

        QTest::mouseClick(w->yazici[4], Qt::LeftButton);
        QCOMPARE(m_server->jobCount(), jobs);
        QCOMPARE(m_toolkit.messages.size(), 1);
        const QString shownText = m_toolkit.messages[0];
        if (withReason) {
            QVERIFY2(shownText.startsWith(message), qPrintable(shownText));
            QVERIFY2(shownText.size() > message.size(), "the reason CUPS gave is missing");
        } else {
            QCOMPARE(shownText, message);
        }
        QVERIFY2(isTime(w->a->text()), qPrintable(w->a->text()));
        QCOMPARE(w->testsonucu->count(), 2);
        QCOMPARE(w->testsonucu->item(1)->text(), caption + QStringLiteral(" HATA"));
        QCOMPARE(w->galib->text(), QStringLiteral("ONCEKI SÜRE 77 Ms"));
        QCOMPARE(w->BestTime, 77.0);
        QCOMPARE(received(), 0);
    }

    // The server goes away between printing and the end of the document: the job never
    // reached the queue, so the test is an error.
    void endOfDocumentFailureIsAnError()
    {
        PrinterListener listener;
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(other.addRawQueue("Son", listener.port()));
        m_folder->set("MUTFAK1", "Son");
        auto w = shown();
        int jobsWhenStopped = -1;
        m_toolkit.onPump = [&](int n) {
            if (n == 2) {
                jobsWhenStopped = other.jobCount(); // the job is there, its document still open
                other.stop();
            }
        };
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(jobsWhenStopped, 1);
        QCOMPARE(m_toolkit.pumps, 3);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY2(m_toolkit.messages[0].startsWith("Son YAZICISINA YAZDIRILAMADI\n"),
                 qPrintable(m_toolkit.messages[0]));
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Son HATA"));
        QVERIFY(w->galib->text().isEmpty());
        QCOMPARE(w->BestTime, anamenu::NoBestTime);
        QCOMPARE(listener.jobs.size(), 0);
    }

    // The server stops between two tests and comes back: the test in between fails with CUPS's
    // reason and counts for nothing; the next one prints as before.
    void serverStoppedBetweenTestsAndStartedAgain()
    {
        PrinterListener listener;
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(other.addRawQueue("Geri", listener.port()));
        m_folder->set("MUTFAK1", "Geri");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(listener.jobs.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 20000); // its job done before the server stops
        const double best = w->BestTime;

        other.stop();
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 1);
        const QString head =
            QStringLiteral("Geri YAZICISI BULUNAMADI\nYazdırma sunucusuna (CUPS) ulaşılamadı (");
        QVERIFY2(m_toolkit.messages[0].startsWith(head), qPrintable(m_toolkit.messages[0]));
        QVERIFY2(m_toolkit.messages[0].size() > head.size(), "the reason CUPS gave is missing");
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Geri HATA"));
        QCOMPARE(w->BestTime, best);

        QVERIFY2(other.start(), qPrintable(other.error()));
        w->yazmametni->setPlainText(QStringLiteral("yeniden"));
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(listener.jobs.size(), 2, 20000);
        QCOMPARE(listener.jobs[1], QByteArray("\x1b@\x1bt\x0dyeniden\r\n\n\n\n\n\x1dV\x01"));
        QCOMPARE(w->testsonucu->count(), 3);
        QVERIFY(w->testsonucu->item(2)->text().startsWith(QStringLiteral("Geri SÜRE ")));
        QCOMPARE(received(), 0);
    }

    // A print server that takes connections and answers nothing (stopped, or far away): each
    // request ends after its limit, and meanwhile the window repaints and takes TEMİZLE and KAPAT.
    void hungServerKeepsTheWindowAnswering()
    {
        PrinterListener listener;
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(other.addRawQueue("Kasa", listener.port()));
        CupsPrinting printing(std::chrono::milliseconds(1500));
        Platform platform{.toolkit = &m_toolkit, .printing = &printing};
        m_folder->set("MUTFAK1", "Kasa");
        anamenu w(platform);
        w.show();
        w.a->setText("77");
        w.RecordResult("ONCEKI");

        int paints = 0;
        struct PaintCounter : QObject
        {
            int& n;
            explicit PaintCounter(int& count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } counter(paints);
        w.installEventFilter(&counter);

        bool inClick = false;
        int paintsDuring = -1, listDuring = -1;
        QTimer::singleShot(300, &w, [&] {
            if (!inClick)
                return;
            paints = 0;
            w.repaint();
            paintsDuring = paints;
            QTest::mouseClick(w.temizle, Qt::LeftButton);
            listDuring = w.testsonucu->count();
            m_endAllowed = true;
            QTest::mouseClick(w.vkCommand1, Qt::LeftButton);
        });
        {
            PausedServer paused(other); // woken after a minute at most, should the click block
            inClick = true;
            QTest::mouseClick(w.yazici[0], Qt::LeftButton);
            inClick = false;
        }
        QVERIFY2(paintsDuring > 0, "the window did not repaint while CUPS was asked");
        QCOMPARE(listDuring, 0); // TEMİZLE took effect during the wait
        QCOMPARE(m_toolkit.endCount, 1);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY2(
            m_toolkit.messages[0].startsWith("Kasa ") &&
                m_toolkit.messages[0].endsWith("\nYazdırma sunucusu (CUPS) yanıt vermiyor. CUPS'u başlatın "
                                               "(sudo systemctl start cups) ve yeniden test edin."),
            qPrintable(m_toolkit.messages[0]));
        QCOMPARE(w.testsonucu->count(), 1);
        QCOMPARE(w.testsonucu->item(0)->text(), QStringLiteral("Kasa HATA"));
        QCOMPARE(w.BestTime, anamenu::NoBestTime);
    }

    // The server stops answering between printing and the end of the document: the hand-off
    // fails after its limit, and the job left behind is cancelled once the server is back.
    void serverHangsBeforeTheEndOfTheDocument()
    {
        PrinterListener listener;
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(other.addRawQueue("Kasa", listener.port()));
        CupsPrinting printing(std::chrono::milliseconds(1500));
        Platform platform{.toolkit = &m_toolkit, .printing = &printing};
        m_folder->set("MUTFAK1", "Kasa");
        anamenu w(platform);
        w.show();
        std::unique_ptr<PausedServer> paused;
        m_toolkit.onPump = [&](int n) {
            if (n == 2)
                paused = std::make_unique<PausedServer>(other);
        };
        QTest::mouseClick(w.yazici[0], Qt::LeftButton);
        paused.reset();
        QCOMPARE(m_toolkit.messages,
                 QStringList{"Kasa YAZICISINA YAZDIRILAMADI\nYazdırma sunucusu (CUPS) yanıt vermiyor. CUPS'u "
                             "başlatın (sudo systemctl start cups) ve yeniden test edin."});
        QCOMPARE(w.testsonucu->item(0)->text(), QStringLiteral("Kasa HATA"));
        QCOMPARE(w.BestTime, anamenu::NoBestTime);
        // The only job this server had, its first, ends cancelled: nothing ever went to the printer.
        QCOMPARE(other.jobCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(jobState(printing, "Kasa", 1), 7, 20000);
        QCOMPARE(listener.jobs.size(), 0);
    }

    // A raw queue gets ESC/POS: initialise, code page, the text in it with CR LF, feeds, a
    // partial cut. The queue's vorkasta-encoding option picks another page, UTF-8 or plain text.
    void receiptInTheQueuesCodePage_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("said"); // after the job's end
        const QByteArray end("\r\n\r\n\n\n\n\n\x1dV\x01", 11);
        const QByteArray pc857 = QByteArray("\x1b@\x1bt\x0d"
                                            "a \x9e\x9f\x9a\x81\x98\x8d\x80\x87\x99\x94\xa6\xa7 ?") +
                                 end;
        QTest::newRow("unset: PC857") << "" << pc857 << QStringList();
        QTest::newRow("cp857") << "cp857" << pc857 << QStringList();
        QTest::newRow("cp1254") << "cp1254"
                                << QByteArray("\x1b@\x1bt\x30"
                                              "a \xde\xfe\xdc\xfc\xdd\xfd\xc7\xe7\xd6\xf6\xd0\xf0 \x80") +
                                       end
                                << QStringList();
        QTest::newRow("utf-8") << "utf-8" << QByteArray("\x1b@a ŞşÜüİıÇçÖöĞğ €") + end << QStringList();
        QTest::newRow("text") << "text" << QByteArray("a ŞşÜüİıÇçÖöĞğ €\r\n\r\n") << QStringList();
        // A name nobody knows: PC857 all the same, and the printer's test says so; its time stands.
        QTest::newRow("unknown: PC857, said")
            << "cp-1254" << pc857
            << QStringList{
                   "Kod_Şayfa YAZICISI UYARI VERİYOR\nKuyruğun kod sayfası ayarı 'cp-1254' bilinmiyor, "
                   "PC857 kullanılıyor ve Türkçe harfler yanlış basılabilir. Ayarı düzeltin (lpadmin -p "
                   "Kod_Şayfa -o vorkasta-encoding-default=PC857)."};
    }
    void receiptInTheQueuesCodePage()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, said);
        PrinterListener listener;
        QVERIFY(m_server->addRawQueue("Kod_Şayfa", listener.port()));
        if (!encoding.isEmpty())
            QVERIFY(m_server->setOption("Kod_Şayfa", "vorkasta-encoding-default", encoding));
        const QueueState q = m_printing->queueState("Kod_Şayfa");
        QVERIFY(q.ok && q.found && q.raw);
        QCOMPARE(q.encoding, encoding);
        m_folder->set("MUTFAK1", "Kod_Şayfa");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        w->yazmametni->setPlainText(QStringLiteral("a ŞşÜüİıÇçÖöĞğ €\n"));
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(listener.jobs.size(), 1, 20000);
        QCOMPARE(listener.jobs[0], bytes);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 20000);
        QCOMPARE(followed[0][1].toBool(), true);
        QCOMPARE(m_toolkit.messages, said);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Kod_Şayfa SÜRE ") + w->a->text());
        QCOMPARE(w->BestTime, w->a->text().toDouble());
        QVERIFY(m_server->run("lpadmin", {"-x", "Kod_Şayfa"}));
    }

    // The option is read at every test: changed or removed between two clicks, the next receipt
    // follows it, with no restart.
    void codePageChangeTakesEffectAtTheNextClick()
    {
        PrinterListener listener;
        QVERIFY(m_server->addRawQueue("Degisen", listener.port()));
        m_folder->set("MUTFAK2", "Degisen");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        w->yazmametni->setPlainText(QStringLiteral("Şş"));
        const QByteArray end("\r\n\n\n\n\n\x1dV\x01", 9);
        const QByteArray pc857 = QByteArray("\x1b@\x1bt\x0d\x9e\x9f") + end;
        const QByteArray cp1254 = QByteArray("\x1b@\x1bt\x30\xde\xfe") + end;

        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 20000);
        QVERIFY(m_server->setOption("Degisen", "vorkasta-encoding-default", "cp1254"));
        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 2, 20000);
        QVERIFY(m_server->run("lpadmin", {"-p", "Degisen", "-R", "vorkasta-encoding-default"}));
        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 3, 20000);

        QCOMPARE(listener.jobs, (QByteArrayList{pc857, cp1254, pc857}));
        QCOMPARE(m_toolkit.messages, QStringList());
        QCOMPARE(w->testsonucu->count(), 3);
        QVERIFY(m_server->run("lpadmin", {"-x", "Degisen"}));
    }

    // The queue's state as the server tells it, for a raw queue, a driver queue, a paused one,
    // one that refuses jobs, one that does not exist, and with no server at all.
    void queueStateAsTheServerTellsIt()
    {
        QVERIFY(m_server->addDriverQueue("Surucu", m_red.port()));
        const QueueState raw = m_printing->queueState("bar");
        QVERIFY(raw.ok && raw.found && raw.raw && raw.accepting);
        QCOMPARE(raw.state, 3);
        QVERIFY(raw.encoding.isEmpty());
        const QueueState driver = m_printing->queueState("Surucu");
        QVERIFY(driver.ok && driver.found && !driver.raw);
        const QueueState paused = m_printing->queueState("Durdu");
        QCOMPARE(paused.state, 5);
        QVERIFY(paused.reasons.contains("paused"));
        QCOMPARE(paused.message, QStringLiteral("Kağıt değişiyor"));
        QVERIFY(!m_printing->queueState("Red").accepting);
        const QueueState missing = m_printing->queueState("Yok Böyle");
        QVERIFY(missing.ok && !missing.found);
        CupsServer::useNoServer();
        const QueueState none = m_printing->queueState("bar");
        m_server->use();
        QVERIFY(!none.ok);
        QVERIFY2(none.reason.startsWith("Yazdırma sunucusuna (CUPS) ulaşılamadı (") &&
                     none.reason.endsWith("(sudo systemctl start cups) ve yeniden test edin."),
                 qPrintable(none.reason));
        QVERIFY(m_server->run("lpadmin", {"-x", "Surucu"}));
    }

    // KAPAT ends the console at once while a receipt on a switched-off printer is still
    // followed: the receipt ends with it, cancelled rather than left to print when the printer
    // is switched on.
    void kapatCancelsTheReceiptItFollows()
    {
        DeadPort off;
        QVERIFY(m_server->addRawQueue("Sönük", off.port()));
        m_folder->set("MUTFAK1", "Sönük");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), m_server->socketPath());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KAPATJOB_DRIVER), {m_folder->path()});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        QVERIFY2(out == "handed over\n", out + err);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!err.contains("iptal edilemedi"), err.constData()); // the cancel got through
        QCOMPARE(m_server->jobCount("all", "Sönük"), 1);
        QCOMPARE(m_server->jobCount("not-completed", "Sönük"), 0);
        QVERIFY(m_server->removeQueue("Sönük"));
    }

    // Printers that are switched off take the hand-off but never print. Each test is followed
    // on its own; when its limit passes its line becomes HATA, its message names it, and the
    // best result goes back to the one that still stands. The job is cancelled.
    void jobsThatNeverPrintAreWithdrawn()
    {
        DeadPort off;
        QVERIFY(off.port() != 0);
        QVERIFY(m_server->addRawQueue("Kapalı_Yazıcı", off.port()));
        QVERIFY(m_server->addRawQueue("Fişçi", off.port()));
        m_folder->set("MUTFAK1", "Kapalı_Yazıcı");
        m_folder->set("MUTFAK2", "Arka");
        m_folder->set("MUTFAK3", "Fişçi");
        auto w = shown();
        w->PrintFollowLimit = std::chrono::milliseconds(3000);
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        w->a->setText("999999");
        w->RecordResult("ONCEKI");

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        const QString offTime = w->a->text();
        QCOMPARE(w->galib->text(), QStringLiteral("Kapalı_Yazıcı SÜRE ") + offTime + QStringLiteral(" Ms"));
        // The healthy printer's job is followed to its end however slowly it comes, before the
        // second dead printer's test: its result must stand whatever the load.
        w->PrintFollowLimit = PrintFollower::DefaultLimit;
        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        const QString arkaLine = w->testsonucu->item(2)->text();
        QTRY_VERIFY_WITH_TIMEOUT(followed.contains(QVariantList{QStringLiteral("Arka"), true}), 30000);
        QCOMPARE(m_arka.jobs.size(), 1);
        w->PrintFollowLimit = std::chrono::milliseconds(3000);
        QTest::mouseClick(w->yazici[2], Qt::LeftButton);
        QCOMPARE(w->testsonucu->count(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 3, 30000);

        QCOMPARE(m_toolkit.messages.size(), 2);
        for (const QString& name : {QStringLiteral("Kapalı_Yazıcı"), QStringLiteral("Fişçi")}) {
            const QString head = name + QStringLiteral(" YAZICISI FİŞİ BASAMADI\nFiş 3 saniyede basılmadı");
            const auto it = std::find_if(m_toolkit.messages.begin(), m_toolkit.messages.end(),
                                         [&](const QString& m) { return m.startsWith(head); });
            QVERIFY2(it != m_toolkit.messages.end(), qPrintable(m_toolkit.messages.join(" | ")));
        }
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("ONCEKI SÜRE 999999"));
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Kapalı_Yazıcı HATA"));
        QCOMPARE(w->testsonucu->item(2)->text(), arkaLine);
        QCOMPARE(w->testsonucu->item(3)->text(), QStringLiteral("Fişçi HATA"));
        // The best that stands: Arka's, unless the withdrawn ones were all that beat ONCEKI.
        QCOMPARE(w->galib->text(), arkaLine + QStringLiteral(" Ms"));
        QCOMPARE(w->BestTime, arkaLine.section(' ', -1).toDouble());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->jobCount(QStringLiteral("not-completed")), 0, 20000);

        // With every printer's result withdrawn, the best is what stood before them.
        w->temizle->click();
        w->a->setText("500000");
        w->RecordResult("ONCEKI");
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 4, 30000);
        QCOMPARE(w->galib->text(), QStringLiteral("ONCEKI SÜRE 500000 Ms"));
        QCOMPARE(w->BestTime, 500000.0);
        QVERIFY(m_server->run("lpadmin", {"-x", "Kapalı_Yazıcı"}));
        QVERIFY(m_server->run("lpadmin", {"-x", "Fişçi"}));
        m_arka.jobs.clear();
    }

    // TEMİZLE while a test's job is followed, then the job fails: the cleared list gets the
    // test's HATA line back, with its message, and nothing else comes back with it.
    void clearedWhileFollowedThenTheJobFails()
    {
        DeadPort off;
        QVERIFY(m_server->addRawQueue("Sessiz", off.port()));
        m_folder->set("MUTFAK4", "Sessiz");
        auto w = shown();
        w->PrintFollowLimit = std::chrono::milliseconds(2000);
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        w->a->setText("5");
        w->RecordResult("ONCEKI");

        QTest::mouseClick(w->yazici[3], Qt::LeftButton);
        QCOMPARE(w->testsonucu->count(), 2);
        QVERIFY(w->testsonucu->item(1)->text().startsWith(QStringLiteral("Sessiz SÜRE ")));
        QCOMPARE(followed.size(), 0);
        QTest::mouseClick(w->temizle, Qt::LeftButton);
        QCOMPARE(w->testsonucu->count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 30000);
        QCOMPARE(followed[0], (QVariantList{QStringLiteral("Sessiz"), false}));
        QCOMPARE(w->testsonucu->count(), 1);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Sessiz HATA"));
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY2(m_toolkit.messages[0].startsWith("Sessiz YAZICISI FİŞİ BASAMADI\nFiş 2 saniyede basılmadı"),
                 qPrintable(m_toolkit.messages[0]));
        QCOMPARE(w->galib->text(), QStringLiteral("0"));
        QCOMPARE(w->BestTime, anamenu::NoBestTime);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->jobCount(QStringLiteral("not-completed")), 0, 20000);
        QVERIFY(m_server->run("lpadmin", {"-x", "Sessiz"}));
    }

    // While followed, the job is cancelled (cancel), or the print server stops: the follow-up
    // fails at once with the reason, long before its limit.
    void followedJobEndsOtherwise()
    {
        DeadPort off;
        CupsServer other;
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(other.addRawQueue("Mutfak", off.port()));
        m_folder->set("MUTFAK1", "Mutfak");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QVERIFY(w->testsonucu->item(0)->text().startsWith("Mutfak SÜRE "));
        QVERIFY(other.run("cancel", {"-a", "Mutfak"}));
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 15000);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY2(m_toolkit.messages[0].startsWith("Mutfak YAZICISI FİŞİ BASAMADI\nYazdırma işi iptal edildi"),
                 qPrintable(m_toolkit.messages[0]));
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Mutfak HATA"));

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QVERIFY(w->testsonucu->item(1)->text().startsWith("Mutfak SÜRE "));
        other.stop();
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 2, 15000);
        QCOMPARE(m_toolkit.messages.size(), 2);
        QVERIFY2(m_toolkit.messages[1].startsWith(
                     "Mutfak YAZICISI FİŞİ BASAMADI\nYazdırma sunucusuna (CUPS) ulaşılamadı ("),
                 qPrintable(m_toolkit.messages[1]));
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Mutfak HATA"));
        QCOMPARE(w->BestTime, anamenu::NoBestTime);
    }

    // The print server calls the job completed, yet the printer itself says it has no paper: the
    // test fails as a receipt that did not print, paper named, its time out of the best. A
    // printer that never answers a status request passes as before, its time standing.
    void printersOwnWord()
    {
        FakeEscPos noPaper(FakeEscPos::State::PaperEnd);
        FakeEscPos silent(FakeEscPos::State::Silent);
        QVERIFY(m_server->addRawQueue("Kağıtsız", noPaper.listen()));
        QVERIFY(m_server->addRawQueue("Sessiz_Yazıcı", silent.listen()));
        m_folder->set("MUTFAK1", "Kağıtsız");
        m_folder->set("MUTFAK2", "Sessiz_Yazıcı");
        auto w = shown();
        QSignalSpy followed(w.get(), &anamenu::PrintFollowed);
        w->a->setText("999999");
        w->RecordResult("ONCEKI");

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(w->galib->text(), "Kağıtsız SÜRE " + w->a->text() + " Ms");
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 1, 30000);
        QCOMPARE(followed[0], (QVariantList{QStringLiteral("Kağıtsız"), false}));
        QCOMPARE(
            m_toolkit.messages,
            QStringList{
                "Kağıtsız YAZICISI FİŞİ BASAMADI\nKağıt bitti. Yazıcıya kağıt takıp yeniden test edin."});
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Kağıtsız HATA"));
        QCOMPARE(w->galib->text(), QStringLiteral("ONCEKI SÜRE 999999 Ms"));
        QCOMPARE(w->BestTime, 999999.0);
        QCOMPARE(noPaper.jobs, QByteArrayList{sampleReceiptPc857});
        QCOMPARE(noPaper.statusRequests, 4);

        QTest::mouseClick(w->yazici[1], Qt::LeftButton);
        const QString line = w->testsonucu->item(2)->text();
        QVERIFY(line.startsWith(QStringLiteral("Sessiz_Yazıcı SÜRE ")));
        QTRY_COMPARE_WITH_TIMEOUT(followed.size(), 2, 30000);
        QCOMPARE(followed[1], (QVariantList{QStringLiteral("Sessiz_Yazıcı"), true}));
        QCOMPARE(m_toolkit.messages.size(), 1);
        QCOMPARE(w->testsonucu->item(2)->text(), line);
        QCOMPARE(w->galib->text(), line + QStringLiteral(" Ms"));
        QCOMPARE(silent.jobs, QByteArrayList{sampleReceiptPc857});
        QCOMPARE(silent.statusRequests, 1); // asked, and left at the limit
        QVERIFY(m_server->removeQueue("Kağıtsız"));
        QVERIFY(m_server->removeQueue("Sessiz_Yazıcı"));
    }

    void noServerAnswering()
    {
        CupsServer::useNoServer();
        PrinterList list = m_printing->installedPrinters();
        QVERIFY(!list.ok);
        QVERIFY(!list.reason.isEmpty());
        m_folder->set("MUTFAK1", "Arka");
        auto w = shown();
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QCOMPARE(m_toolkit.messages[0], QStringLiteral("Arka YAZICISI BULUNAMADI\n") + list.reason);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Arka HATA"));
        QCOMPARE(w->BestTime, anamenu::NoBestTime);
        QVERIFY(isTime(w->a->text()));
        m_server->use();
    }
};

QTEST_MAIN(tst_printertest)
#include "tst_printertest.moc"
