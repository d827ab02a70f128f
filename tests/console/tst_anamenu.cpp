/*
 * Tests the console's main window against a recording toolkit and a fresh settings folder for each
 * test. The checks cover the placement and captions of every control in twips, that captions fit
 * with the substituted fonts, and the sample receipt. They also cover how showing or reactivating
 * the window reads MUTFAKn and MUTFAKipn into the ten printer slots, and how RecordResult,
 * WithdrawResult and the TEMİZLE button keep the best time. init creates the SettingsFolder before
 * each test and cleanup drops it, so each window built in a test reads only what that test wrote.
 * The last test runs the KAPAT driver as a separate process and checks that KAPAT ends it on the
 * spot.
 */
#include "console/anamenu.h"
#include "devices/samples.h"
#include "platform/platform.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "widgets/fonts.h"
#include "widgets/form.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <memory>

namespace {

// One expected placement: a name used as the failure message, the widget, its rectangle in twips
// (converted with twipsRect before comparing), and the caption captionOf must return.
struct Placed
{
    const char* name;
    QWidget* widget;
    QRect twips;
    QString caption;
};

// The text a person sees on the widget, chosen by kind: button text, label text, group-box title
// or line-edit text. Any other kind, such as the plain text edit or the lists, gives an empty
// string, so their table rows expect "".
QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

} // namespace

class tst_anamenu : public QObject
{
    Q_OBJECT
    RecordingToolkit m_toolkit;
    // Only the toolkit is given; the printing member keeps its default, so nothing in these tests
    // prints.
    Platform m_platform{.toolkit = &m_toolkit};
    std::unique_ptr<SettingsFolder> m_folder;

    // Showing the window is what runs its activation and fills the slots from the settings. The
    // window is returned owned, so it is destroyed when the test function returns, before cleanup
    // removes the folder.
    std::unique_ptr<anamenu> shown()
    {
        auto w = std::make_unique<anamenu>(m_platform);
        w->show();
        return w;
    }

private slots:
    // Fonts are substituted once, before any window exists, so every measurement below uses the
    // Liberation families checked in captionsFitTheirControls.
    void initTestCase() { InstallFontSubstitutions(); }
    void init() { m_folder = std::make_unique<SettingsFolder>(); }
    void cleanup() { m_folder.reset(); }

