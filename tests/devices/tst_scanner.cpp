// The scanner's layout diagnosis and its verdicts, with keymaps xkbcommon compiles from layout
// names (xkb-data): no X server.
#include "devices/scanner.h"
#include "platform/gui/xkeyboardlayout.h"

#include <QTemporaryDir>
#include <QTest>

using namespace scanner;

namespace {

// Builds a keymap from a layout and a variant name, with an empty variant for the plain layout. A
// failure ends the whole run with the reason fromNames gave, because QVERIFY cannot be used in a
// function that returns a value.
Keymap compiled(const char* layout, const char* variant = "")
{
    QString why;
    const std::optional<Keymap> k = Keymap::fromNames(QLatin1String(layout), QLatin1String(variant), &why);
    if (!k)
        qFatal("%s", qPrintable(why));
    return *k;
}

// The text typed one character a key, gapMs apart; each after a Shift press that typed nothing.
QList<KeyText> typed(const QString& text, qint64 gapMs, bool withModifierKeys = false)
{
    QList<KeyText> keys;
    // Times start at 1000 and step by gapMs. For example, typed("VK", 5, true) gives {"", 999},
    // {"V", 1000}, {"", 1004}, {"K", 1005}.
    qint64 t = 1000;
    for (const QChar c : text) {
        // The text-less entry one millisecond before each character is the Shift press. The
        // "exact, Shift keys between" row shows that ScanVerdict still reads the code and the same
        // rate with these entries present.
        if (withModifierKeys)
            keys << KeyText{QString(), t - 1};
        keys << KeyText{QString(c), t};
        t += gapMs;
    }
    return keys;
}

// Expected message for a layout mismatch. %2 is used twice, naming the computer's layout both as
// the current one and as the one to set the scanner to.
QString wrongLayout(const QString& scanner, const QString& computer)
{
    return QStringLiteral("OKUYUCUNUN KLAVYE DÜZENİ YANLIŞ\nOkuyucu %1 klavye düzeninde gönderiyor, bu "
                          "bilgisayarın klavye düzeni %2. Okuyucuyu %2 düzenine ayarlayıp yeniden test edin.")
        .arg(scanner, computer);
}

// Expected message when characters came at scanner speed but were not the test code; the text read
// goes inside the parentheses.
QString otherCode(const QString& shown)
{
    return QStringLiteral("TEST KODU OKUNMADI\nBaşka bir kod okundu (%1). FİŞLE TEST ET'in bastığı fişin "
                          "altındaki test kodunu okutun.")
        .arg(shown);
}

// Expected message when characters arrive too slowly. The rows below put the limit between an
// average of 50 ms apart, which passes, and 51 ms, which does not.
const QString byHand =
    QStringLiteral("KOD ELLE YAZILDI\nKod okuyucunun hızında gelmedi. Test kodunu okuyucuyla okutun.");
// Expected message when only the suffix arrived, as in the "only Enter" row, whose key list is
// empty.
const QString noCode = QStringLiteral("OKUYUCUDAN KOD GELMEDİ\nOkuyucudan yalnızca son ek geldi. Test "
                                      "kodunu yeniden, barkodun tamamı görünecek biçimde okutun.");
// Expected message when not even one character arrived, as in the "only Shift" row, whose single
// entry has no text.
const QString nothing = QStringLiteral("OKUYUCUDAN KOD GELMEDİ\nOkuyucudan hiçbir karakter gelmedi. "
                                       "Okuyucunun kablosunu kontrol edip test kodunu yeniden okutun.");

} // namespace

// Registering the two enums lets QTest::addColumn and QFETCH carry them as data columns.
Q_DECLARE_METATYPE(scanner::Suffix)
Q_DECLARE_METATYPE(scanner::State)

