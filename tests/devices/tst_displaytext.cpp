/*
 * Data-driven tests for the customer display helpers: DisplayLine fitting text to a pattern and
 * width, RewriteAmount normalising a typed amount, the bytes AmountCommand builds, and
 * StoredPortNumber reading a saved port. Each _data slot lists rows, and the slot of the same name
 * fetches one row and compares. amountRewrite sets the process-wide default QLocale to two locales
 * in turn, because every row must give the same answer under both. It puts the C locale back at
 * the end.
 */
#include "devices/displaysession.h"

#include <QLocale>
#include <QTest>

class tst_displaytext : public QObject
{
    Q_OBJECT
private slots:
    void displayLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("expected");
        const QString two = DisplayPattern::TwoLine;
        // As the rows expect, the result is exactly k characters: the head of the text is kept
        // when it is longer, and it is padded when shorter.
        QTest::newRow("line 1 as it starts") << "ULKER KEK 3,65 TL." << two << 20 << "ULKER KEK 3,65 TL.  ";
        QTest::newRow("exactly 20") << "12345678901234567890" << two << 20 << "12345678901234567890";
        QTest::newRow("longer than 20 keeps its head")
            << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << two << 20 << "ABCDEFGHIJKLMNOPQRST";
        QTest::newRow("empty is 20 blanks") << "" << two << 20 << QString(20, ' ');
        // Each of these Turkish letters is a single QChar in UTF-16, so three characters plus 17
        // blanks make 20.
        QTest::newRow("Turkish letters count once") << "ŞİĞ" << two << 20 << "ŞİĞ" + QString(17, ' ');
        QTest::newRow("8-digit 1") << "123.95" << DisplayPattern::EightDigits1 << 9 << "123.95   ";
        QTest::newRow("8-digit 1, long") << "12345678901" << DisplayPattern::EightDigits1 << 9 << "123456789";
        QTest::newRow("8-digit 1, empty") << "" << DisplayPattern::EightDigits1 << 9 << QString(9, ' ');
        // EightDigits2 pads with minus signs where the other patterns pad with blanks, so a lone
        // "-" fills all nine places.
        QTest::newRow("8-digit 2 fills with minus")
            << "-" << DisplayPattern::EightDigits2 << 9 << "---------";
        QTest::newRow("8-digit 2") << "-123.95" << DisplayPattern::EightDigits2 << 9 << "-123.95--";
        QTest::newRow("8-digit 2, long")
            << "-12345678901" << DisplayPattern::EightDigits2 << 9 << "-12345678";
        QTest::newRow("8-digit 3, long") << "12345678901" << DisplayPattern::EightDigits3 << 8 << "12345678";
        QTest::newRow("8-digit 3, empty") << "" << DisplayPattern::EightDigits3 << 8 << QString(8, ' ');
        // With a four-character pattern and k of 10 the expected result is only four characters
        // long, so the pattern's length caps the output.
        QTest::newRow("k beyond the result") << "ab"
                                             << "&&--" << 10 << "ab--";
    }
    void displayLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, k);
        QFETCH(QString, expected);
        QCOMPARE(DisplayLine(text, pattern, k), expected);
    }

    // The same result under a decimal-comma and a decimal-point locale.
    void amountRewrite_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // "" for no amount
        QTest::newRow("as it starts") << "123.95"
                                      << "123.95";
        QTest::newRow("decimal comma") << "123,95"
                                       << "123.95";
        QTest::newRow("below one") << "0,5"
                                   << "0.50";
        QTest::newRow("negative") << "-12,5"
                                  << "-12.50";
        QTest::newRow("thousands, one decimal") << "1234,5"
                                                << "1234.50";
        QTest::newRow("point groups, comma decimal") << "1.234,50"
                                                     << "1234.50";
        QTest::newRow("comma groups, point decimal") << "1,234.50"
                                                     << "1234.50";
        // With three digits after it, a lone point is read as a thousands group, so "1.234"
        // becomes 1234.00 and not 1.23.
        QTest::newRow("three digits after: a group") << "1.234"
                                                     << "1234.00";
        QTest::newRow("millions") << "1.234.567,8"
                                  << "1234567.80";
        // A lone kind of separator groups digits only in well-formed groups of three; else the
        // last one is the decimal separator and the amount is rounded, half away from zero.
        QTest::newRow("three decimals below one") << "0.125"
                                                  << "0.13";
        QTest::newRow("comma groups alone") << "12,345"
                                            << "12345.00";
        QTest::newRow("point groups alone") << "12.345"
                                            << "12345.00";
        QTest::newRow("points group millions") << "1.234.567"
                                               << "1234567.00";
        QTest::newRow("point groups, one decimal") << "1.234,5"
                                                   << "1234.50";
        QTest::newRow("comma groups, three decimals") << "1,234.567"
                                                      << "1234.57";
        QTest::newRow("half a cent rounds up") << "0,005"
                                               << "0.01";
        // "00" is not a well-formed leading group, so the comma is the decimal separator: 0.005
        // rounds half away from zero to 0.01.
        QTest::newRow("leading zeros are no grouping") << "00,005"
                                                       << "0.01";
        QTest::newRow("negative half a cent") << "-0,005"
                                              << "-0.01";
        // -0.004 rounds to zero and the sign is dropped, giving "0.00" and not "-0.00".
        QTest::newRow("below half a cent") << "-0,004"
                                           << "0.00";
        QTest::newRow("four leading digits") << "1234,567"
                                             << "1234.57";
        QTest::newRow("carry into the whole") << "0,995"
                                              << "1.00";
        // 99999.995 rounds up and carries through every digit to 100000.00, across the removed
        // group separator.
        QTest::newRow("carry across a group") << "99.999,995"
                                              << "100000.00";
        QTest::newRow("separators not in threes") << "1,2,3"
                                                  << "";
        QTest::newRow("groups, then a short one") << "1.234.56"
                                                  << "";
        QTest::newRow("two decimal separators") << "1,234.5.6"
                                                << "";
        QTest::newRow("whole number") << "42"
                                      << "42.00";
        QTest::newRow("leading zeros and blanks") << " 007,5 "
                                                  << "7.50";
        QTest::newRow("no integer digits") << ",5"
                                           << "0.50";
        QTest::newRow("plus sign") << "+3"
                                   << "3.00";
        QTest::newRow("minus zero is zero") << "-0,00"
                                            << "0.00";
        // Twenty integer digits are kept exactly, which a double with about 16 significant digits
        // could not do, so the rewrite must not pass through a double.
        QTest::newRow("more digits than a double holds") << "12345678901234567890,12"
                                                         << "12345678901234567890.12";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("with currency") << "12,95 TL"
                                       << "";
        QTest::newRow("sign alone") << "-"
                                    << "";
        QTest::newRow("separator alone") << ","
                                         << "";
        QTest::newRow("sign inside") << "12-5"
                                     << "";
    }
    void amountRewrite()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // An empty expected string means no amount, that is std::nullopt.
        const std::optional<QString> want = expected.isEmpty() ? std::nullopt : std::optional(expected);
        for (const QLocale& l : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::English)}) {
            QLocale::setDefault(l);
            QCOMPARE(RewriteAmount(typed), want);
            // Rewriting the output again must return it unchanged, so a second press cannot alter
            // an amount already rewritten.
            if (want) // a second click changes nothing
                QCOMPARE(RewriteAmount(*want), want);
        }
        // Restores the C locale so that tests running later do not inherit the last locale set
        // here.
        QLocale::setDefault(QLocale::c());
    }

    void amountCommandBytes()
    {
        // Comparing as a space-separated hex dump makes a mismatch show byte by byte.
        QCOMPARE(AmountCommand("123.95").toLatin1().toHex(' '), QByteArray("1b 51 41 31 32 33 2e 39 35 0d"));
    }

    void storedPortNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("number"); // 0 for none
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("36") << "36" << 36;
        QTest::newRow("blanks around") << " 3 " << 3;
        // A fractional value is rounded, so 2.6 is read as port 3.
        QTest::newRow("rounded") << "2.6" << 3;
        // 32767 is the largest number accepted; 32768 already gives no port.
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("too large") << "32768" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "COM1" << 0;
    }
    void storedPortNumber()
    {
        QFETCH(QString, stored);
        QFETCH(int, number);
        // The table's 0 stands for "no number", which is mapped to std::nullopt before comparing.
        QCOMPARE(StoredPortNumber(stored), number ? std::optional(number) : std::nullopt);
    }
};

// As above, this builds the test runner without a GUI application, and the .moc include serves the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_displaytext)
#include "tst_displaytext.moc"
