/*
 * Tests the main window's display buttons and its display settings dialog against pty pairs linked
 * into a fresh settings folder as COM ports. Each test gets a new settings folder, pty pair and
 * main window in init; cleanup tears them down in reverse order, delivering deferred deletes
 * between the window and the pair. Messages go to a RecordingToolkit, whose list and onMessage
 * hook let a test check both what was shown and what the window and dialog looked like at that
 * moment. PortWithPause wraps a real MSComm so a test can act between writes or make the port read
 * back a speed it was not given. Bytes are read from the pty's other side and compared as hex, so
 * a mismatch shows exactly which byte differs.
 */
#include "console/anamenu.h"
#include "devices/displaysession.h"
#include "display/musteriekranayar.h"
#include "platform/mscomm.h"
#include "platform/platform.h"
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "support/smalldisk.h"
#include "widgets/fonts.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The exact failure text, leading space and double space included, so comparisons against it must
// keep them.
const QString comFailure = QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");
// Shown after a port scan; the scan test checks that it appears before any port is selected.
const QString scanDone = QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN");

// Gives the combo box's item texts in order, so a whole list compares in one step; an empty box
// gives an empty list.
QStringList entries(const QComboBox* list)
{
    QStringList e;
    for (int i = 0; i < list->count(); ++i)
        e << list->itemText(i);
    return e;
}

// "1" to "36" as strings: the full list the port box holds before any scan, also used to decide
// whether a stored port should end up selected.
QStringList allPorts()
{
    QStringList p;
    for (int n = 1; n <= 36; ++n)
        p << QString::number(n);
    return p;
}

// The window's real port, with a moment before each write at which a test can act, and a
// driver that may quietly keep another speed than the one asked for.
class PortWithPause final : public SerialPort
{
public:
    // Called with the write count before the text is passed on, so a test can read the first line
    // and stop the pty before the second write goes out; left empty, writes go straight through.
    std::function<void(int)> beforeOutput; // given the number of the write, from 1
    // Only overrides the read-back while the port is open, so resetting it makes the next click
    // succeed again.
    std::optional<int> keptSpeed;          // what the open port reads back, whatever was set

    // These members forward unchanged, so opening, settings and closing are those of the real
    // MSComm.
    SerialResult CommPort(int number) override { return m_port.CommPort(number); }
    SerialResult Settings(const QString& settings) override { return m_port.Settings(settings); }
    SerialResult PortOpen(bool open) override { return m_port.PortOpen(open); }
    bool PortOpen() const override { return m_port.PortOpen(); }
    std::optional<int> LineSpeed() const override
    {
        // Example: 9600 asked and keptSpeed 19200 gives 19200 while open; once closed, the real
        // port answers.
        return keptSpeed && m_port.PortOpen() ? keptSpeed : m_port.LineSpeed();
    }
    SerialResult Output(const QString& text) override
    {
        // Pre-increment makes the first write 1; the count is never reset, so a later click on the
        // same port goes on with 3 and 4.
        if (beforeOutput)
            beforeOutput(++m_writes);
        return m_port.Output(text);
    }

private:
    MSComm m_port;
    int m_writes = 0;
};

// Descriptors of this process open on the device.
int descriptorsOn(const QString& device)
{
    // Counts entries of /proc/self/fd whose link target is the device; 0 means this process holds
    // nothing on it, which the failure tests require after the port should be closed.
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
        if (fd.symLinkTarget() == device)
            ++n;
    return n;
}

