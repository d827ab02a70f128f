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
};

QTEST_MAIN(tst_escpos)
#include "tst_escpos.moc"
