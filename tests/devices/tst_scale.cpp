// The scale's frames, its reading on a pty pair against a fake scale of each protocol, and its
// settings.
#include "devices/scaleprotocol.h"
#include "devices/scaleread.h"
#include "platform/mscomm.h"
#include "settings/keys.h"
#include "settings/scalesettings.h"
#include "support/fakescale.h"
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"

#include <QTest>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace devices;

namespace {

// A frame in a few letters: "S:1.234kg" stable, "M" in motion without a weight, "U:-0.012kg",
// "O", "F:0x1" (fault bits), "F:code101".
QString describe(const ScaleFrame& f)
{
    // The letter is picked by the status's integer value, so this string has to follow the order
    // of the status enumeration: status 0 gives 'S', status 2 gives 'U'.
    const char* letter = "SMUOF";
    QString s(QLatin1Char(letter[int(f.status)]));
    // Frames without a value, such as a Toledo motion status, show only their letter. The value
    // and unit are joined with no space, so "1.234" and "kg" give "S:1.234kg".
    if (!f.value.isEmpty())
        s += QLatin1Char(':') + f.value + f.unit;
    // When the ErrorCode bit is set, the scale's own code is shown in decimal in place of the bit
    // mask, so yazdir's "Err 101" reads "F:code101". Otherwise any other fault bits are shown in
    // unpadded hex, so bits 2 and 8 give "F:0xa".
    if (f.faults & ErrorCode)
        s += QStringLiteral(":code%1").arg(f.errorCode);
    else if (f.faults)
        s += QStringLiteral(":0x%1").arg(f.faults, 0, 16);
    return s;
}

// Gives the protocol behind a tartiprotokol word and drops the framing part of the choice. The
// rows pass only listed words such as "toledo" or "nci".
const ScaleProtocol& protocol(const QString& word)
{
    return *ParseProtocolWord(word)->protocol;
}

// "M:1.2 S:1.234": the states of a fake scale's weight, S stable, M motion, U under zero,
// O over capacity, F fault.
QList<FakeWeight> script(const QString& text)
{
    // Each space-separated part's first letter picks the kind by its place in "SMUOF". The text
    // after the letter and colon is the weight: "M:1.2" gives a motion weight of "1.2", and "U:"
    // gives an under-zero state with an empty weight.
    QList<FakeWeight> weights;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString kinds = QStringLiteral("SMUOF");
        weights << FakeWeight{FakeWeight::Kind(kinds.indexOf(part[0])), part.mid(2).toLatin1()};
    }
    return weights;
}

// Short windows: the fake answers within milliseconds.
const ScaleTiming timing{300, 300, 700, 40};

} // namespace

// init gives each test a fresh settings folder and pty pair, with port 2 in the folder reaching
// the pty. Tests write settings with store, or build them directly, and then run CheckScale
// through m_ports, with a FakeScale on the pty's other side when a row wants an answer.
class tst_scale : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFolder> m_folder;
    // One side of the pty is opened by the code under test as a COM port, and the other is driven
    // by a FakeScale or a PortHolder.
    std::unique_ptr<PtyPair> m_pair;
    // m_ports is built from this member, so it must be declared first, because members are
    // initialized in declaration order.
    MSCommPorts m_real;
    WatchedPorts m_ports{m_real}; // a pty cannot hold 7E1: the fakes learn it from here

    // The scale's settings on COM2, the display on COM1.
    void store(const QString& speed, const QString& word)
    {
        // The display is kept on 1 and the scale on 2, so these settings never trip the
        // shared-port check. Port 2 is the number that init links to the pty.
        m_folder->set(keys::DisplayPort, "1");
        m_folder->set(keys::ScalePort, "2");
        m_folder->set(keys::ScaleSpeed, speed);
        m_folder->set(keys::ScaleProtocol, word);
    }
    Verdict check()
    {
        // The settings are read back from the file on every call, so the check goes through the
        // same parsing the program uses, and a store must come before it.
        return CheckScale(m_ports, ayarmodul::DeviceSettings::ReadFrom(m_folder->file()), timing);
    }

