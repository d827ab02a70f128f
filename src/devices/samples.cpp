/*
 * Builds the fixed texts the device tests start from: a sample receipt joined from a static table
 * of lines, two display lines, and those two lines passed through DisplayLine for a two-line
 * display 20 columns wide.
 */
#include "devices/samples.h"

#include "devices/displaysession.h"

namespace samples {

QString Receipt()
{
    // The table is built once, on the first call; each empty QString entry still gets its CR LF,
    // so it becomes a blank line of the receipt.
    static const QString lines[] = {
        QStringLiteral("                        MARKET ADI"),
        QString(),
        QStringLiteral(" Tarih     :  01.01.2016 Saat : 12:50:10"),
        QStringLiteral(" Fis No   :  000000001"),
        QStringLiteral(" Müşteri :  Peşin Müşteri"),
        QString(),
        QStringLiteral(" ÜRÜN ADI           ADET   FiYAT     TOPLAM"),
        QStringLiteral(" ") + QString(54, QLatin1Char('-')),
        QStringLiteral(" Fanta 1 LT             1         2.65              2.65"),
        QStringLiteral(" Ekmek                    4         1.00             4.00"),
        QStringLiteral(" Toz Şeker              3         3,90           11.70"),
        QString(),
        QString(),
        QStringLiteral("                    GENEL TOPLAM :  18.35 TL."),
        QString(),
        QStringLiteral("    *******  MALi DEGERi YOKTUR *******"),
    };
    QString text;
    // Every entry gets CR LF, the last one too, so the text ends in CR LF and 16 entries give 16
    // line ends.
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

QString DisplayLine1()
{
    return QStringLiteral("ULKER KEK 3,65 TL.");
}

QString DisplayLine2()
{
    return QStringLiteral("TOPLAM : 12,95 TL.");
}

QStringList DisplayLines()
{
    return {DisplayLine(DisplayLine1(), DisplayPattern::TwoLine, 20),
            DisplayLine(DisplayLine2(), DisplayPattern::TwoLine, 20)};
}

} // namespace samples