    void layoutFollowsTheTables()
    {
        anamenu w(m_platform);
        QCOMPARE(w.size(), QSize(978, 423));
        QVERIFY(w.windowTitle().isEmpty());
        const Placed placed[] = {
            {"Label22(6)", w.Label22[6], {0, 0, 14595, 765}, "VORKASTA TEST PROGRAMI"},
            {"Frame1", w.Frame1, {0, 720, 7575, 2895}, "YAZDIR MA TESTİ"},
            {"Frame2", w.Frame2, {0, 3720, 7575, 1335}, "MÜŞTERİ EKRANI TESTİ"},
            {"vkCommand1", w.vkCommand1, {120, 5160, 1215, 1035}, "KAPAT"},
            {"Command1", w.Command1, {1440, 5160, 1695, 1035}, "YAZICI AYARLARI"},
            {"Command2", w.Command2, {3240, 5160, 1695, 1035}, "MÜŞTERİ EKRAN AYARLARI"},
            {"Command3", w.Command3, {5040, 5160, 2415, 1035}, "EKRAN SAYISI VE EKRANA YANSIT"},
            {"Label22(3)", w.Label22[3], {7680, 720, 3435, 285}, "YAZICI GİDEN FİŞ ÖRNEĞİ"},
            {"yazmametni", w.yazmametni, {7680, 960, 3375, 3255}, ""},
            {"Label22(5)", w.Label22[5], {7680, 4200, 2475, 285}, "TEST SONUÇLARI"},
            {"temizle", w.temizle, {10200, 4200, 855, 315}, "TEMİZLE"},
            {"testsonucu", w.testsonucu, {7680, 4440, 3375, 1425}, ""},
            {"Label22(7)", w.Label22[7], {7680, 5880, 1155, 525}, "EN HIZLI DONANIM"},
            {"galib", w.galib, {8880, 5880, 5775, 495}, ""},
            {"Label22(1)", w.Label22[1], {11160, 720, 3435, 285}, "PİNG GELEN VERİ"},
            {"gelencevap", w.gelencevap, {11160, 960, 3375, 3855}, ""},
            {"Label22(2)", w.Label22[2], {11160, 4920, 3435, 285}, "ZAMAN (milisaniye)"},
            {"a", w.a, {11160, 5280, 3375, 615}, "0"},
            {"Label22(4)", w.Label22[4], {120, 240, 1395, 765}, "ÇİFT SATIR EKRAN"},
            {"musteriakrani", w.musteriakrani, {1560, 240, 3135, 285}, "ULKER KEK 3,65 TL."},
            {"toplam", w.toplam, {1560, 600, 3135, 285}, "TOPLAM : 12,95 TL."},
            {"Label22(0)", w.Label22[0], {120, 960, 1395, 285}, "TEK SATIR SAYI"},
            {"toplam2", w.toplam2, {1560, 960, 2295, 285}, "123.95"},
            {"musteriekrani1", w.musteriekrani1, {4800, 120, 1335, 675}, "ÇİFT SATIR MÜŞTERİ EKRANI"},
            {"Command4", w.Command4, {4920, 840, 1215, 435}, "8 Lİ EKRANI 4"},
            {"musteriekrani2", w.musteriekrani2, {6240, 0, 1215, 435}, "8 Lİ EKRANI 1"},
            {"musteriekrani3", w.musteriekrani3, {6240, 480, 1215, 435}, "8 Lİ EKRANI 2"},
            {"musteriekrani4", w.musteriekrani4, {6240, 960, 1215, 435}, "8 Lİ EKRANI 3"},
        };
        // Each row is converted from twips and compared exactly, with no tolerance, so a one-pixel
        // rounding difference fails with that row's name.
        for (const Placed& p : placed) {
            const QRect expected = twipsRect(p.twips.x(), p.twips.y(), p.twips.width(), p.twips.height());
            QVERIFY2(p.widget->geometry() == expected, p.name);
            QVERIFY2(captionOf(p.widget) == p.caption, p.name);
        }
        QCOMPARE(w.Frame2->parentWidget(), &w);
        QCOMPARE(w.musteriekrani1->parentWidget(), w.Frame2);
        for (int i = 0; i < 10; ++i) {
            // Slot i sits in column i % 5 and row i / 5. For i = 7: left = 240 + 1440 * 2 = 3120
            // and row = 1320 * 1 = 1320, so the printer button is at (3120, 1560) twips and the
            // ping button at (3120, 2400).
            const int left = 240 + 1440 * (i % 5), row = 1320 * (i / 5);
            QCOMPARE(w.yazici[i]->parentWidget(), w.Frame1);
            QCOMPARE(w.yazici[i]->geometry(), twipsRect(left, 240 + row, 1335, 795));
            QCOMPARE(w.ping[i]->geometry(), twipsRect(left, 1080 + row, 1335, 315));
            QCOMPARE(w.ping[i]->text(), QStringLiteral("PİNG SÜRESİ"));
            QVERIFY(w.yazici[i]->text().isEmpty());
            // The window is built but not shown here, so no activation has run and the hidden
            // address fields still hold their initial "Text1". Compare
            // withoutSettingsFileAllPrinterButtonsShowEmpty, where showing replaces it with an
            // empty string.
            QCOMPARE(w.ip[i]->text(), QStringLiteral("Text1"));
            QVERIFY(w.ip[i]->isHidden());
        }
        // A few colours the installer recognises the buttons by.
        QCOMPARE(w.vkCommand1->background(), QColor(255, 128, 128));
        QCOMPARE(w.yazici[0]->background(), QColor(255, 255, 192));
        QCOMPARE(w.galib->palette().color(QPalette::Base), QColor(255, 0, 0));
        QCOMPARE(w.Label22[6]->palette().color(QPalette::Window), QColor(Qt::black));
    }

