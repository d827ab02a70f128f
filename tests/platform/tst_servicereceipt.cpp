#include "platform/servicereceipt.h"
#include "support/escposreader.h"

#include <QTest>
#include <algorithm>
#include <functional>

using escposreader::Item;
using escposreader::Read;

namespace {

escpos::ServiceReceiptInput input(int dots, escpos::Encoding encoding)
{
    escpos::ServiceReceiptInput in;
    in.dots = dots;
    in.encoding = encoding;
    in.time = QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7));
    in.host = QStringLiteral("kasa-1");
    in.queue = QStringLiteral("Mutfak");
    in.identity = {QStringLiteral("EPSON"), QStringLiteral("TM-T20III"), QStringLiteral("X7A1234567")};
    in.code = QStringLiteral("VK-0123.i/");
    return in;
}

bool hasLine(const escposreader::Reading& r, const QByteArray& line)
{
    return r.lines().contains(line);
}

// The runs of equal rows in an image, as (black, rows) pairs; nothing when a row is neither all
// black nor all white.
std::optional<QList<std::pair<bool, int>>> runs(const Item& image)
{
    const int width = image.dots / 8;
    QList<std::pair<bool, int>> found;
    for (int row = 0; row < image.rows; ++row) {
        const QByteArray r = image.data.mid(row * width, width);
        const bool black = r == QByteArray(width, char(0xff));
        if (!black && r != QByteArray(width, char(0)))
            return std::nullopt;
        if (!found.isEmpty() && found.last().first == black)
            ++found.last().second;
        else
            found.append({black, 1});
    }
    return found;
}

} // namespace