// Deletes that closing a window asked for.
void settle()
{
    // Objects whose deletion was posted with deleteLater are not removed by processEvents alone,
    // so DeferredDelete is sent first; without it DisplaySettings() could still return a dialog
    // that was closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class tst_display : public QObject
{
    Q_OBJECT
    RecordingToolkit m_toolkit;
    // m_platform is built from the two members above, so its declaration must stay after theirs.
    MSCommPorts m_serial;
    Platform m_platform{.toolkit = &m_toolkit, .serial = &m_serial};
    // The folder, pair and window are rebuilt for every test by init and dropped by cleanup.
    std::unique_ptr<SettingsFolder> m_folder;
    std::unique_ptr<PtyPair> m_pair;
    std::unique_ptr<anamenu> m_window;

    // Maps the names used in data rows to the window's buttons; a name not in the table gives
    // nullptr.
    WrapButton* buttonByName(const QString& name) const
    {
        const std::pair<const char*, WrapButton*> buttons[] = {{"musteriekrani1", m_window->musteriekrani1},
                                                               {"musteriekrani2", m_window->musteriekrani2},
                                                               {"musteriekrani3", m_window->musteriekrani3},
                                                               {"musteriekrani4", m_window->musteriekrani4},
                                                               {"Command4", m_window->Command4}};
        for (const auto& [n, b] : buttons)
            if (name == QLatin1String(n))
                return b;
        return nullptr;
    }

    // The display on COM1 at 9600, as a saved dialog leaves it.
    void storeCom1()
    {
        // The pair must have started cleanly before it is linked; the pair's own error text is
        // shown otherwise.
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        // Makes the pty appear in the folder as port 1, so the stored port "1" reaches it.
        QVERIFY(m_pair->linkAs(m_folder->path(), 1));
        m_folder->set("teraziport", "1");
        m_folder->set("terazihiz", "9600");
    }

private slots:
    // Installed once for the whole run, so layout and caption checks measure with the same fonts
    // as the program.
    void initTestCase() { InstallFontSubstitutions(); }
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        m_pair = std::make_unique<PtyPair>();
        // The toolkit lives as long as the test object, so its messages and hook must be cleared
        // for each test.
        m_toolkit.messages.clear();
        m_toolkit.onMessage = nullptr;
        m_window = std::make_unique<anamenu>(m_platform);
        m_window->show();
    }
    void cleanup()
    {
        // The window goes first so its port is closed and its dialog deleted, then the pair and
        // folder they used; the default locale is reset because some tests set Turkish.
        m_window.reset();
        settle();
        m_pair.reset();
        m_folder.reset();
        QLocale::setDefault(QLocale::c());
    }

    void buttonsSendTheirLines_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line1");  // musteriakrani
        QTest::addColumn<QString>("line2");  // toplam
        QTest::addColumn<QString>("amount"); // toplam2
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("amountAfter");
        // One row a button: the bytes that reach the port show its pattern and width (padded
        // with the pattern's own fill, cut at the width, Turkish letters in Windows-1254). The
        // rules for every text and amount are in tst_displaytext.
        const QString l1 = "ULKER KEK 3,65 TL.", l2 = "TOPLAM : 12,95 TL.", am = "123.95";
        QTest::newRow("two lines") << "musteriekrani1"
                                   << "ŞİŞLİ ÇAĞ Ü"
                                   << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << am
                                   << QByteArray("\xDE\xDD\xDE\x4C\xDD \xC7\x41\xD0 \xDC" +
                                                 QByteArray(9, ' ') + "ABCDEFGHIJKLMNOPQRST")
                                   << am;
        // "123.95" is six characters padded with spaces to 9; the next row fills with dashes on
        // both sides and the one after pads to 8.
        QTest::newRow("8 Lİ 1") << "musteriekrani2" << l1 << l2 << am << QByteArray("123.95   ") << am;
        QTest::newRow("8 Lİ 2") << "musteriekrani3" << l1 << l2 << am << QByteArray("-123.95--") << am;
        QTest::newRow("8 Lİ 3") << "musteriekrani4" << l1 << l2 << am << QByteArray("123.95  ") << am;
        // The amount is typed with a comma and goes out with a dot, framed by escape, "QA" and a
        // carriage return; the field is then rewritten in the sent form.
        QTest::newRow("8 Lİ 4") << "Command4" << l1 << l2 << "123,95" << QByteArray("\x1bQA123.95\r") << am;
    }
    void buttonsSendTheirLines()
    {
        QFETCH(QString, button);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(QString, amount);
        QFETCH(QByteArray, sent);
        QFETCH(QString, amountAfter);
        storeCom1();
        // Set after storeCom1 and before the click, so the amounts in the rows are read under
        // Turkish notation.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        m_window->musteriakrani->setText(line1);
        m_window->toplam->setText(line2);
        m_window->toplam2->setText(amount);
        QTest::mouseClick(buttonByName(button), Qt::LeftButton);
        // Exactly the expected number of bytes is read, and hex makes any differing byte visible
        // in the failure output.
        QCOMPARE(m_pair->read(sent.size()).toHex(' '), sent.toHex(' '));
        QCOMPARE(m_toolkit.messages, QStringList());
        QCOMPARE(m_window->toplam2->text(), amountAfter);
        // After a successful click the port is closed again and no settings dialog has been
        // opened.
        QVERIFY(!m_window->MSComm1->PortOpen());
        QVERIFY(!m_window->DisplaySettings());
    }

    // Under either notation a second click sends what the first one did.
    void amountStaysTheSameClickAfterClick()
    {
        storeCom1();
        // The field is set once per locale, so the second and third clicks read back "123.95" as
        // the window left it and must still send the same 123.95, not a number read with the dot
        // as a group mark.
        for (const QLocale& l : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::English)}) {
            QLocale::setDefault(l);
            m_window->toplam2->setText("123,95");
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(m_window->Command4, Qt::LeftButton);
                // Ten bytes: escape, "QA", the six characters of the amount, and a carriage
                // return.
                QCOMPARE(m_pair->read(10).toHex(' '), QByteArray("1b 51 41 31 32 33 2e 39 35 0d"));
                QCOMPARE(m_window->toplam2->text(), QStringLiteral("123.95"));
            }
        }
        QCOMPARE(m_toolkit.messages, QStringList());
    }

    void noAmountSendsNothing_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("with currency") << "12,95 TL";
        QTest::newRow("separators not in threes") << "1,2,3";
    }
    // A rejected amount shows one message, leaves the field as typed, writes nothing and, unlike a
    // port failure, opens no dialog.
    void noAmountSendsNothing()
    {
        QFETCH(QString, amount);
        storeCom1();
        m_window->toplam2->setText(amount);
        QTest::mouseClick(m_window->Command4, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"GEÇERSİZ TUTAR"});
        QCOMPARE(m_window->toplam2->text(), amount);
        QCOMPARE(m_pair->readAll(), QByteArray());
        QVERIFY(!m_window->DisplaySettings());
    }

    void failureShowsMessageThenDialog_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("no port stored") << "no key";
        QTest::newRow("empty port stored") << "empty";
        QTest::newRow("port is no number") << "COM1";
        QTest::newRow("no such COM port") << "absent";
        QTest::newRow("speed the port refuses") << "bad speed";
        QTest::newRow("speed the driver does not take") << "speed kept";
        QTest::newRow("port held by another program") << "held";
    }
    void failureShowsMessageThenDialog()
    {
        QFETCH(QString, fixture);
        // Starts from a working setup so each fixture changes only one thing.
        storeCom1();
        std::unique_ptr<PortHolder> holder;
        PortWithPause* keeper = nullptr;
        if (fixture == "no key") {
            // remove clears the stored settings; the speed is put back so only the port key is
            // missing.
            m_folder->remove();
            m_folder->set("terazihiz", "9600");
        }
        if (fixture == "empty")
            m_folder->set("teraziport", "");
        if (fixture == "COM1")
            m_folder->set("teraziport", "COM1");
        // Nothing is linked as port 2, so opening it fails.
        if (fixture == "absent")
            m_folder->set("teraziport", "2");
        if (fixture == "bad speed")
            m_folder->set("terazihiz", "abc");
        if (fixture == "held") {
            // Another process holds the device; its "held" reply confirms that before the click.
            holder = std::make_unique<PortHolder>(m_pair->programDevice());
            QCOMPARE(holder->said(), QByteArray("held"));
        }
        if (fixture == "speed kept") { // 9600 asked, 19200 held
            keeper = new PortWithPause;
            keeper->keptSpeed = 19200;
            // The window takes ownership; keeper stays usable as long as the window keeps this
            // port.
            m_window->MSComm1.reset(keeper);
        }
        const QString device = m_pair->programDevice();

        // The hook records whether the dialog already existed when the message was shown; the
        // expected order is message first, then dialog.
        bool dialogBeforeMessage = true;
        m_toolkit.onMessage = [&](const QString&) {
            dialogBeforeMessage = m_window->DisplaySettings() != nullptr;
        };
        QTest::mouseClick(m_window->musteriekrani1, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{comFailure});
        QVERIFY(!dialogBeforeMessage);
        musteriekranayar* dialog = m_window->DisplaySettings();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        const QString stored = m_folder->get("teraziport");
        // The dialog selects the stored port only when it is one of "1" to "36": "2" is selected,
        // while a missing key, an empty value or "COM1" leave the selection empty.
        QCOMPARE(dialog->teraziport->currentText(), allPorts().contains(stored) ? stored : QString());
        QVERIFY(!m_window->MSComm1->PortOpen());
        // No descriptor of this process stays on the device after the failure.
        QCOMPARE(descriptorsOn(device), 0);
        QCOMPARE(m_pair->readAll(), QByteArray());

        // A second failure brings the same dialog forward, as the user left it.
        dialog->teraziport->setCurrentIndex(4);
        QTest::mouseClick(m_window->musteriekrani2, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.size(), 2);
        QCOMPARE(m_window->DisplaySettings(), dialog);
        QCOMPARE(dialog->teraziport->currentText(), QStringLiteral("5"));

        // With the settings right and the port free the main window goes on working.
        holder.reset();
        if (keeper)
            keeper->keptSpeed.reset();
        m_folder->set("teraziport", "1");
        m_folder->set("terazihiz", "9600");
        QTest::mouseClick(m_window->musteriekrani2, Qt::LeftButton);
        QCOMPARE(m_pair->read(9), QByteArray("123.95   "));
        QCOMPARE(m_toolkit.messages.size(), 2);
    }

    // The peer vanishing between two writes: the port must not stay open, or every later test
    // would fail on a port this program itself holds.
    void failureAfterOpeningClosesThePort()
    {
        storeCom1();
        MSComm port;
        // Each lambda gives one line; the second stops the pair before returning, so the write of
        // "B" meets a vanished peer.
        const SerialResult r = DisplaySession(port, {[] { return QStringLiteral("A"); },
                                                     [this] {
                                                         m_pair->stop();
                                                         return QStringLiteral("B");
                                                     }});
        // The session fails and the port it opened is closed again.
        QVERIFY(!r);
        QVERIFY(!port.PortOpen());

        // A new pair is linked as port 1, and the same MSComm object must open and write again,
        // showing the failure left it reusable; the reason is printed if not.
        m_pair = std::make_unique<PtyPair>();
        QVERIFY(m_pair->linkAs(m_folder->path(), 1));
        const SerialResult again = DisplaySession(port, {[] { return QStringLiteral("C"); }});
        QVERIFY2(again, qPrintable(again.reason));
        QCOMPARE(m_pair->read(1), QByteArray("C"));
    }

    // The display's pty vanishes between the two lines of a click: the failure path is taken,
    // nothing of the port stays with this program, and once the display is back the next click
    // sends both lines.
    void displayVanishingDuringAClick()
    {
        storeCom1();
        auto* port = new PortWithPause;
        m_window->MSComm1.reset(port);
        const QString device = m_pair->programDevice();
        QByteArray firstLine;
        // Only the second write acts: it takes the 20 bytes of the first line, then stops the pty
        // so that write fails.
        port->beforeOutput = [&](int n) {
            if (n != 2)
                return;
            firstLine = m_pair->read(20);
            m_pair->stop();
        };
        QTest::mouseClick(m_window->musteriekrani1, Qt::LeftButton);
        // The first line arrives padded with two spaces to 20.
        QCOMPARE(firstLine, QByteArray("ULKER KEK 3,65 TL.  "));
        QCOMPARE(m_toolkit.messages, QStringList{comFailure});
        QVERIFY(m_window->DisplaySettings() && m_window->DisplaySettings()->isVisible());
        QVERIFY(!port->PortOpen());
        QCOMPARE(descriptorsOn(device), 0);

        // With the hook cleared and a new pair linked, one click sends both 20-byte lines, adds no
        // message and leaves the port closed.
        port->beforeOutput = nullptr;
        m_pair = std::make_unique<PtyPair>();
        QVERIFY(m_pair->linkAs(m_folder->path(), 1));
        QTest::mouseClick(m_window->musteriekrani1, Qt::LeftButton);
        QCOMPARE(m_pair->read(40), QByteArray("ULKER KEK 3,65 TL.  TOPLAM : 12,95 TL.  "));
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY(!port->PortOpen());
        // Another program can take the port now.
        PortHolder other(m_pair->programDevice(), QStringLiteral("try"));
        QCOMPARE(other.said(), QByteArray("held"));
    }

    void scanListsExactlyThePortsThatOpen()
    {
        // Live ports 1, 3 and 12, port 5 held by another process, and COM7 linked to a path that
        // does not exist; only 1 and 3 may be listed.
        storeCom1();
        QVERIFY(m_pair->linkAs(m_folder->path(), 3));
        QVERIFY(m_pair->linkAs(m_folder->path(), 12)); // above 10: never tried
        PtyPair heldPair;
        QVERIFY(heldPair.linkAs(m_folder->path(), 5));
        PortHolder holder(heldPair.programDevice());
        QCOMPARE(holder.said(), QByteArray("held"));
        QVERIFY(QFile::link(m_folder->path() + "/gone", m_folder->path() + "/ports/COM7"));
        // Snapshot of the settings bytes: scanning must not write the settings file.
        const QByteArray settingsBefore = m_folder->bytes();

        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        musteriekranayar* dialog = m_window->DisplaySettings();
        QVERIFY(dialog);
        // Chosen before scanning, this speed must survive both scans.
        dialog->terazihiz->setCurrentText("19200");

        QStringList atMessage;
        int selectedAtMessage = 0;
        m_toolkit.onMessage = [&](const QString&) {
            atMessage = entries(dialog->teraziport);
            selectedAtMessage = dialog->teraziport->currentIndex();
        };
        // The second scan starts from the already shortened list and must give the same result.
        for (int scan = 0; scan < 2; ++scan) {
            m_toolkit.messages.clear();
            QTest::mouseClick(dialog->Command2, Qt::LeftButton);
            QCOMPARE(m_toolkit.messages, QStringList{scanDone});
            QCOMPARE(atMessage, (QStringList{"1", "3"}));
            // The list is already rebuilt when the message is shown, but nothing is selected until
            // after it.
            QCOMPARE(selectedAtMessage, -1); // selected only after the message
            QCOMPARE(entries(dialog->teraziport), (QStringList{"1", "3"}));
            QCOMPARE(dialog->teraziport->currentText(), QStringLiteral("1"));
            QCOMPARE(dialog->focusWidget(), dialog->teraziport);
        }
        QCOMPARE(dialog->terazihiz->currentText(), QStringLiteral("19200"));
        QCOMPARE(m_folder->bytes(), settingsBefore);
        // Probing may open and close the live ports but must write nothing to them, held or not.
        QCOMPARE(m_pair->readAll(), QByteArray()); // probes open and close, and write nothing
        QCOMPARE(heldPair.readAll(), QByteArray());
        QVERIFY(!dialog->MSComm1->PortOpen());

        // KAPAT writes nothing; the next showing is a new dialog with all 36 ports.
        QTest::mouseClick(dialog->vkCommand1, Qt::LeftButton);
        settle();
        QVERIFY(!m_window->DisplaySettings());
        QCOMPARE(m_folder->bytes(), settingsBefore);
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        // A new dialog starts again from all 36 ports and the stored port and speed.
        QCOMPARE(entries(m_window->DisplaySettings()->teraziport), allPorts());
        QCOMPARE(m_window->DisplaySettings()->teraziport->currentText(), QStringLiteral("1"));
        QCOMPARE(m_window->DisplaySettings()->terazihiz->currentText(), QStringLiteral("9600"));
    }

    void saveWritesPortAndSpeed()
    {
        // An empty ports folder, so a later scan finds nothing.
        QDir(m_folder->path()).mkpath("ports"); // no port at all
        // The scale's keys are not the dialog's: its saves keep them.
        m_folder->set("tartiport", "3");
        m_folder->set("tartihiz", "4800");
        m_folder->set("tartiprotokol", "yazdir");
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        musteriekranayar* dialog = m_window->DisplaySettings();
        // With no display keys stored, both boxes start with no selection.
        QCOMPARE(dialog->teraziport->currentIndex(), -1); // nothing stored yet
        QCOMPARE(dialog->terazihiz->currentIndex(), -1);
        dialog->teraziport->setCurrentText("36");
        dialog->terazihiz->setCurrentText("120");
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        // The success text ends with a space, and the dialog closes after it.
        QCOMPARE(m_toolkit.messages, QStringList{"Kayıt edildi. "});
        settle();
        QVERIFY(!m_window->DisplaySettings());
        QCOMPARE(m_folder->get("teraziport"), QStringLiteral("36"));
        QCOMPARE(m_folder->get("terazihiz"), QStringLiteral("120"));

        // A scan that finds nothing leaves no port to save: an empty one is written.
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        dialog = m_window->DisplaySettings();
        // The new dialog shows the saved port, then a scan empties the port list.
        QCOMPARE(dialog->teraziport->currentText(), QStringLiteral("36"));
        QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        QCOMPARE(dialog->teraziport->count(), 0);
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        settle();
        // An empty port is written under either line ending; the speed keeps 120 because its box
        // was not changed, and the other three keys are kept.
        QVERIFY(m_folder->bytes().contains("teraziport=\r\n") || m_folder->bytes().contains("teraziport=\n"));
        QCOMPARE(m_folder->get("terazihiz"), QStringLiteral("120"));
        QCOMPARE(m_folder->get("tartiport"), QStringLiteral("3"));
        QCOMPARE(m_folder->get("tartihiz"), QStringLiteral("4800"));
        QCOMPARE(m_folder->get("tartiprotokol"), QStringLiteral("yazdir"));
    }

    void failedSaveKeepsTheDialogOpen()
    {
        QVERIFY(QDir(m_folder->path()).mkdir("vorkasta.dll")); // the file cannot be written
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        musteriekranayar* dialog = m_window->DisplaySettings();
        dialog->teraziport->setCurrentText("4");
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        settle();
        // One message: the header line followed by a reason, so it is longer than the header
        // alone.
        QCOMPARE(m_toolkit.messages.size(), 1);
        QVERIFY2(m_toolkit.messages[0].startsWith("KAYIT YAPILAMADI\n"), qPrintable(m_toolkit.messages[0]));
        QVERIFY(m_toolkit.messages[0].size() > QStringLiteral("KAYIT YAPILAMADI\n").size());
        // A failed save keeps the same dialog open with the user's choice.
        QCOMPARE(m_window->DisplaySettings(), dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->teraziport->currentText(), QStringLiteral("4"));
    }

    // The disk has room for the new port but not for port and speed: neither is saved and the
    // dialog says why; once there is room both are.
    void portAndSpeedAreSavedTogether()
    {
        // A small disk of 64 KiB; the test is skipped with the disk's own reason if it cannot be
        // set up.
        SmallDisk disk(64 * 1024);
        if (!disk.error().isEmpty())
            QSKIP(qPrintable(disk.error()));
        // The program folder moves to the small disk, so the settings file written below is the
        // one the dialog saves to.
        SetProgramFolder(disk.path());
        // A page but for a byte: one more byte still fits in it, three more do not.
        QByteArray before("[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n[diger]\r\nnot=");
        // The n's pad the text so that with the final CRLF the file is 4095 bytes; "3" to "36"
        // adds one byte, "9600" to "115200" two more.
        before += QByteArray(4096 - 1 - 2 - before.size(), 'n') + "\r\n";
        QVERIFY(SmallDisk::write(m_folder->file(), before));
        QVERIFY(disk.fill(4096));

        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        musteriekranayar* dialog = m_window->DisplaySettings();
        dialog->teraziport->setCurrentText("36");
        dialog->terazihiz->setCurrentText("115200");
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        settle();
        // The message names the settings path and the system's text for a full disk.
        QCOMPARE(m_toolkit.messages,
                 QStringList{QStringLiteral("KAYIT YAPILAMADI\nAyar dosyası yazılamadı. Diskte yer kalmadı; "
                                            "yer açıp yeniden kaydedin.\n(") +
                             ayarmodul::SettingsPath() + QStringLiteral(" (") +
                             QString::fromLocal8Bit(std::strerror(ENOSPC)) + QStringLiteral("))")});
        // The file is byte for byte unchanged: the port is not saved without the speed.
        QCOMPARE(m_folder->bytes(), before);
        // Only the filler and the settings file are on the disk, so the failed save left no other
        // file behind.
        QCOMPARE(disk.names(), (QStringList{"filler", "vorkasta.dll"}));
        QCOMPARE(m_window->DisplaySettings(), dialog);

        // Once there is room, the same dialog saves both values and closes.
        QVERIFY(disk.empty());
        QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        QCOMPARE(m_toolkit.messages.last(), QStringLiteral("Kayıt edildi. "));
        settle();
        QVERIFY(!m_window->DisplaySettings());
        QCOMPARE(m_folder->get("teraziport"), QStringLiteral("36"));
        QCOMPARE(m_folder->get("terazihiz"), QStringLiteral("115200"));
    }

    void loadSelectsOnlyListedValues_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("speedIndex");
        // "12" is index 11 of the ports and "115200" the last of the 8 speeds, index 7.
        QTest::newRow("stored values") << "12"
                                       << "115200" << 11 << 7;
        QTest::newRow("120 is the first speed") << "1"
                                                << "120" << 0 << 0;
        // A value not in a box's list leaves that box with no selection, as do "37" and empty
        // values.
        QTest::newRow("1200 is not listed") << "1"
                                            << "1200" << 0 << -1;
        QTest::newRow("port above 36") << "37"
                                       << "9600" << -1 << 3;
        QTest::newRow("empty") << ""
                               << "" << -1 << -1;
    }
    void loadSelectsOnlyListedValues()
    {
        QFETCH(QString, port);
        QFETCH(QString, speed);
        QFETCH(int, portIndex);
        QFETCH(int, speedIndex);
        m_folder->set("teraziport", port);
        m_folder->set("terazihiz", speed);
        // Built directly rather than through the window, so only the loading of stored values is
        // checked.
        musteriekranayar dialog(m_platform);
        QCOMPARE(entries(dialog.terazihiz),
                 (QStringList{"120", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(entries(dialog.teraziport), allPorts());
        QCOMPARE(dialog.teraziport->currentIndex(), portIndex);
        QCOMPARE(dialog.terazihiz->currentIndex(), speedIndex);
    }

    // The dialog's choices count only once saved.
    void displayTestsUseTheStoredPort()
    {
        storeCom1();
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        // Choices made but not saved; the click below must still use the stored port 1 at 9600 and
        // send 8 bytes.
        m_window->DisplaySettings()->teraziport->setCurrentText("2");
        m_window->DisplaySettings()->terazihiz->setCurrentText("120");
        QTest::mouseClick(m_window->musteriekrani4, Qt::LeftButton);
        QCOMPARE(m_pair->read(8), QByteArray("123.95  "));
        QCOMPARE(m_toolkit.messages, QStringList());
    }

    void dialogIsOneModelessWindow()
    {
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        // QPointer turns null when the dialog is deleted, which the last check relies on.
        QPointer<musteriekranayar> dialog = m_window->DisplaySettings();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(m_window->isEnabled());
        // A second click brings the same dialog back; exactly one such top-level window exists.
        QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        QCOMPARE(m_window->DisplaySettings(), dialog.data());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<musteriekranayar*>(w) != nullptr; }),
                 1);
        // Closing the main window by its frame leaves the dialog; ending the main window ends it.
        m_window->close();
        QVERIFY(dialog->isVisible());
        m_window.reset();
        QVERIFY(!dialog);
    }

    void dialogLayout()
    {
        musteriekranayar d(m_platform);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("MÜŞTERİ EKRAN AYARI"));
        // Sizes and positions are given in twips and converted by the same helpers the program's
        // widgets use.
        QCOMPARE(d.size(), QSize(px(5100), px(2745)));
        const std::tuple<QWidget*, QRect, QString> placed[] = {
            {d.Command2, twipsRect(240, 120, 4815, 795), "COM PORT TARA"},
            {d.teraziport, twipsRect(1440, 1080, 720, 315), ""},
            {d.terazihiz, twipsRect(2880, 1080, 1095, 315), ""},
            {d.Command1, twipsRect(2160, 1560, 2775, 1035), "KAYDET  "},
            {d.vkCommand1, twipsRect(120, 1560, 1935, 1035), "KAPAT"},
            {d.port, twipsRect(3960, 240, 855, 375), "1"},
            {d.Label22[3], twipsRect(240, 1080, 1305, 285), "COM PORT"},
            {d.Label22[4], twipsRect(2400, 1140, 555, 285), "HIZ"},
        };
        // Each widget's geometry is compared, and its text too where it is a button or a label.
        for (const auto& [w, r, caption] : placed) {
            QCOMPARE(w->geometry(), r);
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QCOMPARE(b->text(), caption);
            if (auto* l = qobject_cast<QLabel*>(w))
                QCOMPARE(l->text(), caption);
        }
        // The dialog's "1" label is laid out but hidden.
        QVERIFY(d.port->isHidden());
        QCOMPARE(d.Command2->background(), QColor(128, 255, 128));
        QCOMPARE(d.Command1->background(), QColor(128, 255, 128));
        QCOMPARE(d.vkCommand1->background(), QColor(255, 128, 128));
        // Each button's caption and each label's text must fit inside its width under the
        // substituted fonts.
        for (WrapButton* b : {d.Command2, d.Command1, d.vkCommand1})
            QVERIFY2(b->captionFits(), qPrintable(b->text()));
        for (QLabel* l : {d.Label22[3], d.Label22[4]})
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
    }
};

// Q_OBJECT is declared in this .cpp, so the moc output is included at the end.
QTEST_MAIN(tst_display)
#include "tst_display.moc"