    // Captions wrap like the till's buttons; with the installed fonts every one must fit.
    void captionsFitTheirControls()
    {
        anamenu w(m_platform);
        w.show();
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")));
        QCOMPARE(QFontInfo(w.Command1->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(w.temizle->font()).family(), QStringLiteral("Liberation Sans Narrow"));
        // Printer buttons have no caption until settings are read, so they get a typical printer
        // name; otherwise captionFits would pass trivially on empty text.
        for (WrapButton* b : w.findChildren<WrapButton*>()) {
            if (b->text().isEmpty())
                b->setText(QStringLiteral("EPSON TM-T20")); // a typical printer name
            QVERIFY2(b->captionFits(), qPrintable(b->text()));
        }
        for (QLabel* l : w.findChildren<QLabel*>()) {
            // The space the label's text needs when word-wrapped inside its contents rectangle; a
            // caption that needs more than the rectangle would be cut off.
            const QRect needed = l->fontMetrics().boundingRect(l->contentsRect(),
                                                               Qt::TextWordWrap | l->alignment(), l->text());
            QVERIFY2(l->contentsRect().contains(needed), qPrintable(l->text()));
        }
    }

    void sampleReceiptIsThe16LineTicket()
    {
        anamenu w(m_platform);
        const QString text = w.yazmametniText();
        QCOMPARE(text, samples::Receipt());
        QCOMPARE(text.size(), 502);
        // The receipt ends with CR LF, so splitting on it gives 17 pieces, the last one empty.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 17); // 16 lines, each ended by CR LF
        QCOMPARE(lines[4], QStringLiteral(" Müşteri :  Peşin Müşteri"));
        QCOMPARE(lines[7], QStringLiteral(" ") + QString(54, QLatin1Char('-')));
        QCOMPARE(lines[10], QStringLiteral(" Toz Şeker              3         3,90           11.70"));
        // yazmametniText turns the editor's LF line breaks back into CR LF, as "a\nb" becoming
        // "a\r\nb" shows.
        w.yazmametni->setPlainText(QStringLiteral("a\nb"));
        QCOMPARE(w.yazmametniText(), QStringLiteral("a\r\nb"));
    }

    void withoutSettingsFileAllPrinterButtonsShowEmpty()
    {
        auto w = shown();
        for (int i = 0; i < 10; ++i) {
            QVERIFY(w->yazici[i]->isVisible());
            QVERIFY(w->yazici[i]->text().isEmpty());
            QVERIFY(!w->ping[i]->isVisible());
            QVERIFY(w->ip[i]->text().isEmpty());
            QVERIFY(w->ip[i]->isHidden());
        }
        // 9999999 is the starting best time that any recorded result is compared against. Showing
        // the window only reads settings and must not create the settings file.
        QCOMPARE(w->BestTime, 9999999.0);
        QVERIFY(!QFile::exists(m_folder->file()));
    }

    void activationSetsSlots_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("printerShown");
        QTest::addColumn<bool>("pingShown");
        // Only the exact uppercase "YOK" hides the printer button. The ping button appears for the
        // 10-character addresses and not for the 9-character one, whatever the characters are.
        QTest::newRow("printer, no address") << "EPSON"
                                             << "" << true << false;
        QTest::newRow("YOK hides the printer") << "YOK"
                                               << "" << false << false;
        QTest::newRow("yok is just a name") << "yok"
                                            << "" << true << false;
        QTest::newRow("YOK with an address shows ping alone") << "YOK"
                                                              << "10.0.0.150" << false << true;
        QTest::newRow("9 characters hide ping") << "EPSON"
                                                << "10.0.0.15" << true << false;
        QTest::newRow("10 characters show ping") << "EPSON"
                                                 << "10.0.0.150" << true << true;
        QTest::newRow("any 10 characters") << "EPSON"
                                           << "abcdefghij" << true << true;
        QTest::newRow("Turkish name") << "MUTFAK İŞ ÇĞÜÖ"
                                      << "" << true << false;
    }
    void activationSetsSlots()
    {
        QFETCH(QString, printer);
        QFETCH(QString, address);
        QFETCH(bool, printerShown);
        QFETCH(bool, pingShown);
        // Slot 4 in the settings is index 3 in the window's arrays.
        m_folder->set("MUTFAK4", printer);
        m_folder->set("MUTFAKip4", address);
        auto w = shown();
        QCOMPARE(w->yazici[3]->text(), printer);
        QCOMPARE(w->ip[3]->text(), address);
        QCOMPARE(w->yazici[3]->isVisible(), printerShown);
        QCOMPARE(w->ping[3]->isVisible(), pingShown);
        QVERIFY(w->ip[3]->isHidden());
        QVERIFY(w->yazici[2]->isVisible()); // other slots untouched
    }

    // A save by a dialog between two activations shows at the next one, without a restart;
    // coming back from a message box (not one of our forms) reads nothing.
    void returningFromAnotherFormRereadsSettings()
    {
        m_folder->set("MUTFAK1", "ESKI");
        auto w = shown();
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QCOMPARE(w->yazici[0]->text(), QStringLiteral("ESKI"));

        // The first detour is through a window not marked as a form: returning from it must not
        // reread, so the new "ARA" value stays unseen.
        QWidget notAForm;
        notAForm.show();
        notAForm.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &notAForm);
        m_folder->set("MUTFAK1", "ARA");
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QCOMPARE(w->yazici[0]->text(), QStringLiteral("ESKI"));