// The service receipt read back as a printer would read it, at each head width and code page.
class tst_servicereceipt : public QObject
{
    Q_OBJECT
private slots:
    void readsBackWhole_data()
    {
        QTest::addColumn<int>("dots");
        QTest::addColumn<int>("encoding");
        for (const int dots : escpos::KnownDots)
            for (const auto e : {escpos::Encoding::Cp857, escpos::Encoding::Cp1254, escpos::Encoding::Utf8})
                QTest::addRow("%d dots %s", dots, qPrintable(escpos::CodePageName(e))) << dots << int(e);
    }
    void readsBackWhole()
    {
        QFETCH(int, dots);
        QFETCH(int, encoding);
        const auto e = escpos::Encoding(encoding);
        const bool utf8 = e == escpos::Encoding::Utf8;
        const auto text = [e](const QString& t) { return escpos::Encode(t, e); };
        const escposreader::Reading r = Read(escpos::ServiceReceipt(input(dots, e)), {dots, utf8});
        QVERIFY2(r.ok(), qPrintable(r.error));

        QCOMPARE(r.codePages, e == escpos::Encoding::Cp857    ? QList<int>{13}
                              : e == escpos::Encoding::Cp1254 ? QList<int>{48}
                                                              : QList<int>{});
        QVERIFY(hasLine(r, text("Tarih: 14.03.2025 09:05:07")));
        QVERIFY(hasLine(r, text("Bilgisayar: kasa-1")));
        QVERIFY(hasLine(r, text("Kuyruk: Mutfak")));
        QVERIFY(hasLine(r, text("Marka: EPSON")));
        QVERIFY(hasLine(r, text("Model: TM-T20III")));
        QVERIFY(hasLine(r, text("Seri no: X7A1234567")));

        // The head: a black band the whole width, then black bars the whole width, each thinner
        // than the one before, down to a single dot row, with white between them.
        const QList<Item> images = r.of(Item::Raster);
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0].dots, dots);
        QCOMPARE(images[0].data, QByteArray(dots / 8 * images[0].rows, char(0xff)));
        QCOMPARE(images[1].dots, dots);
        const auto bars = runs(images[1]);
        QVERIFY(bars);
        int blackBars = 0;
        for (int i = 0; i < bars->size(); ++i) {
            const auto [black, rows] = bars->at(i);
            QCOMPARE(black, i % 2 == 0);
            if (black && i >= 2)
                QVERIFY(rows < bars->at(i - 2).second);
            blackBars += black;
        }
        QVERIFY(blackBars >= 4);
        QCOMPARE(bars->last(), std::make_pair(true, 1));

        // Each font on a line of its own, and a ruler that fills a line exactly in A and in B.
        const QList<Item> lines = r.of(Item::Line);
        const auto styled = [&lines](const std::function<bool(const Item&)>& is) {
            return std::any_of(lines.begin(), lines.end(), is);
        };
        QVERIFY(styled([&](const Item& l) { return l.bold && l.data == text("Kalın yazı"); }));
        QVERIFY(styled([&](const Item& l) { return l.heightTimes == 2 && l.widthTimes == 1; }));
        QVERIFY(styled([&](const Item& l) { return l.widthTimes == 2 && l.heightTimes == 1; }));
        QVERIFY(styled([&](const Item& l) { return l.fontB && l.data.startsWith(text("Küçük yazı")); }));
        const auto ruler = [](int columns) {
            QByteArray r;
            for (int i = 1; i <= columns; ++i)
                r += char('0' + i % 10);
            return r;
        };
        const QByteArray rulerA = ruler(escpos::Columns(dots, escpos::Font::A));
        const QByteArray rulerB = ruler(escpos::Columns(dots, escpos::Font::B));
        QCOMPARE(rulerA.size(), dots / 12);
        QVERIFY(styled([&](const Item& l) { return !l.fontB && l.data == rulerA; }));
        QVERIFY(styled([&](const Item& l) { return l.fontB && l.data == rulerB; }));

        // The code page: every character from 0x80 up as the page has it, and the Turkish letters.
        QByteArray table;
        for (const Item& l : lines)
            if (l.data.size() > 2 && l.data[1] == 'x' && l.data[2] == ' ')
                table += l.data.mid(3);
        for (int c = utf8 ? 0xa0 : 0x80; c <= 0xff; ++c)
            QVERIFY2(table.contains(utf8 ? QString(QChar(c)).toUtf8() : QByteArray(1, char(c))),
                     qPrintable(QString::number(c, 16)));
        const QByteArrayList all = r.lines();
        QVERIFY(hasLine(r, text("İ ı Ş ş Ğ ğ Ü ü Ö ö Ç ç")));
        QVERIFY(!text("İ ı Ş ş Ğ ğ Ü ü Ö ö Ç ç").contains('?'));
        // The pangram's lines, up to the next part's rule, hold all twelve letters.
        QByteArray pangram;
        for (qsizetype i = all.indexOf(text("Türkçe harfler:")) + 2; i > 1 && i < all.size(); ++i) {
            if (all[i].startsWith("---"))
                break;
            pangram += all[i] + ' ';
        }
        QVERIFY(pangram.startsWith(text("Pijamalı hasta yağız şoföre")));
        for (const QChar letter : QStringLiteral("İıŞşĞğÜüÖöÇç"))
            QVERIFY2(pangram.contains(text(QString(letter))), qPrintable(QString(letter)));

        // The codes: the scanner's test code as CODE128 and QR, and a valid EAN-13.
        const QList<Item> barcodes = r.of(Item::Barcode);
        QCOMPARE(barcodes.size(), 2);
        QCOMPARE(barcodes[0].type, 73);
        QCOMPARE(barcodes[0].data, QByteArray("{BVK-0123.i/"));
        QCOMPARE(barcodes[1].type, 67);
        QCOMPARE(barcodes[1].data, QByteArray("8691234567890"));
        QCOMPARE(r.of(Item::Qr).size(), 1);
        QCOMPARE(r.of(Item::Qr)[0].data, QByteArray("VK-0123.i/"));

        // The cutter: a partial cut, lines after it, then the full cut ends the receipt.
        QList<Item::Kind> tail;
        for (const Item& i : r.items)
            if (i.kind == Item::PartialCut || i.kind == Item::FullCut || !tail.isEmpty())
                tail << i.kind;
        QVERIFY(tail.size() >= 3);
        QCOMPARE(tail.first(), Item::PartialCut);
        QCOMPARE(tail.last(), Item::FullCut);
        QCOMPARE(tail.count(Item::PartialCut) + tail.count(Item::FullCut), 2);
        QVERIFY(r.of(Item::Pulse).isEmpty());
    }

    // Host, queue and what the printer says come from outside: no byte of theirs becomes a
    // command, and a long value is wrapped, never cut off nor past the paper's edge.
    void outsideTextPrintsAsText()
    {
        escpos::ServiceReceiptInput in = input(384, escpos::Encoding::Cp857);
        in.host =
            QStringLiteral("kasa") + QChar(0x1b) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xfa);
        in.queue = QStringLiteral("Q") + QChar(0x1d) + QStringLiteral("V") + QChar(1) + QChar(0x85);
        in.identity.make = QStringLiteral("EP") + QChar(0x10) + QChar(4) + QChar(1) + QStringLiteral("SON\n");
        in.identity.model = QStringLiteral("TM") + QChar(0x2028) + QStringLiteral("T20");
        in.identity.serial = QString(100, QLatin1Char('7'));
        const escposreader::Reading r = Read(escpos::ServiceReceipt(in), {384});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(hasLine(r, QByteArray("Bilgisayar: kasa?p??\xa3")));
        QVERIFY(hasLine(r, QByteArray("Kuyruk: Q?V??")));
        QVERIFY(hasLine(r, QByteArray("Marka: EP???SON?")));
        QVERIFY(hasLine(r, QByteArray("Model: TM?T20")));
        QVERIFY(r.of(Item::Pulse).isEmpty());
        QCOMPARE(r.of(Item::PartialCut).size(), 1);
        QCOMPARE(r.of(Item::FullCut).size(), 1);
        const QByteArrayList lines = r.lines();
        const qsizetype at = lines.indexOf("Seri no:");
        QVERIFY(at >= 0);
        QCOMPARE(lines.mid(at + 1, 4).join(), QByteArray(100, '7'));

        // What the printer did not say is left out.
        in.identity = {{}, QString(), QStringLiteral(" ")};
        const escposreader::Reading unsaid = Read(escpos::ServiceReceipt(in), {384});
        QVERIFY2(unsaid.ok(), qPrintable(unsaid.error));
        for (const QByteArray& line : unsaid.lines())
            for (const char* label : {"Marka", "Model", "Seri no"})
                QVERIFY2(!line.startsWith(label), line.constData());
    }

    void headWidthOption()
    {
        QCOMPARE(escpos::DotsNamed("384"), 384);
        QCOMPARE(escpos::DotsNamed(" 512 "), 512);
        QCOMPARE(escpos::DotsNamed("576"), 576);
        for (const char* unknown : {"", "600", "80mm", "576 dots", "-384"})
            QCOMPARE(escpos::DotsNamed(unknown), std::nullopt);
        // An unknown width prints as the default rather than as a paper nobody has.
        QCOMPARE(escpos::ServiceReceipt(input(600, escpos::Encoding::Cp857)),
                 escpos::ServiceReceipt(input(576, escpos::Encoding::Cp857)));
    }

    void partsRefuseWhatTheyCannotSay()
    {
        QCOMPARE(escpos::Ean13CheckDigit("400638133393"), 1);
        QCOMPARE(escpos::Ean13CheckDigit("869123456789"), 0);
        QCOMPARE(escpos::Ean13("86912345678"), std::nullopt);
        QCOMPARE(escpos::Ean13("86912345678a"), std::nullopt);
        QCOMPARE(escpos::Raster({}), std::nullopt);
        QCOMPARE(escpos::Raster({QByteArray(2, 0), QByteArray(3, 0)}), std::nullopt);
        QCOMPARE(escpos::Raster({QByteArray(2, 0), QByteArray(2, char(0xff))}).value_or(QByteArray()),
                 QByteArray("\x1dv0\x00\x02\x00\x02\x00\x00\x00\xff\xff", 12));
        QCOMPARE(escpos::QrCode({}), std::nullopt);
        QCOMPARE(escpos::QrCode(QByteArray(2332, 'x')), std::nullopt);
        // The store command counts cn, fn and m with the data: 300 + 3 = 0x12f.
        QVERIFY(
            escpos::QrCode(QByteArray(300, 'x'))->contains(QByteArray("\x1d(k\x2f\x01\x31\x50\x30xxx", 11)));
    }

    // The reader fails on the faults it is there to find: each case breaks a good receipt once.
    void readerCatchesFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("says");
        const QStringList names = faultNames();
        for (int i = 0; i < names.size(); i += 2)
            QTest::newRow(qPrintable(names[i])) << i / 2 << names[i + 1];
    }
    void readerCatchesFaults()
    {
        QFETCH(int, fault);
        QFETCH(QString, says);
        const QByteArray good = escpos::ServiceReceipt(input(384, escpos::Encoding::Cp857));
        QVERIFY(Read(good, {384}).ok());
        QByteArray bad = good;
        const qsizetype at = breakReceipt(bad, fault);
        QVERIFY(at >= 0);
        const escposreader::Reading r = Read(bad, {384});
        QVERIFY2(!r.ok(), "the broken receipt reads as a good one");
        QVERIFY2(r.error.contains(says), qPrintable(r.error));
        QVERIFY2(r.errorAt >= at, qPrintable(r.error)); // not before the fault
    }