class tst_scanner : public QObject
{
    Q_OBJECT
private slots:
    // What a scanner set to one layout types on a computer with another, worked out key by key
    // (the expected texts read off the layouts' key tables by hand).
    void layoutsDisagree_data()
    {
        // Each layout column is a two-item list, layout then variant (empty for the base layout),
        // read as [0] and [1] in layoutsDisagree.
        QTest::addColumn<QStringList>("scannerLayout");
        QTest::addColumn<QStringList>("computerLayout");
        QTest::addColumn<QString>("read");
        QTest::newRow("US scanner, Turkish Q")
            << QStringList{"us", ""} << QStringList{"tr", ""} << "VK*0123çı.";
        QTest::newRow("Turkish Q scanner, US")
            << QStringList{"tr", ""} << QStringList{"us", ""} << "VK=0123/'&";
        QTest::newRow("US scanner, Turkish F")
            << QStringList{"us", ""} << QStringList{"tr", "f"} << "CM/0123.n,";
        QTest::newRow("Turkish F scanner, US")
            << QStringList{"tr", "f"} << QStringList{"us", ""} << "CJ=0123.s-";
        QTest::newRow("US scanner, German") << QStringList{"us", ""} << QStringList{"de", ""} << "VKß0123.i-";
        QTest::newRow("US scanner, French")
            << QStringList{"us", ""} << QStringList{"fr", ""} << "VK)à&é\":i!";
        // With the same layout on both sides, the keys read back as the test code itself. The
        // verdict rows show that code as VK-0123.i/.
        QTest::newRow("same layout") << QStringList{"tr", "f"} << QStringList{"tr", "f"} << "VK-0123.i/";
    }
    // The scanner's keymap turns the test code into key positions with modifiers, and the
    // computer's keymap reads those same positions back as text. strokesFor gives no value when
    // the layout cannot type some character, which fails the QVERIFY.
    void layoutsDisagree()
    {
        QFETCH(QStringList, scannerLayout);
        QFETCH(QStringList, computerLayout);
        QFETCH(QString, read);
        const Keymap scanner = compiled(qPrintable(scannerLayout[0]), qPrintable(scannerLayout[1]));
        const Keymap computer = compiled(qPrintable(computerLayout[0]), qPrintable(computerLayout[1]));
        // The strokes are positions, not characters, so replaying them under another keymap
        // reproduces what a mismatched scanner types.
        const std::optional<QList<KeyStroke>> strokes = scanner.strokesFor(TestCode());
        QVERIFY(strokes);
        QCOMPARE(computer.textOf(*strokes), read);
    }

    // The keys themselves: Shift for capitals and upper symbols, never Caps Lock, main block only.
    void keysOfACharacter()
    {
        const Keymap us = compiled("us");
        const Keymap tr = compiled("tr");
        using S = QList<KeyStroke>;
        QCOMPARE(us.strokesFor(u"V/.0"), S({{"AB04", {"Shift"}}, {"AB10", {}}, {"AB09", {}}, {"AE10", {}}}));
        // Turkish Q puts i on AC11 and dotless ı on AD08, and capital İ is AC11 with Shift. The
        // mapping therefore follows each layout's keys, not a case fold of the letters.
        QCOMPARE(tr.strokesFor(u"/iıİ"),
                 S({{"AE07", {"Shift"}}, {"AC11", {}}, {"AD08", {}}, {"AC11", {"Shift"}}}));
        // AltGr: Turkish Q types "@" on Q's key at the third level.
        const std::optional<S> at = tr.strokesFor(u"@");
        // The stroke for "@" holds a third-level modifier on AD01. Read on US, which has no third
        // level there, the same stroke gives plain q.
        QVERIFY(at);
        QCOMPARE(at->size(), 1);
        QCOMPARE(at->first().key, QByteArray("AD01"));
        QCOMPARE(tr.textOf(*at), QStringLiteral("@"));
        QCOMPARE(us.textOf(*at), QStringLiteral("q")); // US has no third level there
        // A character that no key of the layout types gives nullopt rather than a partial list.
        QCOMPARE(us.strokesFor(u"ç"), std::nullopt);
    }

