/*
 * Tests the reading and writing of the settings file that sits beside the program (its name and
 * location come from SettingsPathIn and SettingsPath), through ReadIni, WriteIni, WriteIniKeys and
 * DeviceSettings::ReadFrom. Each test works on one file in a temporary folder, and init deletes it
 * first so that every case begins with no file at all. Data-driven tables pair raw bytes with the
 * value expected back, covering encodings, line ends and length limits. Other tests compare whole
 * files byte for byte, check that refused saves leave them untouched, and check that links, FIFOs
 * and read-only folders are reported rather than written through.
 */
#include "base/programfolder.h"
#include "settings/ayarmodul.h"
#include "settings/devicesettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ayarmodul::ReadIni;
using ayarmodul::WriteIni;
using ayarmodul::WriteIniKeys;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every byte of a literal that holds NULs, and not one past its end.
template <qsizetype N> QByteArray raw(const char (&s)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps the embedded NULs but drops the
    // terminator that QByteArray(const char*) would stop at.
    return QByteArray(s, N - 1);
}

// A file as Notepad saves "Unicode": UTF-16 with its byte-order mark.
QByteArray utf16(const QString& text, bool bigEndian = false)
{
    // The two-byte byte-order mark, chosen by byte order; the test cases that read and write
    // UTF-16 expect it at the start.
    QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (QChar c : text) {
        // Iterating a QString yields UTF-16 code units, so characters above U+FFFF arrive already
        // as surrogate pairs. Each unit is split into high and low bytes, for example 'ş' (U+015F)
        // becomes 5F 01 in little-endian order.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

QStringList namesIn(const QString& folder)
{
    // Hidden and system entries are included so that a stray temporary file or link left by a save
    // would show up in a comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class tst_ayarmodul : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The settings file inside this test's temporary folder, under the same name that
    // SettingsPathIn gives.
    QString file() const { return m_dir.filePath(QStringLiteral("vorkasta.dll")); }

private slots:
    // Removes the file so that the writing rows with an empty "before" really start without one.
    void init() { QFile::remove(file()); }

    void pathIsBesideTheProgram()
    {
        // The file name is simply appended after a slash, whatever the folder.
        QCOMPARE(ayarmodul::SettingsPathIn(QStringLiteral("/opt/vorkasta")),
                 QStringLiteral("/opt/vorkasta/vorkasta.dll"));
        // In the root folder the separator doubles and still names the file there.
        QCOMPARE(ayarmodul::SettingsPathIn(QStringLiteral("/")), QStringLiteral("//vorkasta.dll"));
        // Shows that the doubled slash still resolves to the file in the root folder.
        QCOMPARE(QFileInfo(QStringLiteral("//vorkasta.dll")).absoluteFilePath(),
                 QStringLiteral("/vorkasta.dll"));
        // A program folder that has been set takes precedence. An empty one falls back to the
        // folder of the running executable.
        SetProgramFolder(m_dir.path());
        QCOMPARE(ayarmodul::SettingsPath(), file());
        SetProgramFolder(QString());
        QCOMPARE(ayarmodul::SettingsPath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/vorkasta.dll"));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString k = QStringLiteral("MUTFAK1");
        QTest::newRow("plain") << QByteArray("[ayar]\r\nMUTFAK1=EPSON\r\n") << k << "EPSON";
        QTest::newRow("section and key in other case")
            << QByteArray("[AYAR]\r\nmutfak1=EPSON\r\n") << k << "EPSON";
        QTest::newRow("blanks around key and value")
            << QByteArray("[ayar]\r\n  MUTFAK1 =  \t EPSON TM \t\r\n") << k << "EPSON TM";
        QTest::newRow("first of two entries") << QByteArray("[ayar]\nMUTFAK1=A\nMUTFAK1=B\n") << k << "A";
        QTest::newRow("key of another section")
            << QByteArray("[diger]\nMUTFAK1=A\n[ayar]\nMUTFAK2=B\n") << k << "";
        QTest::newRow("key before any section") << QByteArray("MUTFAK1=A\n[ayar]\n") << k << "";
        // Only the first section with the name is searched, so the key in the second [ayar] is not
        // found.
        QTest::newRow("first matching section") << QByteArray("[ayar]\nX=1\n[ayar]\nMUTFAK1=B\n") << k << "";
        QTest::newRow("equals sign in value") << QByteArray("[ayar]\nMUTFAK1=a=b\n") << k << "a=b";
        QTest::newRow("empty value") << QByteArray("[ayar]\nMUTFAK1=\n") << k << "";
        QTest::newRow("blank section header") << QByteArray("[ ayar ]\nMUTFAK1=A\n") << k << "A";
        // Keys must match in full; MUTFAK10 is not MUTFAK1.
        QTest::newRow("key is a prefix") << QByteArray("[ayar]\nMUTFAK10=X\n") << k << "";
        QTest::newRow("CR-only lines") << QByteArray("[ayar]\rMUTFAK2=B\rMUTFAK1=A\r") << k << "A";
        QTest::newRow("LF lines") << QByteArray("[ayar]\nMUTFAK1=A\n") << k << "A";
        QTest::newRow("no line end after value") << QByteArray("[ayar]\r\nMUTFAK1=A") << k << "A";
        // Without a line end, "[ayar] MUTFAK1=A" is a single line that is neither a header nor
        // inside a section.
        QTest::newRow("no line ends at all") << QByteArray("[ayar] MUTFAK1=A") << k << "";
        QTest::newRow("empty file") << QByteArray() << k << "";
        // Bytes that are not UTF-8 and carry no byte-order mark are read as Windows-1254, as the
        // expected value shows.
        QTest::newRow("Windows-1254 bytes") << QByteArray("[ayar]\r\nMUTFAK1=M\xfc\xfeteri \xdd"
                                                          "ade\r\n")
                                            << k << QStringLiteral("Müşteri İade");
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[ayar]\r\nMUTFAK1=M\xc3\xbc\xc5\x9fteri\r\n") << k
            << QStringLiteral("Müşteri");
        // A value ends at a NUL byte: what a field shows, so that a save writes what was shown.
        QTest::newRow("binary around the section")
            << raw("\x00\xff\x01garbage\x00\n[ayar]\nMUTFAK1=A\x00z\n\x80\x81") << k << QStringLiteral("A");
        QTest::newRow("NUL inside a value")
            << raw("[ayar]\nMUTFAK1=Ka \x00sa  \n") << k << QStringLiteral("Ka");
        QTest::newRow("UTF-16LE with byte-order mark")
            << utf16(QStringLiteral("[AYAR]\r\nMUTFAK2=x\r\nmutfak1 = Müşteri 日本 \r\n")) << k
            << QStringLiteral("Müşteri 日本");
        QTest::newRow("UTF-16BE with byte-order mark")
            << utf16(QStringLiteral("[ayar]\nMUTFAK1=İade\n"), true) << k << QStringLiteral("İade");
        // Values are cut to 254 characters on reading, whatever the encoding: 300 'ş' come back as
        // 254.
        QTest::newRow("UTF-16 value of 300 characters")
            << utf16(QStringLiteral("[ayar]\nMUTFAK1=") + QString(300, u'ş')) << k << QString(254, u'ş');
        QTest::newRow("value of 300 characters")
            << QByteArray("[ayar]\nMUTFAK1=" + QByteArray(300, 'x') + "\n") << k
            << QString(254, QLatin1Char('x'));
        // Blanks are removed before the cut, so 3 blanks, 254 'y' and 3 blanks give all 254 'y'.
        QTest::newRow("254 after the blanks are gone")
            << QByteArray("[ayar]\nMUTFAK1=   " + QByteArray(254, 'y') + "   \n") << k
            << QString(254, QLatin1Char('y'));
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeAll(file(), content);
        // The table's key is always MUTFAK1, which DeviceSettings holds as printer[0]; both
        // reading paths must agree.
        QCOMPARE(ReadIni(QStringLiteral("ayar"), key, file()), expected);
        // A run's one reading of the file keeps every rule.
        QCOMPARE(ayarmodul::DeviceSettings::ReadFrom(file()).printer[0], expected);
        QCOMPARE(readAll(file()), content); // reading never changes the file
    }

    // A run reads the file once: saves renamed over it meanwhile, again and again, give each
    // reading all of one version's values, never some of each.
    void oneReadingIsOneVersion()
    {
        // Builds one complete file in which every value starts with the tag letter, so a reading
        // mixing two versions shows up as values with different first letters.
        const auto version = [](char tag) {
            QByteArray text = "[ayar]\r\n";
            for (int n = 1; n <= 10; ++n)
                text += QByteArray("MUTFAK%1=%2yazici\r\nMUTFAKip%1=%2adres\r\n")
                            .replace("%1", QByteArray::number(n))
                            .replace("%2", QByteArray(1, tag));
            return text + "teraziport=" + tag + "\r\nterazihiz=" + tag + "\r\ntartiport=" + tag +
                   "\r\ntartihiz=" + tag + "\r\ntartiprotokol=" + tag + "\r\n";
        };
        const QByteArray versions[2] = {version('A'), version('B')};
        writeAll(file(), versions[0]);
        std::atomic<bool> stop = false;
        // Writes each version to a side file and renames it over the target, so a reader opens
        // either the old or the new file and never a half-written one.
        std::thread saver([&] {
            const QByteArray target = QFile::encodeName(file());
            const QByteArray next = target + ".next";
            for (int i = 0; !stop; ++i) {
                FILE* f = std::fopen(next.constData(), "wb");
                // If the side file cannot be created the saver stops, and then seen[1] stays 0 and
                // the test fails.
                if (!f)
                    return;
                std::fwrite(versions[i % 2].constData(), 1, size_t(versions[i % 2].size()), f);
                std::fclose(f);
                std::rename(next.constData(), target.constData());
            }
        });
        // mixed counts readings that reported a problem or whose values do not all share the tag
        // of port. seen counts clean A and B readings.
        int mixed = 0, seen[2] = {0, 0};
        for (int i = 0; i < 2000; ++i) {
            const ayarmodul::DeviceSettings s = ayarmodul::DeviceSettings::ReadFrom(file());
            QStringList values{s.port, s.speed, s.scalePort, s.scaleSpeed, s.scaleProtocol};
            for (int n = 0; n < 10; ++n)
                values << s.printer[n] << s.address[n];
            const QChar tag = s.port.isEmpty() ? QChar() : s.port[0];
            if (!s.problem.isEmpty() || !std::all_of(values.begin(), values.end(),
                                                     [&](const QString& v) { return v.startsWith(tag); }))
                ++mixed;
            else
                ++seen[tag == u'B'];
        }
        stop = true;
        saver.join();
        QCOMPARE(mixed, 0);
        QVERIFY(seen[0] > 0 && seen[1] > 0); // the saves did land between readings
    }

    // Values are plain text: what the file holds cannot drive a terminal or a printer; letters stay.
    void readingIsPlainText()
    {
        // The file carries an ESC sequence, a BEL and a UTF-8 encoded C1 control character between
        // ordinary letters.
        writeAll(file(), "\xEF\xBB\xBF[ayar]\r\nMUTFAKip9=127.0.0.1\x1b[31m\r\n"
                         "MUTFAK1=Ka\x07sa \xc2\x9b"
                         "2J \xc5\x9f\r\n");
        const ayarmodul::DeviceSettings s = ayarmodul::DeviceSettings::ReadFrom(file());
        // MUTFAKip9 lands in address[8]; the ESC byte becomes '?' while the visible rest of the
        // sequence stays.
        QCOMPARE(s.address[8], QStringLiteral("127.0.0.1?[31m"));
        // Both control characters become '?' and the Turkish letter is kept.
        QCOMPARE(s.printer[0], QStringLiteral("Ka?sa ?2J ş"));
        QCOMPARE(s.problem, QString());
    }

    void missingFileReadsEmptyAndStaysMissing()
    {
        QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), file()), QString());
        // Reading never creates the file.
        QVERIFY(!QFile::exists(file()));
    }

    void hugeFileWithoutLineEnds()
    {
        QByteArray big(8 * 1024 * 1024, 'a');
        // An 8 MiB line with no line ends between the header and the key is passed over, and the
        // key after it is still found.
        writeAll(file(), "[ayar]\n" + big + "\nMUTFAK3=son\n");
        QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), file()), QStringLiteral("son"));
        writeAll(file(), big);
        QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), file()), QString());
    }

    void writing_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // A new file gets the section header and CRLF line ends.
        QTest::newRow("new file") << QByteArray() << "MUTFAK1"
                                  << "EPSON" << QByteArray("[ayar]\r\nMUTFAK1=EPSON\r\n");
        // Comment lines, other sections and the spacing of other entries are kept byte for byte;
        // only the value is replaced.
        QTest::newRow("replace in place, other lines kept")
            << QByteArray("; not ours\r\n[ayar]\r\nMUTFAK1=A\r\n  MUTFAK2 = B \r\n\r\n[diger]\r\nx = 1\r\n")
            << "MUTFAK1"
            << "Z"
            << QByteArray("; not ours\r\n[ayar]\r\nMUTFAK1=Z\r\n  MUTFAK2 = B \r\n\r\n[diger]\r\nx = 1\r\n");
        QTest::newRow("key spelled in other case keeps its spelling")
            << QByteArray("[AYAR]\nmutfak1=A\n") << "MUTFAK1"
            << "B" << QByteArray("[AYAR]\nmutfak1=B\n");
        // A new key goes after the last entry of its section, before the blank line that separates
        // the next section.
        QTest::newRow("new key at the end of its section")
            << QByteArray("[ayar]\r\nMUTFAK1=A\r\n\r\n[diger]\r\nx=1\r\n") << "MUTFAK2"
            << "B" << QByteArray("[ayar]\r\nMUTFAK1=A\r\nMUTFAK2=B\r\n\r\n[diger]\r\nx=1\r\n");
        // The missing line end is added first, with the file's own LF.
        QTest::newRow("new key after a last line without line end")
            << QByteArray("[ayar]\nMUTFAK1=A") << "MUTFAK2"
            << "B" << QByteArray("[ayar]\nMUTFAK1=A\nMUTFAK2=B\n");
        QTest::newRow("new section after other text")
            << QByteArray("[diger]\nx=1") << "teraziport"
            << "3" << QByteArray("[diger]\nx=1\n[ayar]\nteraziport=3\n");
        // The file's CR-only line ends are reused for the new line.
        QTest::newRow("CR-only file keeps CR") << QByteArray("[ayar]\rMUTFAK1=A\r") << "MUTFAK2"
                                               << "B" << QByteArray("[ayar]\rMUTFAK1=A\rMUTFAK2=B\r");
        // Text with no existing file is stored as Windows-1254.
        QTest::newRow("Turkish value as Windows-1254")
            << QByteArray() << "MUTFAK1" << QStringLiteral("MUTFAK YAZICISI İŞ")
            << QByteArray("[ayar]\r\nMUTFAK1=MUTFAK YAZICISI \xdd\xde\r\n");
        QTest::newRow("UTF-8 file stays UTF-8")
            << QByteArray("\xEF\xBB\xBF[ayar]\nMUTFAK1=A\n") << "MUTFAK1" << QStringLiteral("Ş")
            << QByteArray("\xEF\xBB\xBF[ayar]\nMUTFAK1=\xc5\x9e\n");
        QTest::newRow("empty value") << QByteArray("[ayar]\nMUTFAK1=A\n") << "MUTFAK1"
                                     << "" << QByteArray("[ayar]\nMUTFAK1=\n");
        // Spaces and tabs around a key are stripped before it is written.
        QTest::newRow("new key written without its blanks") << QByteArray() << " \tMUTFAK1 "
                                                            << "A" << QByteArray("[ayar]\r\nMUTFAK1=A\r\n");
        // A vertical tab is not stripped, so "K\v" does not match "K"; it is appended as a
        // separate entry and reads back as A rather than 1.
        QTest::newRow("key ending in another space finds itself")
            << QByteArray("[ayar]\nK=1\n") << "K\v"
            << "A" << QByteArray("[ayar]\nK=1\nK\v=A\n");
        // UTF-16 stays UTF-16 in its byte order, any character fits, and every other unit stays,
        // a lone surrogate and a last odd byte included.
        const QString lone(QChar(0xD800));
        QTest::newRow("UTF-16LE file stays UTF-16LE")
            << utf16("[ayar]\r\nMUTFAK1=A\r\n\r\n[diger]\r\nx=ü" + lone + "\r\n") << "MUTFAK2"
            << QStringLiteral("Şef 日本")
            << utf16("[ayar]\r\nMUTFAK1=A\r\nMUTFAK2=Şef 日本\r\n\r\n[diger]\r\nx=ü" + lone + "\r\n");
        QTest::newRow("UTF-16BE file stays UTF-16BE") << utf16("[ayar]\nmutfak1=eski\n", true) << "MUTFAK1"
                                                      << "Yeni" << utf16("[ayar]\nmutfak1=Yeni\n", true);
        // A file holding only the byte-order mark is treated as empty UTF-16 text and gets a
        // header with CRLF.
        QTest::newRow("UTF-16 byte-order mark alone") << utf16("") << "MUTFAK1"
                                                      << "A" << utf16("[ayar]\r\nMUTFAK1=A\r\n");
        // The odd trailing byte is not part of any code unit and stays at the end after the value
        // is replaced.
        QTest::newRow("UTF-16 with an odd last byte") << utf16("[ayar]\r\nMUTFAK1=A") + "Z"
                                                      << "MUTFAK1"
                                                      << "B" << utf16("[ayar]\r\nMUTFAK1=B") + "Z";
    }
    void writing()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // Rows with no "before" bytes leave the file absent, as init removed it.
        if (!before.isEmpty())
            writeAll(file(), before);
        QVERIFY(WriteIni(QStringLiteral("ayar"), key, value, file()));
        QCOMPARE(readAll(file()), after);
        // Reading back gives the value trimmed and cut to 254 characters, the same rules as in the
        // reading table.
        QCOMPARE(ReadIni(QStringLiteral("ayar"), key, file()), value.trimmed().left(254));
    }

    void valuesReadBackAsWritten()
    {
        const QString longValue(300, QLatin1Char('L'));
        // The first value has blanks that reading removes; it is then overwritten by the third
        // write.
        QVERIFY(WriteIni("ayar", "MUTFAK1", "  EPSON  ", file()));
        QVERIFY(WriteIni("ayar", "MUTFAKip1", longValue, file()));
        QVERIFY(WriteIni("ayar", "MUTFAK1", "ikinci", file()));
        QCOMPARE(ReadIni("ayar", "MUTFAK1", file()), QStringLiteral("ikinci"));
        QCOMPARE(ReadIni("ayar", "MUTFAKip1", file()), longValue.left(254));
        // The 300-character value is stored whole; only reading cuts it.
        QVERIFY(readAll(file()).contains(longValue.toLatin1())); // stored whole, cut on reading
        // The second write to MUTFAK1 replaced its entry rather than adding one. MUTFAKip1 does
        // not contain this text.
        QCOMPARE(readAll(file()).count("MUTFAK1="), 1);
    }

    void refusedValuesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reasonPart");
        const QString s = QStringLiteral("ayar"), k = QStringLiteral("MUTFAK1");
        QTest::newRow("outside Windows-1254") << s << k << QStringLiteral("日本") << "Windows-1254";
        QTest::newRow("line break adds an entry")
            << s << k << QStringLiteral("X\r\nMUTFAK2=kotu") << "satır sonu";
        QTest::newRow("lone LF") << s << k << QStringLiteral("X\n[ayar]") << "satır sonu";
        // The reason text must contain reasonPart; the fragments are the words the module uses for
        // each refusal.
        QTest::newRow("NUL") << s << k << QStringLiteral("Ka") + QChar(0) + QStringLiteral("sa") << "NUL";
        // Names that would be written as a line that reads as something else.
        QTest::newRow("key with =") << s << "MUTFAK1=X"
                                    << "Y"
                                    << "kullanılamaz";
        QTest::newRow("key read as a section") << s << " [MUTFAK1"
                                               << "Y"
                                               << "kullanılamaz";
        // A "]" in the section name would end the header early.
        QTest::newRow("section with ]") << "ayar]x" << k << "Y"
                                        << "kullanılamaz";
    }
    void refusedValuesLeaveTheFileAlone()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, reasonPart);
        const QByteArray before("[ayar]\r\nMUTFAK1=A\r\nMUTFAK2=B\r\n");
        writeAll(file(), before);
        // The result converts to false on refusal and carries the reason text.
        const auto r = WriteIni(section, key, value, file());
        QVERIFY(!r);
        QVERIFY2(r.reason.contains(reasonPart), qPrintable(r.reason));
        QCOMPARE(readAll(file()), before);
    }

    // A dialog's keys go in one save, in their order, each as a single write would store it; one
    // key that cannot be stored stores none.
    void severalKeysInOneSave()
    {
        writeAll(file(), "; kasa\r\n[ayar]\r\nMUTFAK2=eski\r\n\r\n[diger]\r\nx=1\r\n");
        // Keys are applied in order: "mutfak2" updates MUTFAK2 keeping its spelling and blanks,
        // MUTFAK1 is first added then replaced in place by C, and teraziport is added last.
        QVERIFY(WriteIniKeys(
            "ayar", {{"MUTFAK1", "A"}, {"mutfak2", " B "}, {"teraziport", "3"}, {"MUTFAK1", "C"}}, file()));
        const QByteArray saved(
            "; kasa\r\n[ayar]\r\nMUTFAK2= B \r\nMUTFAK1=C\r\nteraziport=3\r\n\r\n[diger]\r\nx=1\r\n");
        QCOMPARE(readAll(file()), saved);
        // The second key cannot be stored in Windows-1254, so MUTFAK1=D is not stored either.
        const auto r = WriteIniKeys("ayar", {{"MUTFAK1", "D"}, {"MUTFAK2", QStringLiteral("日本")}}, file());
        QVERIFY(!r);
        QVERIFY2(r.reason.contains("Windows-1254"), qPrintable(r.reason));
        QCOMPARE(readAll(file()), saved);
    }

    // A save never writes where a link points, nor in place of anything but a regular file: it is
    // refused, and nothing is written in either folder. Reading follows a link as before, and
    // reads anything but a regular file as empty, without waiting on it.
    void savesOnlyReplaceARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("link to a file") << "file"
                                        << "sembolik bağlantı";
        QTest::newRow("link to nothing") << "dangling"
                                         << "sembolik bağlantı";
        QTest::newRow("link to a folder") << "folder"
                                          << "sembolik bağlantı";
        QTest::newRow("FIFO") << "fifo"
                              << "düz bir dosya değil";
    }
    void savesOnlyReplaceARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        QTemporaryDir elsewhere;
        // A file outside the settings folder that a link could point at; its bytes must survive
        // any save.
        const QString target = elsewhere.filePath("passwd");
        const QByteArray targetBytes("root:x:0:0:root:/root:/bin/bash\n[ayar]\nMUTFAK1=hedef\n");
        // Only the "file" case creates the target, so "dangling" links to a path that does not
        // exist.
        if (kind == "file")
            writeAll(target, targetBytes);
        // The FIFO or link takes the place of the settings file itself.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(kind == "folder" ? elsewhere.path() : target, file()));
        const QStringList before = namesIn(elsewhere.path());

        // Both save paths must refuse with a reason naming the settings file and the kind of
        // problem.
        for (const auto& r : {WriteIni("ayar", "MUTFAK1", "YENI", file()),
                              WriteIniKeys("ayar", {{"MUTFAK1", "YENI"}, {"MUTFAK2", "YENI"}}, file())}) {
            QVERIFY(!r);
            QVERIFY2(r.reason.startsWith("Ayar dosyası") && r.reason.contains(reasonPart),
                     qPrintable(r.reason));
        }
        // Only the link or FIFO remains: no side file or temporary copy is left in the settings
        // folder.
        QCOMPARE(namesIn(m_dir.path()), QStringList{"vorkasta.dll"});
        QCOMPARE(namesIn(elsewhere.path()), before);
        if (kind == "file")
            QCOMPARE(readAll(target), targetBytes);
        // Reading follows a link to a file and finds its value; a FIFO reads as empty instead of
        // blocking the test.
        QCOMPARE(ReadIni("ayar", "MUTFAK1", file()), kind == "file" ? QStringLiteral("hedef") : QString());
    }

    // A folder that may not be written: the write is refused with the system's reason and the
    // old file stays whole. Root may write anywhere, so then the folder is a read-only mount.
    void readOnlyFolderIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("vorkasta.dll");
        writeAll(path, "[ayar]\r\nMUTFAK1=A\r\n");
        QProcess p;
        // Root ignores folder permissions, so a private mount namespace is used. The file is
        // copied onto a tmpfs mounted over the folder, which is then remounted read-only before
        // the tool runs. The tool's exit code is kept while the file is printed afterwards.
        if (geteuid() == 0) {
            if (QStandardPaths::findExecutable("unshare").isEmpty())
                QSKIP("unshare is not installed");
            const QString script =
                QStringLiteral("cp '%1' /tmp/vk.copy && mount -t tmpfs tmpfs '%2' && cp /tmp/vk.copy '%1' && "
                               "rm /tmp/vk.copy && "
                               "mount -o remount,ro '%2' && '%3' '%1' MUTFAK1 B; rc=$?; cat '%1'; exit $rc")
                    .arg(path, dir.path(), QStringLiteral(WRITEINI_TOOL));
            p.start("unshare", {"-m", "sh", "-c", script});
        } else {
            // Without write permission on the folder, no file can be created or renamed there.
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            p.start(QStringLiteral(WRITEINI_TOOL), {path, "MUTFAK1", "B"});
        }
        QVERIFY(p.waitForFinished(10000));
        const QByteArray out = p.readAllStandardOutput();
        // The tool exits with 1 when the save is refused.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(out.contains("Ayar dosyası yazılamadı"), out.constData());
        // The old entry is still in the output with its CRLF, so the file was not replaced.
        QVERIFY2(out.contains("MUTFAK1=A\r\n"), out.constData());
        // Write permission is restored so that QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// No GUI application is needed, since nothing here opens a window.
QTEST_GUILESS_MAIN(tst_ayarmodul)
#include "tst_ayarmodul.moc"
