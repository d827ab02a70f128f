// What the customer display, scanner, drawer, scale, monitors, serial ports and settings saves
// say: every failure or warning is a capital headline and a cause in sentences that ends with
// something the reader can do, without chains of colons or the system's own words.
#include "base/result.h"
#include "devices/scaleprotocol.h"
#include "devices/words.h"

#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

// One message under test: its QTest row name, its text, and whether it must have the two-line
// shape of headline and cause. Rows with headline false are single-line port states, which the
// test splits at the first ". " instead.
struct Said
{
    QString name;
    QString text;
    bool headline = true; // a first line of its own; a port state has one line
};

// Collects every message the test checks, one row per call; headline defaults to true, so only the
// three port-state rows at the end opt out. Names must differ from each other, since each becomes
// a QTest row name.
QList<Said> everything()
{
    QList<Said> all;
    const auto add = [&](const QString& name, const QString& text, bool headline = true) {
        all << Said{name, text, headline};
    };
    // Each scale status bit gets a row of its own with reading 101, and every ORs them all
    // together so the message for all bits at once is checked too.
    const unsigned bits[] = {devices::RamError,         devices::RomError,         devices::EepromError,
                             devices::CalibrationError, devices::InitialZeroError, devices::OutsideZeroRange,
                             devices::UnknownCommand,   devices::NoWeight,         devices::ErrorCode};
    unsigned every = 0;
    for (const unsigned bit : bits) {
        add(QStringLiteral("scale fault %1").arg(bit), words::ScaleFault(bit, 101));
        every |= bit;
    }
    add("scale faults together", words::ScaleFault(every, 7));
    // No bit and a zero reading must still give a headline and a cause that ends in an action.
    add("scale fault without a bit", words::ScaleFault(0, 0));
    add("unsettled", words::ScaleUnsettled(3000, "1,234 kg"));
    // Passing {} means no weight was read, so the text must still read as a sentence without a
    // weight to quote.
    add("unsettled, nothing read", words::ScaleUnsettled(500, {}));
    add("under zero", words::ScaleUnderZero("-0,012 kg"));
    add("under zero, no weight", words::ScaleUnderZero({}));
    add("over capacity", words::ScaleOverCapacity());
    add("silent", words::ScaleSilent("COM2", "9600 7E1", 300));
    add("unreadable", words::ScaleUnreadable(12, "toledo", "9600 7E1", {}));
    add("another protocol", words::ScaleUnreadable(12, "nci", "9600 8N1", "toledo-8n1"));
    add("port no number", words::ScalePortNotNumber("iki"));
    add("protocol unknown", words::ScaleProtocolUnknown("cas", {"toledo", "nci"}));
    add("speed wrong", words::ScaleSpeedWrong("hızlı"));
    add("display's port", words::ScaleSharesDisplayPort("COM2", 2));
    add("scale not set", words::ScaleNotSet());
    add("scale port missing", words::ScalePortMissing("COM7"));
    add("scale port held", words::ScalePortNotOpened(
                               "COM2 (/dev/ttyS1) başka bir program kullanıyor. O programı kapatıp yeniden "
                               "test edin.",
                               false));
    add("scale port denied", words::ScalePortNotOpened("COM2 (/dev/ttyS1) açılamadı.", true));
    add("scale line failed",
        words::ScaleLineFailed(
            "COM2 portundan okunamadı. Aygıtın kablosunu kontrol edip yeniden test edin."));
    add("display port not saved", words::DisplayPortNotSaved());
    // DisplayPortInvalid and DisplaySpeedNotTaken give only the cause, so the row prepends the
    // headline the display shows to make two lines.
    add("display port invalid", "COM PORT AÇILAMADI\n" + words::DisplayPortInvalid("abc"));
    add("display speed", "COM PORT AÇILAMADI\n" + words::DisplaySpeedNotTaken(115200, 9600));
    add("drawer kick sent", words::DrawerKickSent());
    add("drawer state unknown", words::DrawerStateUnknown());
    add("drawer not seen open", words::DrawerNotSeenOpen(5000));
    add("drawer was open", words::DrawerWasOpen());
    add("drawer timed out", words::DrawerTimedOut());
    add("scanner nothing", words::ScannerNothingCame());
    add("scanner suffix only", words::ScannerOnlySuffix());
    add("scanner by hand", words::ScannerTypedByHand());
    add("scanner layout", words::ScannerWrongLayout("ABD", "Türkçe Q"));
    add("scanner other code", words::ScannerOtherCode("8690504000010"));
    add("scanner silent", words::ScannerSilent());
    add("monitors, no X", words::MonitorsNotTested("ekran sunucusu yok (DISPLAY boş)"));
    add("monitors, no why", words::MonitorsNotTested({}));
    Result denied = Result::failed("Ayar dosyası yazılamadı.");
    denied.permissionDenied = true;
    denied.detail = "/opt/vorkasta/vorkasta.dll (Permission denied)";
    // section('\n', 0, 1) keeps the headline and cause only; the box's third line holds the path
    // and the system's words, which the checks below would reject.
    add("save denied", words::SettingsNotSavedBox(denied).section('\n', 0, 1));
    // Without permissionDenied the Result's own text has to carry the action, here a cause naming
    // a full disk.
    Result full = Result::failed("Ayar dosyası yazılamadı. Diskte yer kalmadı; yer açıp yeniden kaydedin.");
    full.detail = "/opt/vorkasta/vorkasta.dll (No space left on device)";
    add("save, disk full", words::SettingsNotSavedBox(full).section('\n', 0, 1));
    add("port busy",
        words::PortBusy(
            "COM3 (/dev/ttyS2) başka bir program kullanıyor. O programı kapatıp yeniden test edin."),
        false);
    // PortDeviceGone and PortNotSerial supply a cause, and PortUnusable turns it into a one-line
    // port state.
    add("port gone", words::PortUnusable(words::PortDeviceGone("/dev/ttyUSB0")), false);
    add("port not serial", words::PortUnusable(words::PortNotSerial("/opt/vorkasta/ports/x")), false);
    return all;
}