    void verdicts_data()
    {
        // keys are timestamped texts, suffix is the key that ended the reading, and an empty
        // computerLayout becomes std::nullopt in verdicts. detailHas is a substring of the detail,
        // so an empty value checks nothing.
        QTest::addColumn<QList<KeyText>>("keys");
        QTest::addColumn<scanner::Suffix>("suffix");
        QTest::addColumn<QStringList>("computerLayout"); // empty: not known
        QTest::addColumn<scanner::State>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detailHas");

        const QString code = TestCode();
        const QStringList tr{"tr", ""};
        const QStringList us{"us", ""};
        // Keys 5 ms apart are reported as 1000 / 5 = 200 characters a second. The next rows get
        // 250 from 4 ms and 20 from 50 ms.
        QTest::newRow("exact, Enter") << typed(code, 5) << Suffix::Enter << tr << State::Ok << ""
                                      << "10 karakter, saniyede 200 karakter, son ek: Enter";
        QTest::newRow("exact, Tab") << typed(code, 4) << Suffix::Tab << us << State::Ok << ""
                                    << "saniyede 250 karakter, son ek: Tab";
        QTest::newRow("exact, no suffix") << typed(code, 2) << Suffix::None << us << State::Ok << ""
                                          << "son ek yok";
        QTest::newRow("exact, Shift keys between")
            << typed(code, 5, true) << Suffix::Enter << us << State::Ok << ""
            << "saniyede 200 karakter";
        // The average decides: a scanner may stall once.
        QList<KeyText> stall = typed(code, 5);
        // From the sixth key on, every time moves 300 ms later, so one gap becomes 305 ms and the
        // other eight stay at 5. The 9 gaps total 345 ms, an average of about 38 ms, which is
        // under the 50 ms limit, so the row stays Ok.
        for (int i = 5; i < stall.size(); ++i)
            stall[i].ms += 300;
        QTest::newRow("exact, one stall") << stall << Suffix::Enter << us << State::Ok << ""
                                          << "10 karakter";
        QTest::newRow("exact, 50 ms apart") << typed(code, 50) << Suffix::Enter << us << State::Ok << ""
                                            << "saniyede 20 karakter";
        // This row and the one above mark the boundary: an average of 50 ms passes, and 51 ms
        // gives a Warning whose detail names the average.
        QTest::newRow("exact, 51 ms apart")
            << typed(code, 51) << Suffix::Enter << us << State::Warning << byHand << "ortalama 51 ms";
        // Even the exact test code is flagged as typed by hand when it arrives 180 ms a key.
        QTest::newRow("exact, typed slowly")
            << typed(code, 180) << Suffix::Enter << tr << State::Warning << byHand << "okunan: VK-0123.i/";

        // The text typed here is what layoutsDisagree derives for a US scanner on Turkish Q, so
        // the verdict can name both layouts.
        QTest::newRow("US scanner, Turkish Q")
            << typed("VK*0123çı.", 5) << Suffix::Enter << tr << State::Failed
            << wrongLayout("ABD", "Türkçe Q") << "okunan: VK*0123çı.";
        QTest::newRow("Turkish Q scanner, US") << typed("VK=0123/'&", 5) << Suffix::Tab << us << State::Failed
                                               << wrongLayout("Türkçe Q", "ABD") << "son ek: Tab";
        QTest::newRow("US scanner, Turkish F")
            << typed("CM/0123.n,", 5) << Suffix::Enter << QStringList{"tr", "f"} << State::Failed
            << wrongLayout("ABD", "Türkçe F") << "";
        QTest::newRow("Turkish F scanner, US") << typed("CJ=0123.s-", 5) << Suffix::Enter << us
                                               << State::Failed << wrongLayout("Türkçe F", "ABD") << "";
        QTest::newRow("US scanner, German")
            << typed("VKß0123.i-", 5) << Suffix::Enter << QStringList{"de", ""} << State::Failed
            << wrongLayout("ABD", "Almanca") << "";
        // A scanner with a long gap between characters still sends in its layout: no person
        // types another layout's characters on this keyboard.
        QTest::newRow("US scanner, Turkish Q, slow") << typed("VK*0123çı.", 120) << Suffix::Enter << tr
                                                     << State::Failed << wrongLayout("ABD", "Türkçe Q") << "";
        // The US scanner's keys on a US computer are the code itself: only Turkish Q is named.
        QTest::newRow("Turkish text, US computer") << typed("VK*0123çı.", 5) << Suffix::Enter << us
                                                   << State::Warning << otherCode("VK*0123çı.") << "";

        // A 13-digit product barcode at scanner speed is not the test code, so the result is a
        // Warning, and the detail counts its characters.
        QTest::newRow("product barcode") << typed("8690504000010", 5) << Suffix::Enter << tr << State::Warning
                                         << otherCode("8690504000010") << "13 karakter";
        QTest::newRow("part of the code") << typed("VK-01", 5) << Suffix::None << tr << State::Warning
                                          << otherCode("VK-01") << "son ek yok";
        // Text that is both slow and not the test code gets the hand-typed message, not the
        // other-code one.
        QTest::newRow("other code typed slowly")
            << typed("1234", 300) << Suffix::Enter << tr << State::Warning << byHand << "okunan: 1234";
        // This is the same text as the US-scanner-on-Turkish-Q row. With no computer keymap it
        // cannot be traced to a layout, so the other-code message is given and the detail says the
        // layout is unknown.
        QTest::newRow("layout unknown")
            << typed("VK*0123çı.", 5) << Suffix::Enter << QStringList{} << State::Warning
            << otherCode("VK*0123çı.") << "klavye düzeni bilinmiyor";
        QTest::newRow("one character") << typed("V", 5) << Suffix::Enter << us << State::Warning
                                       << otherCode("V") << "1 karakter, son ek: Enter";
        // No characters with only the Enter suffix fails with the "only the suffix came" message.
        QTest::newRow("only Enter") << QList<KeyText>{} << Suffix::Enter << us << State::Failed << noCode
                                    << "son ek: Enter";
        // A single text-less entry counts as no character at all, so this is the "nothing came"
        // failure.
        QTest::newRow("only Shift") << QList<KeyText>{{QString(), 5}} << Suffix::None << us << State::Failed
                                    << nothing << "son ek yok";
    }
    void verdicts()
    {
        QFETCH(QList<KeyText>, keys);
        QFETCH(scanner::Suffix, suffix);
        QFETCH(QStringList, computerLayout);
        QFETCH(scanner::State, state);
        QFETCH(QString, reason);
        QFETCH(QString, detailHas);
        std::optional<Keymap> computer;
        // An empty layout list leaves computer as nullopt, which is how the unknown-layout case
        // reaches ScanVerdict.
        if (!computerLayout.isEmpty())
            computer = compiled(qPrintable(computerLayout[0]), qPrintable(computerLayout[1]));
        const Verdict v = ScanVerdict(keys, suffix, computer);
        QCOMPARE(v.state, state);
        QCOMPARE(v.message, reason);
        QVERIFY2(v.detail.contains(detailHas), qPrintable(v.detail));
    }