        // A window marked with MarkAsForm counts as one of the program's forms, so returning from
        // it rereads. QTRY_COMPARE waits because the reread happens on the activation event, not
        // immediately.
        QWidget dialog;
        MarkAsForm(&dialog);
        dialog.show();
        dialog.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        m_folder->set("MUTFAK1", "YOK");
        m_folder->set("MUTFAKip1", "192.168.1.50");
        w->activateWindow();
        QTRY_COMPARE(w->yazici[0]->text(), QStringLiteral("YOK"));
        QVERIFY(!w->yazici[0]->isVisible());
        QVERIFY(w->ping[0]->isVisible());
        QCOMPARE(w->ip[0]->text(), QStringLiteral("192.168.1.50"));
    }

    void temizleClearsTheResults()
    {
        auto w = shown();
        w->a->setText("120");
        // RecordResult takes the time from label a, so each call is preceded by setting that
        // label.
        w->RecordResult("EPSON");
        w->a->setText("80");
        w->RecordResult("STAR");
        QCOMPARE(w->testsonucu->count(), 2);
        QCOMPARE(w->galib->text(), QStringLiteral("STAR SÜRE 80 Ms"));
        QCOMPARE(w->BestTime, 80.0);
        w->gelencevap->setPlainText("ping output");
        QTest::mouseClick(w->temizle, Qt::LeftButton);
        QCOMPARE(w->testsonucu->count(), 0);
        QCOMPARE(w->galib->text(), QStringLiteral("0"));
        QCOMPARE(w->BestTime, 9999999.0);
        // TEMİZLE clears only the result list, the best name and the best time; the last time and
        // the ping output stay.
        QCOMPARE(w->a->text(), QStringLiteral("80"));
        QCOMPARE(w->gelencevap->toPlainText(), QStringLiteral("ping output"));
        // The next result is the best again.
        w->a->setText("500");
        w->RecordResult("EPSON");
        QCOMPARE(w->galib->text(), QStringLiteral("EPSON SÜRE 500 Ms"));
    }

    void onlyAStrictlyLowerTimeIsBest_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("galib");
        QTest::addColumn<double>("best");
        QTest::addColumn<int>("withdrawn"); // the result found false afterwards, -1 for none
        // The best time is replaced only by a strictly lower one. "9999999" equals the start
        // value, so galib stays empty. In the last row, 40 by P2 is best until it is withdrawn;
        // the best then falls back to 50 and names P0, the first of the two equal times.
        QTest::newRow("equal keeps the first") << QStringList{"50", "50"} << "P0 SÜRE 50 Ms" << 50.0 << -1;
        QTest::newRow("lower replaces") << QStringList{"50", "49"} << "P1 SÜRE 49 Ms" << 49.0 << -1;
        QTest::newRow("higher keeps") << QStringList{"50", "51"} << "P0 SÜRE 50 Ms" << 50.0 << -1;
        QTest::newRow("start value is not beaten by itself")
            << QStringList{"9999999"} << "" << 9999999.0 << -1;
        QTest::newRow("zero") << QStringList{"0"} << "P0 SÜRE 0 Ms" << 0.0 << -1;
        QTest::newRow("after a withdrawal, equal keeps the first")
            << QStringList{"50", "50", "40"} << "P0 SÜRE 50 Ms" << 50.0 << 2;
    }
    void onlyAStrictlyLowerTimeIsBest()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, galib);
        QFETCH(double, best);
        QFETCH(int, withdrawn);
        anamenu w(m_platform);
        QList<int> results;
        for (int i = 0; i < times.size(); ++i) {
            w.a->setText(times[i]);
            // RecordResult returns a handle for the result, kept so WithdrawResult can name the
            // one to take back.
            results << w.RecordResult(QStringLiteral("P%1").arg(i));
        }
        if (withdrawn >= 0)
            w.WithdrawResult(results[withdrawn], QStringLiteral("P%1").arg(withdrawn));
        // The list keeps one line per recorded time even after a withdrawal, so withdrawing does
        // not remove the line.
        QCOMPARE(w.testsonucu->count(), times.size());
        QCOMPARE(w.testsonucu->item(0)->text(), QStringLiteral("P0 SÜRE ") + times[0]);
        QCOMPARE(w.galib->text(), galib);
        QCOMPARE(w.BestTime, best);
    }

    void kapatEndsTheRealProcessAtOnce()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The driver gets the test's settings folder as argv[1]. It returns 3 if its main loop
        // ends normally, so an exit code of 0 means KAPAT ended the process from inside the modal
        // message box.
        p.start(QStringLiteral(KAPAT_DRIVER), {m_folder->path()});
        QVERIFY(p.waitForFinished(20000));
        const QByteArray out = p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("clicking KAPAT"), out.constData());
        // Nothing ran after the click: not the rest of the modal loop, not the main loop's end.
        QVERIFY2(!out.contains("after"), out.constData());
        // KAPAT must end the process without writing a settings file.
        QVERIFY(!QFile::exists(m_folder->file()));
    }
};

QTEST_MAIN(tst_anamenu)
#include "tst_anamenu.moc"