// A sentence ends in an imperative ("edin.", "okutun.", "açın."), a parenthesis before the
// full stop aside.
bool endsInAnAction(const QString& cause)
{
    QString last = cause.trimmed();
    // Strips one trailing parenthesis with its full stop, but only one without nested parentheses.
    // So "düzeltin (portları ...)." becomes "düzeltin", and the next step puts the full stop back.
    last.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\.$")));
    if (!last.endsWith('.'))
        last += '.';
    // A lowercase letter, then one of the four endings, then the full stop: "düzeltin." matches on
    // t + "in.", while "göndermedi." and "sabitlenmedi." do not.
    static const QRegularExpression imperative(QStringLiteral("[a-zçğıöşü](in|ın|un|ün)\\.$"));
    return imperative.match(last).hasMatch();
}

} // namespace

// Checks the wording rules over every device message, then checks the checker itself, then checks
// the permission-denied save box line by line.
class tst_devicewords : public QObject
{
    Q_OBJECT

private slots:
    void everyCauseSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("headline");
        for (const Said& s : everything())
            QTest::newRow(qPrintable(s.name)) << s.text << s.headline;
    }
    void everyCauseSaysWhatToDo()
    {
        QFETCH(QString, text);
        QFETCH(bool, headline);
        QString first, cause;
        // A headline row must hold exactly one line break; a port state must hold none and is
        // split at its first ". ". The part before that is the headline, and everything after it
        // is the cause.
        if (headline) {
            QCOMPARE(text.count('\n'), 1);
            first = text.section('\n', 0, 0);
            cause = text.section('\n', 1);
        } else {
            QVERIFY2(!text.contains('\n'), qPrintable(text));
            first = text.section(QStringLiteral(". "), 0, 0);
            cause = text.section(QStringLiteral(". "), 1);
        }
        // The headline in capitals, the cause a sentence.
        QVERIFY2(!first.isEmpty() && first == first.toUpper(), qPrintable(first));
        // A cause may begin with a digit, such as a port number or a count, as well as a capital.
        QVERIFY2(!cause.isEmpty() && (cause.front().isUpper() || cause.front().isDigit()), qPrintable(cause));
        QVERIFY2(cause.endsWith('.'), qPrintable(cause));
        QVERIFY2(endsInAnAction(cause), qPrintable(cause));
        // No colons but the permission fix's one ("erişim izni yok: ali kullanıcısını ...").
        QVERIFY2(!QString(text).remove(QStringLiteral("izni yok: ")).contains(QStringLiteral(": ")),
                 qPrintable(text));
        // strerror gives the system's text in the current locale's encoding, hence fromLocal8Bit;
        // none of these six errno texts may leak into a message.
        for (const int err : {EACCES, EBUSY, ENOENT, ENOSPC, EIO, EROFS})
            QVERIFY2(!text.contains(QString::fromLocal8Bit(std::strerror(err))), qPrintable(text));
    }

    // The check above must catch a cause that only describes.
    void theCheckCatchesACauseWithoutAction()
    {
        // Two causes that end in an action pass, and two that only describe fail; the last shows
        // that stripping the parenthesis does not rescue a descriptive sentence.
        QVERIFY(endsInAnAction("Kefeyi boşaltıp yeniden test edin."));
        QVERIFY(endsInAnAction("Tartiport ayarını düzeltin (portları vorkasta --ports listeler)."));
        QVERIFY(!endsInAnAction("Terazi ağırlık göndermedi."));
        QVERIFY(!endsInAnAction("Ağırlık 3 sn içinde sabitlenmedi (son okunan 1,2 kg)."));
    }

    // A save this user may not write names the group the package gives the settings file and
    // the command; the file and the system's words stay on their own line.
    void aDeniedSaveNamesTheGroup()
    {
        Result r = Result::failed("Ayar dosyası yazılamadı.");
        r.permissionDenied = true;
        r.detail = "/opt/vorkasta/vorkasta.dll (Permission denied)";
        const QString box = words::SettingsNotSavedBox(r);
        const QStringList lines = box.split('\n');
        // Exactly three lines: the headline, the cause with the fix, and the detail in
        // parentheses.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("KAYIT YAPILAMADI"));
        // (\S+) captures whatever user name the code inserts, and \1 requires the same name again
        // inside the sudo command.
        QVERIFY2(
            QRegularExpression("^Ayar dosyası yazılamadı\\. Bu kullanıcının ayar dosyasına yazma erişim izni "
                               "yok: (\\S+) kullanıcısını vorkasta grubuna ekleyin \\(sudo adduser \\1 "
                               "vorkasta\\) ve oturumu yeniden açın\\.$")
                .match(lines[1])
                .hasMatch(),
            qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("(/opt/vorkasta/vorkasta.dll (Permission denied))"));
        // Not refused for want of a right: no group to join.
        r.permissionDenied = false;
        // SettingsNotSaved, not the box, is what is checked here: with permissionDenied cleared,
        // no advice to join the group may appear.
        QVERIFY(!words::SettingsNotSaved(r).contains("vorkasta grubuna"));
    }
};

// The test runs without a GUI application; the .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_devicewords)
#include "tst_devicewords.moc"