    void verdictTimes()
    {
        // The test code's 10 characters, 7 ms apart, give 9 gaps, so ms is 9 × 7 = 63 from the
        // first key to the last.
        const Verdict v = ScanVerdict(typed(TestCode(), 7), Suffix::Enter, compiled("us"));
        QCOMPARE(v.ms, qint64(63));
        // NothingRead takes the time waited in milliseconds. Its detail states it in seconds, ms
        // keeps the raw value, and its headline matches the first line of noCode and nothing.
        const Verdict none = NothingRead(30000);
        QCOMPARE(none.state, State::Failed);
        QCOMPARE(none.headline(), QStringLiteral("OKUYUCUDAN KOD GELMEDİ"));
        QCOMPARE(none.detail, QStringLiteral("30 saniye beklendi"));
        QCOMPARE(none.ms, qint64(30000));
    }

    // A layout without a Turkish name is named as XKB calls it, in the fix too.
    void otherComputerLayout()
    {
        const Keymap ru = compiled("ru");
        // US types every character of the test code (see layoutsDisagree), so strokesFor is
        // dereferenced here without a check.
        const QString read = ru.textOf(*compiled("us").strokesFor(TestCode()));
        QCOMPARE(read.left(2), QStringLiteral("МЛ"));
        // The Cyrillic text at scanner speed still fails as a layout mismatch. Since ru has no
        // Turkish name, the message names it as "ru" in both places.
        const Verdict v = ScanVerdict(typed(read, 5), Suffix::Enter, ru);
        QCOMPARE(v.state, State::Failed);
        QCOMPARE(v.message, wrongLayout("ABD", "ru"));
    }

