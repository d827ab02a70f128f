#include "platform/escpos.h"

#include <QTest>
#include <iconv.h>

// The PC857 table against the C library's own converter, byte by byte.
class tst_escpos : public QObject
{
    Q_OBJECT
private slots:
    void cp857AgreesWithIconv()
    {
        iconv_t cd = ::iconv_open("UTF-8", "CP857");
        if (cd == iconv_t(-1))
            QSKIP("iconv has no CP857 here");
        int decoded = 0;
        for (int byte = 0x80; byte <= 0xff; ++byte) {
            char in = char(byte);
            char out[8] = {};
            char* inp = &in;
            char* outp = out;
            size_t inLeft = 1, outLeft = sizeof out;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
                continue; // no character at this place
            const QString c = QString::fromUtf8(out, int(outp - out));
            QCOMPARE(c.size(), 1);
            QCOMPARE(escpos::ToCp857(c[0]), std::optional<char>(char(byte)));
            ++decoded;
        }
        ::iconv_close(cd);
        QVERIFY2(decoded >= 125, "iconv decoded too few bytes to compare");
        QCOMPARE(escpos::ToCp857(QChar(0x20AC)), std::nullopt); // €: not in the page
    }

    void encodingNames()
    {
        QCOMPARE(escpos::EncodingNamed("CP1254"), escpos::Encoding::Cp1254);
        QCOMPARE(escpos::EncodingNamed(" utf-8 "), escpos::Encoding::Utf8);
        QCOMPARE(escpos::EncodingNamed("text"), escpos::Encoding::Text);
        QCOMPARE(escpos::EncodingNamed("latin1"), std::nullopt);
        QCOMPARE(escpos::EncodingNamed(""), std::nullopt);
    }

    // The scanner's test code as a barcode, byte for byte as the ESC/POS manual spells it.
    void code128()
    {
        static const char testCode[] = "\x1b\x61\x01"         // ESC a 1
                                       "\x1d\x68\x50"         // GS h 80
                                       "\x1d\x77\x02"         // GS w 2
                                       "\x1d\x48\x02"         // GS H 2
                                       "\x1d\x66\x00"         // GS f 0
                                       "\x1d\x6b\x49\x0c"     // GS k 73, 12 bytes
                                       "\x7b\x42"             // {B
                                       "\x56\x4b\x2d\x30\x31" // VK-01
                                       "\x32\x33\x2e\x69\x2f" // 23.i/
                                       "\x1b\x61\x00";        // ESC a 0
        QCOMPARE(escpos::Code128("VK-0123.i/").value_or(QByteArray()),
                 QByteArray(testCode, sizeof testCode - 1));

        // "{" is escaped as "{{" and counted twice.
        QCOMPARE(escpos::Code128("a{").value_or(QByteArray()).mid(18),
                 QByteArray("\x05{Ba{{\x1b\x61\x00", 9));

        QCOMPARE(escpos::Code128(QString(253, 'x')).value_or(QByteArray()).size(), 18 + 1 + 255 + 3);
        QCOMPARE(escpos::Code128(QString(254, 'x')), std::nullopt); // 256 bytes: longer than n can say
        QCOMPARE(escpos::Code128(""), std::nullopt);
        QCOMPARE(escpos::Code128(QStringLiteral("VK-0123.ı/")), std::nullopt); // not in code set B
        QCOMPARE(escpos::Code128("a\tb"), std::nullopt);
    }

    // The headless check's receipt ends with the scanner's test code: as a barcode on a receipt
    // printer, at the start of a line, before the feeds and the cut; as a line of text elsewhere.
    void receiptEndsWithTheBarcode()
    {
        QCOMPARE(escpos::Receipt("Fi\u015f\r\n", escpos::Encoding::Cp857, "VK-1"),
                 QByteArrayLiteral(
                     "\x1b@\x1bt\x0d"
                     "Fi\x9f\r\n"
                     "\x1b\x61\x01\x1d\x68\x50\x1d\x77\x02\x1d\x48\x02\x1d\x66\x00\x1d\x6b\x49\x06{BVK-1"
                     "\x1b\x61\x00"
                     "\n\n\n\n\x1dV\x01"));
        // A text without its last line end gets one, so the barcode starts a line.
        QVERIFY(escpos::Receipt("a", escpos::Encoding::Cp857, "VK-1")
                    .startsWith("\x1b@\x1bt\x0d"
                                "a\n\x1b\x61\x01"));
        QCOMPARE(escpos::Receipt("Fi\u015f\r\n", escpos::Encoding::Text, "VK-1"),
                 QByteArray("Fi\xc5\x9f\r\nVK-1\r\n"));
        // Without a barcode, as before.
        QCOMPARE(escpos::Receipt("a\r\n", escpos::Encoding::Cp857),
                 QByteArrayLiteral("\x1b@\x1bt\x0d"
                                   "a\r\n\n\n\n\n\x1dV\x01"));
    }

    // Whatever the text holds, the printer gets letters and line ends between the receipt's own
    // commands: a drawer kick (ESC p), a cut (GS V), a status request (DLE EOT) in it print as '?'.
    void textNeverCarriesCommands_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("dotlessI");
        QTest::addColumn<QByteArray>("tail");
        const QByteArray cut("\n\n\n\n\x1dV\x01");
        QTest::newRow("PC857") << int(escpos::Encoding::Cp857) << QByteArray("\x1b@\x1bt\x0d")
                               << QByteArray("\x8D") << cut;
        QTest::newRow("Windows-1254")
            << int(escpos::Encoding::Cp1254) << QByteArray("\x1b@\x1bt\x30") << QByteArray("\xFD") << cut;
        QTest::newRow("UTF-8") << int(escpos::Encoding::Utf8) << QByteArray("\x1b@") << QByteArray("\xC4\xB1")
                               << cut;
        // A raw queue passes a text/plain job unchanged as well.
        QTest::newRow("plain text") << int(escpos::Encoding::Text) << QByteArray() << QByteArray("\xC4\xB1")
                                    << QByteArray();
    }
    void textNeverCarriesCommands()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, dotlessI);
        QFETCH(QByteArray, tail);
        const QString text = QStringLiteral("K\u0131t \x1bp0\x19\x32 \x1dV\x31 \x10\x04\u0085\x7f\tson\r\n");
        QCOMPARE(escpos::Receipt(text, escpos::Encoding(encoding)),
                 head + "K" + dotlessI + "t ?p0?2 ?V1 ?????son\r\n" + tail);
    }
};

QTEST_MAIN(tst_escpos)
#include "tst_escpos.moc"
