/*
 * Tests the cp1254 table: decode matches Qt's windows-1254 converter for each of the 256 bytes,
 * Turkish letters and the euro sign go to fixed bytes and back, every byte survives decode then
 * encode, and encode gives no value for text the code page cannot hold.
 */
#include "base/cp1254.h"

#include <QStringDecoder>
#include <QTest>

class tst_cp1254 : public QObject
{
    Q_OBJECT
private slots:
    // Our table must agree with the system's converter byte for byte.
    void agreesWithSystemConverter()
    {
        QStringDecoder system("windows-1254");
        // Skipped rather than failed when Qt is built without this codec.
        if (!system.isValid())
            QSKIP("this Qt has no windows-1254 converter");
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, static_cast<char>(b));
            QCOMPARE(cp1254::decode(one), system.decode(one));
        }
    }

    void turkishLettersRoundTrip()
    {
        const QString text = QStringLiteral("İıŞşĞğÜüÖöÇç €");
        const auto bytes = cp1254::encode(text);
        QVERIFY(bytes);
        QCOMPARE(bytes->toHex(' '), QByteArray("dd fd de fe d0 f0 dc fc d6 f6 c7 e7 20 80"));
        QCOMPARE(cp1254::decode(*bytes), text);
    }

    void everyByteRoundTrips()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        // Comparing with an optional holding all makes a refused encode fail the test as well as
        // wrong bytes.
        QCOMPARE(cp1254::encode(cp1254::decode(all)), std::optional<QByteArray>(all));
    }

    void refusesWhatItCannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1 Ý, replaced by İ") << QStringLiteral("Ý");
        QTest::newRow("Latin-1 þ, replaced by ş") << QStringLiteral("þ");
        QTest::newRow("CJK") << QStringLiteral("日本");
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600");
    }
    void refusesWhatItCannotHold()
    {
        QFETCH(QString, text);
        QVERIFY(!cp1254::encode(text));
    }
};

QTEST_APPLESS_MAIN(tst_cp1254)
#include "tst_cp1254.moc"