    void layoutByName()
    {
        // Known pairs get a Turkish name. A pair without one is shown as layout(variant), as
        // us(intl) shows.
        QCOMPARE(compiled("tr", "f").displayName(), QStringLiteral("Türkçe F"));
        QCOMPARE(compiled("us", "intl").displayName(), QStringLiteral("us(intl)"));
        QString why;
        // An unknown layout gives no keymap, and the reason names the rejected layout.
        QCOMPARE(Keymap::fromNames("zz", {}, &why).has_value(), false);
        QVERIFY(why.contains("zz"));
        // Names go to the compiler as parts of file names: only plain words pass.
        QCOMPARE(Keymap::fromNames("../symbols/us").has_value(), false);
        // Both calls leave out the reason pointer, so that argument is optional.
        QCOMPARE(Keymap::fromNames("us", "basic)+tr(f").has_value(), false);
    }

    void layoutFromFiles()
    {
        QTemporaryDir dir;
        // Every call writes the same file, truncating it, so each call replaces the previous
        // content and returns the same path. A short write ends the run.
        const auto file = [&](const QByteArray& text) {
            const QString path = dir.filePath("keyboard");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
                qFatal("cannot write %s", qPrintable(path));
            return path;
        };
        QString why;
        // Both quoting styles are read. The layout list "tr,us" and the variant list "f," are
        // taken by their first entries, giving Turkish F.
        std::optional<Keymap> k = Keymap::fromKeyboardFile(file("# KEYBOARD CONFIGURATION FILE\n"
                                                                "XKBMODEL=\"pc105\"\n"
                                                                "XKBLAYOUT=\"tr,us\"\n"
                                                                "XKBVARIANT='f,'\n"
                                                                "XKBOPTIONS=\"grp:alt_shift_toggle\"\n"
                                                                "BACKSPACE=\"guess\"\n"),
                                                           &why);
        QVERIFY2(k, qPrintable(why));
        QCOMPARE(k->displayName(), QStringLiteral("Türkçe F"));
        QCOMPARE(k->source(), dir.filePath("keyboard"));
        // The US strokes read on this keymap give the same text as layoutsDisagree's
        // US-scanner-on-Turkish-F row.
        QCOMPARE(k->textOf(*compiled("us").strokesFor(TestCode())), QStringLiteral("CM/0123.n,"));

        // A commented-out XKBLAYOUT line is not read, and the reason names the missing variable.
        QVERIFY(!Keymap::fromKeyboardFile(file("XKBMODEL=pc105\n#XKBLAYOUT=tr\n"), &why));
        QVERIFY(why.contains("XKBLAYOUT"));
        // A value that is not a plain layout name is refused.
        QVERIFY(!Keymap::fromKeyboardFile(file("XKBLAYOUT=\"$(touch /tmp/x)\"\n")));
        QVERIFY(!Keymap::fromKeyboardFile(dir.filePath("missing"), &why));
    }

    // Without an X server the variables xkbcommon itself reads come first.
    void currentWithoutX()
    {
        // Clearing DISPLAY keeps any X server out of the lookup, so only the environment variables
        // below decide the layout.
        qunsetenv("DISPLAY");
        qputenv("XKB_DEFAULT_LAYOUT", "de,us");
        qputenv("XKB_DEFAULT_VARIANT", "nodeadkeys,");
        std::optional<Keymap> k = CurrentKeymap();
        QVERIFY(k);
        // Only the first entry of each comma list is used, and since de(nodeadkeys) has no Turkish
        // name it is shown as layout(variant).
        QCOMPARE(k->layout(), QStringLiteral("de"));
        QCOMPARE(k->variant(), QStringLiteral("nodeadkeys"));
        QCOMPARE(k->displayName(), QStringLiteral("de(nodeadkeys)"));
        qunsetenv("XKB_DEFAULT_LAYOUT");
        qunsetenv("XKB_DEFAULT_VARIANT");
        QVERIFY(CurrentKeymap()); // /etc/default/keyboard or US
    }

    void noXServer()
    {
        QString why;
        // The test expects no server at this display name, so current() gives no layout and fills
        // in a reason.
        QVERIFY(!XKeyboardLayout(":97.3").current(&why));
        QVERIFY(!why.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_scanner)
#include "tst_scanner.moc"