private slots:
    void init()
    {
        // A new folder per test keeps one test's keys and port links from leaking into the next.
        m_folder = std::make_unique<SettingsFolder>();
        m_pair = std::make_unique<PtyPair>();
        // Stops the test early with the pty's own error text, because no reading row can pass
        // without a pty.
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        // Makes port number 2 under the settings folder reach the pty, matching the ScalePort "2"
        // that store writes.
        QVERIFY(m_pair->linkAs(m_folder->path(), 2));
    }
    void cleanup()
    {
        // Released in the reverse order of init.
        m_pair.reset();
        m_folder.reset();
    }

    // Each row gives one protocol word, the raw bytes of one scan, the frames expected from them,
    // and how many trailing bytes must stay unconsumed. Rows expecting "" with 0 left show that
    // malformed bytes are dropped rather than kept.
    void framesOfEachProtocol_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("frames"); // "|" between frames
        QTest::addColumn<int>("left");       // bytes kept for the next scan

        // A Toledo frame runs from STX to CR, and with no unit in the frame the frame is reported
        // in kg.
        QTest::newRow("toledo weight") << "toledo"
                                       << QByteArray("\x02"
                                                     "01.234\r")
                                       << "S:1.234kg" << 0;
        QTest::newRow("toledo weight with its unit") << "toledo"
                                                     << QByteArray("\x02"
                                                                   "001.50kg\r")
                                                     << "S:1.50kg" << 0;
        // Bytes before the STX are skipped and still counted as consumed, so nothing is left over.
        QTest::newRow("toledo noise before STX") << "toledo"
                                                 << QByteArray("x4\x02"
                                                               "01.234\r")
                                                 << "S:1.234kg" << 0;
        // Two full frames are parsed, and the third one's STX, '0', '3' and '.' have no CR yet, so
        // those 4 bytes are left for the next scan.
        QTest::newRow("toledo two frames and a third coming") << "toledo"
                                                              << QByteArray("\x02"
                                                                            "01.000\r\x02"
                                                                            "02.000\r\x02"
                                                                            "03.")
                                                              << "S:1.000kg|S:2.000kg" << 4;
        // A '?' after STX marks a status frame whose next byte gives the state. These rows pin the
        // state each status byte must produce.
        QTest::newRow("toledo in motion") << "toledo" << QByteArray("\x02?a\r") << "M" << 0;
        QTest::newRow("toledo over capacity") << "toledo" << QByteArray("\x02?b\r") << "O" << 0;
        QTest::newRow("toledo under zero") << "toledo" << QByteArray("\x02?d\r") << "U" << 0;
        QTest::newRow("toledo outside the zero range") << "toledo" << QByteArray("\x02?h\r") << "F:0x20" << 0;
        QTest::newRow("toledo status without a reason")
            << "toledo" << QByteArray("\x02?p\r") << "F:0x80" << 0;
        // The top bit is ignored: 0xe1 without it is 0x61, the 'a' of the motion row, and gives
        // the same "M".
        QTest::newRow("toledo status with the parity bit")
            << "toledo" << QByteArray("\x02?\xe1\r") << "M" << 0;
        // This status byte is rejected outright, with no frame and nothing kept.
        QTest::newRow("toledo status without bits 5 and 6")
            << "toledo" << QByteArray("\x02?\x21\r") << "" << 0;
        // Only unsigned weights with one point are accepted in Toledo frames, and a rejected frame
        // is still consumed.
        QTest::newRow("toledo signed weight") << "toledo" << QByteArray("\x02-1.234\r") << "" << 0;
        QTest::newRow("toledo two points") << "toledo"
                                           << QByteArray("\x02"
                                                         "1.2.3\r")
                                           << "" << 0;
        // A tail without its STX can never become a frame, so all of it is discarded.
        QTest::newRow("toledo tail of a frame") << "toledo" << QByteArray("234\r") << "" << 0;

        // A surekli line is status, mode, sign, a right-aligned number and a unit, ending in CR
        // LF. The first field decides between stable and motion.
        QTest::newRow("surekli stable")
            << "surekli" << QByteArray("ST,GS,+  1.234kg\r\n") << "S:1.234kg" << 0;
        QTest::newRow("surekli unstable net")
            << "surekli" << QByteArray("US,NT,+  1.234kg\r\n") << "M:1.234kg" << 0;
        // A minus sign with a non-zero number makes an under-zero frame that keeps its signed
        // value, while minus zero in the next row counts as stable 0.000.
        QTest::newRow("surekli below zero")
            << "surekli" << QByteArray("ST,GS,-  0.012kg\r\n") << "U:-0.012kg" << 0;
        QTest::newRow("surekli minus zero")
            << "surekli" << QByteArray("ST,GS,-  0.000kg\r\n") << "S:0.000kg" << 0;
        QTest::newRow("surekli overload") << "surekli" << QByteArray("OL,GS,+9999999kg\r\n") << "O" << 0;
        // A blank sign, a comma before the unit and grams are accepted, and the comma does not
        // appear in the value.
        QTest::newRow("surekli blank sign, comma, grams")
            << "surekli" << QByteArray("ST,GS,   1234,g\r\n") << "S:1234g" << 0;
        // The partial line before the first CR LF is dropped, and the unfinished "ST,G" (4 bytes)
        // is kept for the next scan.
        QTest::newRow("surekli joined in the middle of a frame")
            << "surekli" << QByteArray("8.888kg\r\nST,GS,+  1.234kg\r\nST,G") << "S:1.234kg" << 4;
        QTest::newRow("surekli unknown mode") << "surekli" << QByteArray("ST,XX,+  1.234kg\r\n") << "" << 0;
        // A lone LF does not end a surekli line, so no frame is produced and the bytes are still
        // consumed.
        QTest::newRow("surekli without CR") << "surekli" << QByteArray("ST,GS,+  1.234kg\n") << "" << 0;
        QTest::newRow("surekli 8-bit byte") << "surekli" << QByteArray("ST,GS,+  1.2\xb3kg\r\n") << "" << 0;
        QTest::newRow("surekli unknown unit") << "surekli" << QByteArray("ST,GS,+  1.234lbs\r\n") << "" << 0;

        // An nci answer starts with LF and ends with ETX, with an optional weight line before the
        // status bytes. The status bytes decide stable, motion, under zero, over capacity or fault
        // bits.
        QTest::newRow("nci weight") << "nci" << QByteArray("\n  1.234kg\r\n00\r\x03") << "S:1.234kg" << 0;
        QTest::newRow("nci weight below zero")
            << "nci" << QByteArray("\n- 0.500kg\r\n000\r\x03") << "U:-0.500kg" << 0;
        QTest::newRow("nci weight in motion")
            << "nci" << QByteArray("\n  1.234kg\r\n10\r\x03") << "M:1.234kg" << 0;
        QTest::newRow("nci status in motion") << "nci" << QByteArray("\n10\r\x03") << "M" << 0;
        QTest::newRow("nci under capacity") << "nci" << QByteArray("\n01\r\x03") << "U" << 0;
        // A weight line of carets, with status bytes that mark over capacity, gives "O" without a
        // value.
        QTest::newRow("nci over capacity") << "nci" << QByteArray("\n^^^^^^^kg\r\n02\r\x03") << "O" << 0;
        QTest::newRow("nci RAM error") << "nci" << QByteArray("\n40\r\x03") << "F:0x1" << 0;
        // Two status characters can carry several fault bits at once, and this row must give 0x2
        // and 0x8 together.
        QTest::newRow("nci ROM and calibration errors") << "nci" << QByteArray("\n0<\r\x03") << "F:0xa" << 0;
        QTest::newRow("nci initial zero error") << "nci" << QByteArray("\n004\r\x03") << "F:0x10" << 0;
        QTest::newRow("nci unknown request") << "nci" << QByteArray("\n?\r\x03") << "F:0x40" << 0;
        QTest::newRow("nci status without a reason") << "nci" << QByteArray("\n00\r\x03") << "F:0x80" << 0;
        QTest::newRow("nci tail of a weight frame") << "nci" << QByteArray("kg\r\n00\r\x03") << "" << 0;
        // A status part with a single byte, or one with bit 6 set in the next row, rejects the
        // whole answer.
        QTest::newRow("nci one status byte") << "nci" << QByteArray("\n  1.234kg\r\n0\r\x03") << "" << 0;
        QTest::newRow("nci status byte with bit 6")
            << "nci" << QByteArray("\n  1.234kg\r\n@0\r\x03") << "" << 0;

        // This yazdir line is 16 bytes with CR LF. The 22-byte line in the next row is also
        // accepted, while the 17-byte one after it is not, so line length is part of the format.
        QTest::newRow("yazdir weight") << "yazdir" << QByteArray("+    1.234 kg \r\n") << "S:1.234kg" << 0;
        QTest::newRow("yazdir 22-character weight")
            << "yazdir" << QByteArray("+          1.234 kg \r\n") << "S:1.234kg" << 0;
        QTest::newRow("yazdir 17 characters") << "yazdir" << QByteArray("+     1.234 kg \r\n") << "" << 0;
        // A blank unit marks motion and leaves the frame without a unit, so it shows "M:1.234"
        // with no "kg".
        QTest::newRow("yazdir unit blank: in motion")
            << "yazdir" << QByteArray("+    1.234    \r\n") << "M:1.234" << 0;
        QTest::newRow("yazdir below zero")
            << "yazdir" << QByteArray("-    0.500 kg \r\n") << "U:-0.500kg" << 0;
        // "H" in the line means overload with or without a sign, and "L" in the underload row
        // means under zero.
        QTest::newRow("yazdir overload") << "yazdir" << QByteArray("         H    \r\n") << "O" << 0;
        QTest::newRow("yazdir signed overload") << "yazdir" << QByteArray("+        H    \r\n") << "O" << 0;
        QTest::newRow("yazdir underload") << "yazdir" << QByteArray("    L         \r\n") << "U" << 0;
        // "Err" followed by a number gives an ErrorCode fault carrying that number, and "Err"
        // without a number gives no frame at all.
        QTest::newRow("yazdir error code")
            << "yazdir" << QByteArray("Err 101       \r\n") << "F:code101" << 0;
        QTest::newRow("yazdir error without a code")
            << "yazdir" << QByteArray("Err           \r\n") << "" << 0;
        QTest::newRow("yazdir tail of a line") << "yazdir" << QByteArray("888 kg \r\n") << "" << 0;
        QTest::newRow("yazdir two points") << "yazdir" << QByteArray("+    1.2.3 kg \r\n") << "" << 0;
    }
    // The whole buffer goes through one ScanFrames call. Each frame's description is joined with
    // "|" and compared with the row, and the unconsumed remainder is checked against left.
    void framesOfEachProtocol()
    {
        QFETCH(QString, word);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, frames);
        QFETCH(int, left);
        const FrameScan scan = ScanFrames(protocol(word), bytes);
        QStringList got;
        for (const ScaleFrame& f : scan.frames)
            got << describe(f);
        QCOMPARE(got.join(QLatin1Char('|')), frames);
        // consumed counts bytes from the front, so the difference is the unfinished tail kept for
        // the next read.
        QCOMPARE(bytes.size() - scan.consumed, qsizetype(left));
    }

    // What each word of tartiprotokol stands for, and the weight as the console shows it.
    void wordsAndWeights()
    {
        // The order here is also the order the settings error text lists the words in.
        QCOMPARE(ProtocolWords(), (QStringList{"toledo", "toledo-8n1", "surekli", "surekli-7e1", "nci",
                                               "nci-7e1", "yazdir", "yazdir-7e1"}));
        // Case and surrounding blanks are ignored. The suffix picks the framing, and the
        // protocol's own word comes back without it.
        const std::optional<ProtocolChoice> choice = ParseProtocolWord(" Toledo-8N1 ");
        QVERIFY(choice);
        QCOMPARE(choice->protocol->word, "toledo");
        QCOMPARE(choice->framing, Framing::EightN1);
        // Only the suffixes in the list above are recognized, so "8e1" is refused. An empty word
        // is refused too, and a caller has to handle the empty optional.
        QVERIFY(!ParseProtocolWord("toledo-8e1"));
        QVERIFY(!ParseProtocolWord(""));

        ScaleFrame f;
        f.value = "1.234";
        f.unit = "kg";
        // The console form uses a decimal comma and a space before the unit.
        QCOMPARE(f.turkishWeight(), QStringLiteral("1,234 kg"));
        f.value = "250";
        f.unit = "g";
        // Grams are divided by 1000, so 250 g gives 0.25 kg, and pounds are multiplied by
        // 0.45359237.
        QCOMPARE(*f.kilograms(), 0.25);
        f.unit = "lb";
        QCOMPARE(*f.kilograms(), 250 * 0.45359237);
    }

    // What a line at other settings makes of the bytes: the fake scale's garbage is that of a
    // real line.
    void theLineGarblesOtherSettings()
    {
        // Both settings use 9600 baud, differing only in parity and data bits. The first call
        // shows that a line with matching settings on both ends passes bytes unchanged.
        const LineSettings e71{9600, 'E', 7, 10}, n81{9600, 'N', 8, 10};
        QCOMPARE(ThroughLine("W", n81, n81, true), QByteArray("W"));
        // 'W' has five bits set: even parity adds a sixth, which an 8-bit receiver takes as bit 7.
        QCOMPARE(ThroughLine("W", e71, n81, false), QByteArray("\xd7"));
        // 'S' has four bits set, so even parity adds nothing and the 8-bit receiver sees the same
        // byte.
        QCOMPARE(ThroughLine("S", e71, n81, false), QByteArray("S"));
        // An 8-bit 'W' read at 7E1 has the wrong parity: NUL where parity is checked.
        QCOMPARE(ThroughLine("W", n81, e71, true), QByteArray(1, '\0'));
        // Sent at 4800 and read at 9600, the text arrives as some bytes that no longer contain the
        // frame's start. That gives the surekli rows a realistic garbled line.
        const QByteArray slow =
            ThroughLine("ST,GS,+  1.234kg\r\n", LineSettings{4800, 'N', 8, 10}, n81, false);
        QVERIFY(!slow.isEmpty());
        QVERIFY(!slow.contains("ST,"));
    }

    // Each row sets up an optional fake scale (protocol, speed, framing, weight script, stale
    // tail) and the program's settings. It then gives the verdict expected from CheckScale: state,
    // headline, part of the cause, and the weight if any.
    void readingOnAPty_data()
    {
        QTest::addColumn<int>("fake"); // FakeScale::Protocol; -1: none
        QTest::addColumn<int>("fakeSpeed");
        QTest::addColumn<QString>("fakeFraming");
        QTest::addColumn<QString>("weights");
        QTest::addColumn<bool>("staleTail");
        QTest::addColumn<QString>("speed"); // tartihiz
        QTest::addColumn<QString>("word");  // tartiprotokol
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("cause"); // a part of the second line
        QTest::addColumn<double>("weight"); // NaN: none

        // The fake's protocols and the verdict states are stored as ints because the data columns
        // are ints, and the test casts them back.
        const int toledo = int(FakeScale::Protocol::Toledo), cont = int(FakeScale::Protocol::Continuous),
                  nci = int(FakeScale::Protocol::Nci), print = int(FakeScale::Protocol::PrintLine);
        const int ok = int(State::Ok), warn = int(State::Warning), bad = int(State::Failed);
        // NaN marks rows whose verdict must carry no weight, because NaN never compares equal and
        // cannot be a real reading.
        const double none = std::nan("");
        // Keeps each row's name short, and returns the same QTestData that QTest::newRow does so
        // the << chain works.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        // A Toledo scale at 7E1 is read with the plain "toledo" word, so that word's default
        // framing is 7E1.
        row("toledo good frame") << toledo << 9600 << "7E1"
                                 << "S:1.234" << false << "9600"
                                 << "toledo" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                 << "" << 1.234;
        row("surekli good frame") << cont << 9600 << "8N1"
                                  << "S:12.5" << false << "9600"
                                  << "surekli" << ok << "TERAZİ OKUNDU: 12,5 kg"
                                  << "" << 12.5;
        row("nci good frame") << nci << 9600 << "8N1"
                              << "S:0.875" << false << "9600"
                              << "nci" << ok << "TERAZİ OKUNDU: 0,875 kg"
                              << "" << 0.875;
        row("yazdir good frame") << print << 4800 << "8N1"
                                 << "S:2.000" << false << "4800"
                                 << "yazdir" << ok << "TERAZİ OKUNDU: 2,000 kg"
                                 << "" << 2.0;
        // An empty tartihiz falls back to the protocol's speed, which for yazdir must be the 4800
        // the fake uses.
        row("empty tartihiz: the protocol's speed") << print << 4800 << "8N1"
                                                    << "S:2.000" << false << ""
                                                    << "yazdir" << ok << "TERAZİ OKUNDU: 2,000 kg"
                                                    << "" << 2.0;
        // The -8n1 suffix changes only the framing, and the speed still comes from tartihiz, so
        // 19200 works.
        row("toledo set to 8N1") << toledo << 19200 << "8N1"
                                 << "S:3.000" << false << "19200"
                                 << "toledo-8n1" << ok << "TERAZİ OKUNDU: 3,000 kg"
                                 << "" << 3.0;

        // Motion frames are waited through until a stable one comes, and the weight of the stable
        // frame is the one reported.
        row("toledo motion then stable") << toledo << 9600 << "7E1"
                                         << "M: M: S:1.234" << false << "9600"
                                         << "toledo" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                         << "" << 1.234;
        row("surekli motion then stable") << cont << 9600 << "8N1"
                                          << "M:1.1 M:1.2 S:1.234" << false << "9600"
                                          << "surekli" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                          << "" << 1.234;
        row("yazdir motion then stable") << print << 4800 << "8N1"
                                         << "M:1.1 S:1.234" << false << "4800"
                                         << "yazdir" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                         << "" << 1.234;
        // A scale that stays in motion only gives a warning, with the last weight read in the
        // cause and no weight in the verdict.
        row("nci never settles") << nci << 9600 << "8N1"
                                 << "M:1.2" << false << "9600"
                                 << "nci" << warn << "TERAZİ DENGEYE GELMEDİ"
                                 << "(son okunan 1,2 kg)" << none;
        row("surekli never settles") << cont << 9600 << "8N1"
                                     << "M:0.3" << false << "9600"
                                     << "surekli" << warn << "TERAZİ DENGEYE GELMEDİ"
                                     << "(son okunan 0,3 kg)" << none;

        // Under zero is a warning. A frame without a value gives advice to empty the pan, while a
        // surekli frame with a value names it and still reports -0.012 as the weight.
        row("toledo under zero")
            << toledo << 9600 << "7E1"
            << "U:" << false << "9600"
            << "toledo" << warn << "TERAZİ SIFIRIN ALTINDA"
            << "Terazi sıfırın altında bir ağırlık gösteriyor. Kefeyi boşaltıp teraziyi sıfırlayın" << none;
        row("surekli under zero") << cont << 9600 << "8N1"
                                  << "U:0.012" << false << "9600"
                                  << "surekli" << warn << "TERAZİ SIFIRIN ALTINDA"
                                  << "Terazi -0,012 kg gösteriyor." << -0.012;
        row("nci under zero") << nci << 9600 << "8N1"
                              << "U:" << false << "9600"
                              << "nci" << warn << "TERAZİ SIFIRIN ALTINDA"
                              << "sıfırlayın" << none;

        // Over capacity fails the check whatever the protocol, and only the Toledo row checks the
        // advice text.
        row("toledo over capacity") << toledo << 9600 << "7E1"
                                    << "O:" << false << "9600"
                                    << "toledo" << bad << "TERAZİNİN KAPASİTESİ AŞILDI"
                                    << "Yükü alıp yeniden test edin" << none;
        row("surekli overload") << cont << 9600 << "8N1"
                                << "O:" << false << "9600"
                                << "surekli" << bad << "TERAZİNİN KAPASİTESİ AŞILDI"
                                << "" << none;
        row("nci over capacity") << nci << 9600 << "8N1"
                                 << "O:" << false << "9600"
                                 << "nci" << bad << "TERAZİNİN KAPASİTESİ AŞILDI"
                                 << "" << none;
        row("yazdir overload") << print << 4800 << "8N1"
                               << "O:" << false << "4800"
                               << "yazdir" << bad << "TERAZİNİN KAPASİTESİ AŞILDI"
                               << "" << none;

        // Each protocol's fault is turned into its own cause: the zero range, a RAM error, or the
        // scale's numeric code.
        row("toledo outside the zero range")
            << toledo << 9600 << "7E1"
            << "F:" << false << "9600"
            << "toledo" << bad << "TERAZİ HATA BİLDİRDİ"
            << "Terazi sıfır alma sınırının dışında. Kefeyi boşaltıp teraziyi kapatıp açın." << none;
        row("nci RAM error") << nci << 9600 << "8N1"
                             << "F:" << false << "9600"
                             << "nci" << bad << "TERAZİ HATA BİLDİRDİ"
                             << "Terazinin belleğinde (RAM) hata var." << none;
        row("yazdir error code")
            << print << 4800 << "8N1"
            << "F:" << false << "4800"
            << "yazdir" << bad << "TERAZİ HATA BİLDİRDİ"
            << "Terazi 101 hata kodunu bildirdi. Kodun anlamına terazinin kılavuzunda bakın." << none;

        // No fake is made. The cause must name the port, the speed, the default 7E1 framing and
        // the 0,3 sn window that matches the 300 ms of timing.
        row("silence")
            << -1 << 0 << ""
            << "" << false << "9600"
            << "toledo" << bad << "TERAZİ YANIT VERMİYOR"
            << "COM2 üzerinde 9600 7E1 ile 0,3 sn içinde hiçbir bayt gelmedi. Kabloyu, terazinin açık "
               "olduğunu, port numarasını (tartiport) ve hızı (tartihiz) kontrol edip yeniden test edin."
            << none;
        // Bytes do arrive from the fake at 4800, but read at 9600 they do not parse. So the
        // verdict is "unreadable", not "no answer", and it points at speed or parity.
        row("continuous scale at another speed")
            << cont << 4800 << "8N1"
            << "S:1.234" << false << "9600"
            << "surekli" << bad << "TERAZİNİN YANITI OKUNAMADI"
            << "surekli biçimine uymuyor; hız ya da eşlik (parity) yanlış olabilir. Terazinin ayarını 9600 "
               "8N1 ile karşılaştırıp yeniden test edin."
            << none;
        row("continuous scale at 7E1 read at 8N1") << cont << 9600 << "7E1"
                                                   << "S:1.234" << false << "9600"
                                                   << "surekli" << bad << "TERAZİNİN YANITI OKUNAMADI"
                                                   << "hız ya da eşlik" << none;
        // Toledo rows where the framing or speed does not match get no reply, so the cause names
        // the settings used, such as "9600 8N1" or "4800 7E1".
        row("toledo asked at 8N1") << toledo << 9600 << "7E1"
                                   << "S:1.234" << false << "9600"
                                   << "toledo-8n1" << bad << "TERAZİ YANIT VERMİYOR"
                                   << "9600 8N1" << none;
        row("toledo asked at another speed") << toledo << 9600 << "7E1"
                                             << "S:1.234" << false << "4800"
                                             << "toledo" << bad << "TERAZİ YANIT VERMİYOR"
                                             << "4800 7E1" << none;

        // With staleTail set, the fake leaves part of an old frame on the line first, and the
        // reading must still find the good frame after it.
        row("toledo joined mid-frame") << toledo << 9600 << "7E1"
                                       << "S:1.234" << true << "9600"
                                       << "toledo" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                       << "" << 1.234;
        row("surekli joined mid-frame") << cont << 9600 << "8N1"
                                        << "S:1.234" << true << "9600"
                                        << "surekli" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                        << "" << 1.234;
        row("nci joined mid-frame") << nci << 9600 << "8N1"
                                    << "S:1.234" << true << "9600"
                                    << "nci" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                    << "" << 1.234;
        row("yazdir joined mid-frame") << print << 4800 << "8N1"
                                       << "S:1.234" << true << "4800"
                                       << "yazdir" << ok << "TERAZİ OKUNDU: 1,234 kg"
                                       << "" << 1.234;

        // The nci fake ignores the requests of yazdir and of toledo-8n1, so these rows end with no
        // answer at all.
        row("nci scale asked with P") << nci << 9600 << "8N1"
                                      << "S:1.234" << false << "9600"
                                      << "yazdir" << bad << "TERAZİ YANIT VERMİYOR"
                                      << "" << none;
        row("nci scale asked with a bare W") << nci << 9600 << "8N1"
                                             << "S:1.234" << false << "9600"
                                             << "toledo-8n1" << bad << "TERAZİ YANIT VERMİYOR"
                                             << "" << none;
        // A Toledo scale answers the byte inside nci's request. The reading recognizes the answer
        // as toledo-8n1 and tells the user to set that word.
        row("toledo scale answers the W of nci's request")
            << toledo << 9600 << "8N1"
            << "S:1.234" << false << "9600"
            << "nci" << bad << "TERAZİNİN YANITI OKUNAMADI"
            << "nci biçiminde değil, toledo-8n1 biçiminde. Tartiprotokol ayarını toledo-8n1 yapıp yeniden "
               "test edin."
            << none;
    }
    // The fake is started before the settings are written and checked, so it is already listening
    // when CheckScale opens COM2.
    void readingOnAPty()
    {
        QFETCH(int, fake);
        QFETCH(int, fakeSpeed);
        QFETCH(QString, fakeFraming);
        QFETCH(QString, weights);
        QFETCH(bool, staleTail);
        QFETCH(QString, speed);
        QFETCH(QString, word);
        QFETCH(int, state);
        QFETCH(QString, headline);
        QFETCH(QString, cause);
        QFETCH(double, weight);

        std::unique_ptr<FakeScale> scale;
        // A negative protocol means silence: no FakeScale is made, and nothing answers on the pty.
        if (fake >= 0) {
            scale = std::make_unique<FakeScale>(
                *m_pair, FakeScale::Protocol(fake),
                LineOf(fakeSpeed, fakeFraming == "7E1" ? Framing::SevenE1 : Framing::EightN1),
                script(weights));
            QVERIFY2(scale->error().isEmpty(), qPrintable(scale->error()));
            scale->setStaleTail(staleTail);
        }
        store(speed, word);
        const Verdict v = check();
        QCOMPARE(v.kind, QStringLiteral("scale"));
        QCOMPARE(v.target, QStringLiteral("COM2"));
        QCOMPARE(int(v.state), state);
        QCOMPARE(v.headline(), headline);
        // An empty cause in a row is contained in any text, so those rows do not check the cause.
        QVERIFY2(v.cause().contains(cause), qPrintable(v.cause()));
        // The NaN in the row decides whether a weight must be present, and its value is compared
        // only when it is present.
        QCOMPARE(v.weight.has_value(), !std::isnan(weight));
        if (v.weight)
            QCOMPARE(*v.weight, weight);
        // The detail always starts with the COM name and the device it was opened on.
        QVERIFY2(v.detail.startsWith(QStringLiteral("COM2 (%1), ").arg(m_pair->programDevice())),
                 qPrintable(v.detail));
        QVERIFY(v.ms);
    }

    // Each row is a settings combination that must be refused before anything is written to the
    // scale, with the full message the user sees.
    void settingsErrors_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");

        const int bad = int(State::Failed);
        // An empty tartiport is not an error: the scale counts as not configured and the check is
        // NotChecked.
        QTest::newRow("no scale")
            << ""
            << ""
            << ""
            << "1" << int(State::NotChecked)
            << "TERAZİ AYARLANMAMIŞ\nTerazinin portu (tartiport) boş, terazi test edilmedi. "
               "Terazi varsa teraziyi aratıp kaydedin (vorkasta --find-scale --save).";
        QTest::newRow("port is no number")
            << "iki"
            << "9600"
            << "toledo"
            << "1" << bad
            << "TERAZİ AYARI HATALI\nTartiport ayarı ('iki') bir port numarası değil. Tartiport ayarına "
               "terazinin "
               "portunun numarasını yazın ya da teraziyi aratıp kaydedin (vorkasta --find-scale --save).";
        QTest::newRow("unknown protocol")
            << "2"
            << "9600"
            << "cas"
            << "1" << bad
            << "TERAZİ AYARI HATALI\nTartiprotokol ayarı ('cas') bilinmiyor. Şunlardan "
               "birini yazın (toledo, toledo-8n1, "
               "surekli, surekli-7e1, nci, nci-7e1, yazdir, yazdir-7e1) ya da "
               "teraziyi aratıp kaydedin (vorkasta --find-scale --save).";
        QTest::newRow("no protocol")
            << "2"
            << "9600"
            << ""
            << "1" << bad
            << "TERAZİ AYARI HATALI\nTartiprotokol ayarı ('') bilinmiyor. Şunlardan birini yazın ("
               "toledo, toledo-8n1, surekli, surekli-7e1, nci, nci-7e1, yazdir, yazdir-7e1) ya da teraziyi "
               "aratıp kaydedin (vorkasta --find-scale --save).";
        QTest::newRow("speed is no number")
            << "2"
            << "hızlı"
            << "toledo"
            << "1" << bad
            << "TERAZİ AYARI HATALI\nTartihiz ayarı ('hızlı') bir hat hızı değil. Tartihiz ayarına terazinin "
               "hızını yazın (örneğin 9600) ya da boş bırakın.";
        QTest::newRow("the display's port") << "2"
                                            << "9600"
                                            << "toledo"
                                            << "2" << bad
                                            << "TERAZİ AYARI HATALI\nTartiport (COM2) müşteri ekranının "
                                               "portu (teraziport COM2); terazi ile müşteri ekranı aynı "
                                               "portu paylaşamaz. Teraziyi başka bir porta takıp yeniden "
                                               "aratın ve kaydedin (vorkasta --find-scale --save).";
        // Port 3 is linked to the same pty in the test body, so a display on COM3 is refused as
        // the same device as COM2 even though the numbers differ.
        QTest::newRow("the display's device under another number")
            << "2"
            << "9600"
            << "toledo"
            << "3" << bad
            << "TERAZİ AYARI HATALI\nTartiport (COM2) müşteri ekranının portu (teraziport COM3); terazi ile "
               "müşteri ekranı aynı portu paylaşamaz. Teraziyi başka bir porta takıp yeniden aratın "
               "ve kaydedin (vorkasta --find-scale --save).";
        // Nothing is linked as 7, so COM7 does not exist.
        QTest::newRow("no such port")
            << "7"
            << "9600"
            << "toledo"
            << "1" << bad
            << "TERAZİ PORTU BULUNAMADI\nCOM7 diye bir port yok. Terazinin kablosunu "
               "takın ya da tartiport ayarını düzeltin (portları vorkasta --ports "
               "listeler).";
    }
    void settingsErrors()
    {
        QFETCH(QString, port);
        QFETCH(QString, speed);
        QFETCH(QString, word);
        QFETCH(QString, display);
        QFETCH(int, state);
        QFETCH(QString, message);
        // Links a second port number to the pty, so the display row with port 3 shares the scale's
        // device.
        QVERIFY(m_pair->linkAs(m_folder->path(), 3)); // COM3: the same pty as COM2
        // A scale that would answer: none of these may get as far as asking it.
        FakeScale scale(*m_pair, FakeScale::Protocol::Toledo, LineOf(9600, Framing::SevenE1),
                        script("S:1.000"));
        // Settings are built directly here, not through the file, so each field reaches CheckScale
        // exactly as the row gives it.
        ayarmodul::DeviceSettings settings;
        settings.scalePort = port;
        settings.scaleSpeed = speed;
        settings.scaleProtocol = word;
        settings.port = display;
        const Verdict v = CheckScale(m_ports, settings, timing);
        QCOMPARE(int(v.state), state);
        QCOMPARE(v.message, message);
        QVERIFY(!v.weight);
        // The fake heard nothing, which shows that each refusal happens before any request is
        // sent.
        QCOMPARE(scale.heard().size(), 0);
    }

    void aHeldPortIsNamed()
    {
        // Another holder keeps the program's side of the pty open. Its "held" reply confirms the
        // port is taken before the check runs.
        PortHolder other(m_pair->programDevice());
        QCOMPARE(other.said(), QByteArray("held"));
        store("9600", "toledo");
        const Verdict v = check();
        // A busy port fails the check with its own headline, and the cause says another program is
        // using the port.
        QCOMPARE(int(v.state), int(State::Failed));
        QCOMPARE(v.headline(), QStringLiteral("TERAZİ PORTU AÇILAMADI"));
        QVERIFY2(v.cause().contains("başka bir program kullanıyor"), qPrintable(v.cause()));
    }

    // A stop ends the reading at once, not after its windows, and says so.
    void aStopEndsTheReading()
    {
        // The settings point at the pty with no fake scale, so without the stop the reading would
        // wait out its windows.
        store("9600", "toledo");
        std::atomic<bool> stop{false};
        // The flag is set from another thread after 200 ms, while CheckScale is waiting, so the
        // check has to poll it.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop = true;
        });
        // The 30 s windows make the timing check below meaningful, because only the stop can end
        // the reading under 30000 ms.
        const Verdict v = CheckScale(m_ports, ayarmodul::DeviceSettings::ReadFrom(m_folder->file()),
                                     ScaleTiming{30000, 30000, 30000, 40}, &stop);
        // Joined before the results are checked, so the thread never outlives the stack variable
        // it writes to.
        stopper.join();
        QCOMPARE(int(v.state), int(State::NotChecked));
        QCOMPARE(v.message, QStringLiteral("TERAZİ TESTİ DURDURULDU"));
        // ms is dereferenced directly, so a stopped verdict must still carry its elapsed time.
        QVERIFY2(*v.ms < 30000, qPrintable(QString::number(*v.ms)));
    }

    // The found scale's three keys in one save; every other key stays, and the display's port is
    // refused.
    void savingAScale()
    {
        // Unrelated keys are set first to show that saving the scale rewrites only its own keys.
        m_folder->set(keys::DisplayPort, "1");
        m_folder->set(keys::DisplaySpeed, "9600");
        m_folder->set(keys::Printer(1), "Kasa");
        // The port, speed and word go in as number, number and text, and are read back as the
        // settings strings "2", "4800" and "yazdir".
        const Result saved = scalesettings::Save(2, 4800, "yazdir", m_folder->file());
        QVERIFY2(saved, qPrintable(saved.reason));
        const ayarmodul::DeviceSettings s = ayarmodul::DeviceSettings::ReadFrom(m_folder->file());
        QCOMPARE(s.scalePort, QStringLiteral("2"));
        QCOMPARE(s.scaleSpeed, QStringLiteral("4800"));
        QCOMPARE(s.scaleProtocol, QStringLiteral("yazdir"));
        QCOMPARE(s.port, QStringLiteral("1"));
        QCOMPARE(m_folder->get(keys::DisplaySpeed), QStringLiteral("9600"));
        QCOMPARE(m_folder->get(keys::Printer(1)), QStringLiteral("Kasa"));

        // The file bytes from before the refused save are kept, so the check below shows that the
        // refusal wrote nothing at all.
        const QByteArray before = m_folder->bytes();
        // Port 1 is the display's port, so this save is refused and its reason names the display's
        // port.
        const Result refused = scalesettings::Save(1, 9600, "toledo", m_folder->file());
        QVERIFY(!refused);
        QCOMPARE(refused.reason,
                 QStringLiteral("COM1 müşteri ekranının portu (teraziport), terazi aynı porta kaydedilemez. "
                                "Teraziyi başka bir porta takıp yeniden aratın."));
        QCOMPARE(m_folder->bytes(), before);
    }
};

// Runs the tests without a GUI application object, which is enough because only ports, files and
// threads are used.
QTEST_GUILESS_MAIN(tst_scale)
#include "tst_scale.moc"