private:
    // Name, then the words of the reader's error; in the order breakReceipt knows them.
    static QStringList faultNames()
    {
        return {"raster declares a row more than it sends",
                "wider than the paper",
                "raster declares a row less than it sends",
                "wider than the paper",
                "job ends inside a raster",
                "GS v 0 is cut short",
                "QR length one more than its data and three",
                "unknown control byte 0x03",
                "QR length one less than its data and three",
                "GS ( k print in the middle of a line",
                "cut without a feed",
                "a cut 0 lines after the last print",
                "cut after two feeds",
                "a cut 2 lines after the last print",
                "unknown ESC command",
                "unknown command ESC 0x69",
                "status request in the job",
                "unknown control byte 0x10",
                "line wider than the paper",
                "wider than the paper's 384 dots",
                "EAN-13 check digit wrong",
                "is no EAN-13",
                "barcode wider than the paper",
                "a barcode 870 dots wide",
                "text dropped by ESC @",
                "ESC @ in the middle of a line",
                "never cut",
                "never cut off"};
    }

    // Breaks the receipt in the given way; the offset of the broken command.
    static qsizetype breakReceipt(QByteArray& b, int fault)
    {
        const qsizetype raster = b.indexOf("\x1dv0");
        const qsizetype store = b.indexOf(QByteArray("\x1d(k\x0d\x00\x31\x50", 7)); // 10 bytes + 3
        const qsizetype partial = b.indexOf("\n\n\n\n\x1dV\x01");
        const qsizetype ean = b.indexOf("\x1dk\x43\x0d");
        const qsizetype code128 = b.indexOf("\x1dw\x02");
        switch (fault) {
        case 0:
            b[raster + 6] = char(b[raster + 6] + 1); // yL
            return raster;
        case 1:
            b[raster + 6] = char(b[raster + 6] - 1);
            return raster;
        case 2:
            b.truncate(raster + 100);
            return raster;
        case 3:
            b[store + 3] = char(b[store + 3] + 1);
            return store;
        case 4:
            b[store + 3] = char(b[store + 3] - 1);
            return store;
        case 5:
            b.remove(partial, 4);
            return partial;
        case 6:
            b.remove(partial, 2);
            return partial;
        case 7:
            b.insert(partial, "\x1bi"); // the old partial cut, which this reader does not know
            return partial;
        case 8:
            b.insert(partial, QByteArray("\x10\x04\x01", 3)); // DLE EOT 1
            return partial;
        case 9:
            b.insert(partial, QByteArray(33, 'x') + '\n');
            return partial;
        case 10:
            b[ean + 4 + 12] = '1';
            return ean;
        case 11:
            b[code128 + 2] = 6;
            return code128;
        case 12:
            b.prepend("fis");
            return 0;
        case 13:
            b.chop(3); // GS V 0
            return b.size();
        }
        return -1;
    }
};

QTEST_MAIN(tst_servicereceipt)
#include "tst_servicereceipt.moc"
