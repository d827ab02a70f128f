#include "console/anamenu.h"
#include "widgets/wrapbutton.h"
#include "platform/cupsprinting.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "support/cupsharness.h"
#include "support/settingsfolder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The person at the till: reads message boxes instead of clicking them away, and may act
// during a pump (pump 1 is before the printer is chosen, 2 after printing, 3 after the end).
class TillToolkit final : public Toolkit
{
public:
    QStringList messages;
    int pumps = 0;
    std::function<void(int)> onPump;

    void showMessage(QWidget*, const QString& text) override { messages << text; }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
        QCoreApplication::processEvents();
    }
    void endProgram() override { QFAIL("the printer test never ends the program"); }
};

QByteArray printed(const QString& text)
{
    return (text + QStringLiteral("\r\n")).toUtf8();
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
    TillToolkit m_toolkit;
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
        QVERIFY(m_server->reject("Red"));
        QVERIFY(m_server->setDefault("Mutfak_Şef"));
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
        QVERIFY2(out.contains(QStringLiteral("Mutfak_Şef")) && out.contains(QStringLiteral("Arka")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("current: Mutfak_Şef\n")), qPrintable(out));
        QTRY_COMPARE_WITH_TIMEOUT(m_mutfak.jobs.size(), 1, 20000);
        QCOMPARE(m_mutfak.jobs[0], QByteArray("merhaba\r\n"));
        m_mutfak.jobs.clear();
    }

    // The receipt reaches the printer byte for byte as UTF-8, its CR LF kept, one job per
    // click, and the edited text is what prints the second time.
    void receiptArrivesAsUtf8OneJobPerClick()
    {
        m_folder->set("MUTFAK3", "Arka");
        auto w = shown();
        const int jobsBefore = m_server->jobCount();
        QTest::mouseClick(w->yazici[2], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QCOMPARE(m_server->jobCount(), jobsBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size(), 1, 20000);
        QCOMPARE(m_arka.jobs[0], printed(anamenu::SampleReceipt()));
        QVERIFY(m_arka.jobs[0].contains("M\xc3\xbc\xc5\x9fteri\r\n"));

        const QString time = w->a->text();
        QVERIFY2(isTime(time), qPrintable(time));
        QCOMPARE(w->testsonucu->count(), 1);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("Arka SÜRE ") + time);
        QCOMPARE(w->galib->text(), QStringLiteral("Arka SÜRE ") + time + QStringLiteral(" Ms"));
        QCOMPARE(w->BestTime, time.toDouble());
        QCOMPARE(m_toolkit.pumps, 3);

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
        QCOMPARE(m_mutfak.jobs[0], printed(anamenu::SampleReceipt()));
        QCOMPARE(m_mutfak.jobs[1], printed(anamenu::SampleReceipt()));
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
        QCOMPARE(m_bar.jobs, QByteArrayList{printed("ikinci")});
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
        QCOMPARE(m_toolkit.messages, QStringList{"SILINMIS YAZICISI BULUNAMADI"});
        QTRY_COMPARE_WITH_TIMEOUT(m_arka.jobs.size(), 1, 20000);
        QCOMPARE(m_mutfak.jobs.size(), 0);
        m_arka.jobs.clear();
    }

    // A test that printed nothing is reported as an error, never as a time or the best one.
    void failedTestIsNeverCounted_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withReason");
        QTest::newRow("empty caption") << ""
                                       << " YAZICISI BULUNAMADI" << false;
        QTest::newRow("typed name") << "Yazıcı Yok"
                                    << "Yazıcı Yok YAZICISI BULUNAMADI" << false;
        QTest::newRow("other letter case") << "arka"
                                           << "arka YAZICISI BULUNAMADI" << false;
        QTest::newRow("queue refuses jobs") << "Red"
                                            << "Red YAZICISINA YAZDIRILAMADI\n"
                                            << true;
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

        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(listener.jobs.size(), 1, 20000);
        const double best = w->BestTime;

        other.stop();
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 1);
        const QString head =
            QStringLiteral("Geri YAZICISI BULUNAMADI\nYazdırma sunucusuna (CUPS) ulaşılamadı: ");
        QVERIFY2(m_toolkit.messages[0].startsWith(head), qPrintable(m_toolkit.messages[0]));
        QVERIFY2(m_toolkit.messages[0].size() > head.size(), "the reason CUPS gave is missing");
        QCOMPARE(w->testsonucu->item(1)->text(), QStringLiteral("Geri HATA"));
        QCOMPARE(w->BestTime, best);

        QVERIFY2(other.start(), qPrintable(other.error()));
        w->yazmametni->setPlainText(QStringLiteral("yeniden"));
        QTest::mouseClick(w->yazici[0], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(listener.jobs.size(), 2, 20000);
        QCOMPARE(listener.jobs[1], printed("yeniden"));
        QCOMPARE(w->testsonucu->count(), 3);
        QVERIFY(w->testsonucu->item(2)->text().startsWith(QStringLiteral("Geri SÜRE ")));
        QCOMPARE(received(), 0);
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
