#include "platform/servicereceipt.h"

#include "base/plaintext.h"
#include <QList>
#include <algorithm>
#include <utility>

namespace escpos {

namespace {

constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;

QByteArray command(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (const int b : bytes)
        out += char(b);
    return out;
}

// Lines fed after the last printed line before a cut: it has to pass the cutter, which sits
// a few lines above the head.
constexpr int FeedBeforeCut = 4;

// The receipt being written, with the paper's width and the code page its text goes out in.
struct Sheet
{
    int dots = DefaultDots;
    Encoding encoding = Encoding::Cp857;
    QByteArray out;

    int columns(Font font = Font::A, int widthTimes = 1) const { return Columns(dots, font, widthTimes); }

    // Each line of the text as wrapped for the font; the caller has selected the font.
    void text(const QString& t, Font font = Font::A, int widthTimes = 1)
    {
        for (const QString& line : Wrap(t, columns(font, widthTimes)))
            out += Encode(line, encoding) + '\n';
    }

    // A line in a style of its own: the style before it, back to normal after its line end.
    void styled(const QString& t, const QByteArray& on, const QByteArray& off, Font font, int widthTimes = 1)
    {
        out += on;
        text(t, font, widthTimes);
        out += off;
    }

    // A part of the receipt: a rule across the paper, then its name in bold.
    void section(const QString& name)
    {
        out += '\n';
        out += QByteArray(columns(), '-') + '\n';
        styled(name, command({ESC, 'E', 1}), command({ESC, 'E', 0}), Font::A);
    }

    // "Label: value", the value from outside and so plain text.
    void field(const QString& label, const QString& value)
    {
        const QString v = plaintext::Plain(value).trimmed();
        text(label + QStringLiteral(": ") + (v.isEmpty() ? QStringLiteral("-") : v));
    }

    void feed(int lines) { out += QByteArray(lines, '\n'); }
};

// "1234567890" repeated across the whole line: its last digit has to end the line.
QString ruler(int columns)
{
    QString r;
    for (int i = 1; i <= columns; ++i)
        r += QChar(u'0' + i % 10);
    return r;
}

void header(Sheet& s, const ServiceReceiptInput& in)
{
    s.out += command({ESC, '@'});
    s.out += SelectCodePage(s.encoding);
    // Centred at twice the height and the width; ESC a takes effect only at a line's start.
    s.out += command({ESC, 'a', 1});
    s.styled(QStringLiteral("SERVİS FİŞİ"), command({GS, '!', 0x11}), command({GS, '!', 0}), Font::A, 2);
    s.out += command({ESC, 'a', 0});
    s.text(QStringLiteral("Tarih: ") + in.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    s.field(QStringLiteral("Bilgisayar"), in.host);
    s.field(QStringLiteral("Kuyruk"), in.queue);
    // What the printer did not say is left out.
    for (const auto& [label, value] : {std::pair{QStringLiteral("Marka"), in.identity.make},
                                       std::pair{QStringLiteral("Model"), in.identity.model},
                                       std::pair{QStringLiteral("Seri no"), in.identity.serial}})
        if (!plaintext::Plain(value).trimmed().isEmpty())
            s.field(label, value);
}

void head(Sheet& s)
{
    s.section(QStringLiteral("1. BASKI KAFASI"));
    s.text(QStringLiteral("Siyah alanlarda dikey beyaz bir çizgi, baskı kafasında ölü bir noktadır."));
    s.out += HeadBand(s.dots);
    s.feed(1);
    s.out += HeadBars(s.dots);
    s.text(QStringLiteral("Çubuklar kağıdı kenardan kenara doldurmalı: %1 nokta "
                          "(vorkasta-dots-default).")
               .arg(s.dots));
}

void fonts(Sheet& s)
{
    s.section(QStringLiteral("2. YAZI TİPLERİ"));
    s.text(QStringLiteral("Normal yazı"));
    s.styled(QStringLiteral("Kalın yazı"), command({ESC, 'E', 1}), command({ESC, 'E', 0}), Font::A);
    s.styled(QStringLiteral("Çift yükseklik"), command({GS, '!', 0x01}), command({GS, '!', 0}), Font::A);
    s.styled(QStringLiteral("Çift genişlik"), command({GS, '!', 0x10}), command({GS, '!', 0}), Font::A, 2);
    s.styled(QStringLiteral("Küçük yazı (B yazı tipi)"), command({ESC, 'M', 1}), command({ESC, 'M', 0}),
             Font::B);
    // A printer set to another width breaks these lines or leaves a margin after them.
    s.text(QStringLiteral("Sayılar tam bir satırı doldurmalı: A yazı tipinde %1, B yazı tipinde %2 sütun.")
               .arg(s.columns(Font::A))
               .arg(s.columns(Font::B)));
    s.text(ruler(s.columns(Font::A)));
    s.styled(ruler(s.columns(Font::B)), command({ESC, 'M', 1}), command({ESC, 'M', 0}), Font::B);
}

void codePage(Sheet& s)
{
    const bool utf8 = s.encoding == Encoding::Utf8;
    s.section(QStringLiteral("3. KOD SAYFASI: ") + CodePageName(s.encoding));
    // In UTF-8, 0x80 to 0x9F are control characters: the table shows U+00A0 to U+00FF.
    if (utf8)
        s.text(QStringLiteral("U+00A0 - U+00FF:"));
    const bool spaced = s.columns() >= 3 + 31; // "8x " and sixteen characters with blanks between
    const QString gap = spaced ? QStringLiteral(" ") : QString();
    QStringList digits;
    for (int i = 0; i < 16; ++i)
        digits << QString::number(i, 16).toUpper();
    s.text(QStringLiteral("   ") + digits.join(gap));
    for (int row = utf8 ? 0xA : 0x8; row <= 0xF; ++row) {
        QByteArray line = Encode(digits[row] + QStringLiteral("x "), s.encoding);
        for (int i = 0; i < 16; ++i) {
            if (i > 0)
                line += gap.toLatin1();
            const int c = row * 16 + i;
            // The byte itself: whatever the printer's page has there is what it prints.
            line += utf8 ? QString(QChar(c)).toUtf8() : QByteArray(1, char(c));
        }
        s.out += line + '\n';
    }
    s.text(QStringLiteral("Türkçe harfler:"));
    s.text(QStringLiteral("İ ı Ş ş Ğ ğ Ü ü Ö ö Ç ç"));
    s.text(QStringLiteral("Pijamalı hasta yağız şoföre çabucak güvendi."));
    s.text(QStringLiteral("PİJAMALI HASTA YAĞIZ ŞOFÖRE ÇABUCAK GÜVENDİ."));
}

void codes(Sheet& s, const QString& code)
{
    s.section(QStringLiteral("4. KODLAR"));
    s.text(QStringLiteral("CODE128: ") + plaintext::Plain(code));
    if (const auto c = Code128(code))
        s.out += *c;
    else
        s.text(QStringLiteral("(bu kod CODE128 ile basılamaz)"));
    s.feed(1);
    s.text(QStringLiteral("QR: ") + plaintext::Plain(code));
    if (const auto q = QrCode(plaintext::Plain(code).toUtf8()))
        s.out += *q;
    else
        s.text(QStringLiteral("(bu kod QR ile basılamaz)"));
    s.feed(1);
    const QString number = Ean13TestNumber();
    s.text(QStringLiteral("EAN-13: ") + number + QString::number(Ean13CheckDigit(number)));
    s.out += Ean13(number).value_or(QByteArray());
}

void cutter(Sheet& s)
{
    s.section(QStringLiteral("5. KESİCİ"));
    s.text(QStringLiteral("Bu satırın altından yarım kesilmeli: kağıt bir yerinden bağlı kalır."));
    s.text(QStringLiteral("--- YARIM KESİM ---"));
    s.feed(FeedBeforeCut);
    s.out += command({GS, 'V', 1});
    s.text(QStringLiteral("Yarım kesimden sonra baskı sürmeli."));
    s.text(QStringLiteral("Bu satırın altından tam kesilmeli: kağıt ayrılır."));
    s.text(QStringLiteral("--- TAM KESİM ---"));
    s.feed(FeedBeforeCut);
    s.out += command({GS, 'V', 0});
}

} // namespace

std::optional<int> DotsNamed(const QString& option)
{
    bool ok = false;
    const int dots = option.trimmed().toInt(&ok);
    if (ok)
        for (const int known : KnownDots)
            if (dots == known)
                return dots;
    return std::nullopt;
}

QString CodePageName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Cp1254:
        return QStringLiteral("WPC1254");
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Cp857:
    case Encoding::Text:
        break;
    }
    return QStringLiteral("PC857");
}

int Columns(int dots, Font font, int widthTimes)
{
    return dots / ((font == Font::A ? 12 : 9) * std::max(widthTimes, 1));
}

QStringList Wrap(const QString& text, int columns)
{
    columns = std::max(columns, 1);
    QStringList lines;
    QString line;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() <= columns) {
            line += QLatin1Char(' ') + word;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        // A word longer than a line is broken where the line ends.
        while (word.size() > columns) {
            lines << word.left(columns);
            word.remove(0, columns);
        }
        line = word;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

std::optional<QByteArray> Raster(const QList<QByteArray>& rows)
{
    if (rows.isEmpty() || rows.size() > 0xffff)
        return std::nullopt;
    const qsizetype width = rows.first().size();
    if (width == 0 || width > 0xffff)
        return std::nullopt;
    QByteArray out = command({GS, 'v', '0', 0, int(width & 0xff), int(width >> 8), int(rows.size() & 0xff),
                              int(rows.size() >> 8)});
    for (const QByteArray& row : rows) {
        if (row.size() != width)
            return std::nullopt;
        out += row;
    }
    return out;
}

QByteArray HeadBand(int dots)
{
    return Raster(QList<QByteArray>(48, QByteArray(dots / 8, char(0xff)))).value_or(QByteArray());
}

QByteArray HeadBars(int dots)
{
    const QByteArray black(dots / 8, char(0xff));
    const QByteArray white(dots / 8, char(0));
    QList<QByteArray> rows;
    for (const int height : {24, 16, 8, 4, 2, 1}) {
        if (!rows.isEmpty())
            rows += QList<QByteArray>(8, white);
        rows += QList<QByteArray>(height, black);
    }
    return Raster(rows).value_or(QByteArray());
}

std::optional<QByteArray> QrCode(const QByteArray& data, int moduleDots)
{
    // The most bytes a QR code holds at error level M.
    if (data.isEmpty() || data.size() > 2331 || moduleDots < 1 || moduleDots > 16)
        return std::nullopt;
    const qsizetype stored = data.size() + 3; // cn, fn and m come before the data
    QByteArray out = command({ESC, 'a', 1});
    out += command({GS, '(', 'k', 4, 0, 49, 65, 50, 0});      // model 2
    out += command({GS, '(', 'k', 3, 0, 49, 67, moduleDots}); // dots a module
    out += command({GS, '(', 'k', 3, 0, 49, 69, 49});         // error level M: 15 % may be lost
    out += command({GS, '(', 'k', int(stored & 0xff), int(stored >> 8), 49, 80, 48});
    out += data;
    out += command({GS, '(', 'k', 3, 0, 49, 81, 48}); // print what was stored
    out += command({ESC, 'a', 0});
    return out;
}

int Ean13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < twelveDigits.size() && i < 12; ++i)
        sum += twelveDigits[i].digitValue() * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

QString Ean13TestNumber()
{
    return QStringLiteral("869123456789"); // 869: Turkey's GS1 prefix
}

std::optional<QByteArray> Ean13(const QString& twelveDigits)
{
    if (twelveDigits.size() != 12)
        return std::nullopt;
    for (const QChar c : twelveDigits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    QByteArray out = command({
        ESC, 'a', 1,  // centred
        GS,  'h', 80, // 80 dots high
        GS,  'w', 3,  // three dots a module: 285 dots, the standard size, fits a 58 mm roll
        GS,  'H', 2,  // the digits below
        GS,  'f', 0,  // in font A
        GS,  'k', 67, 13,
    });
    out += twelveDigits.toLatin1() + char('0' + Ean13CheckDigit(twelveDigits));
    out += command({ESC, 'a', 0});
    return out;
}

QByteArray ServiceReceipt(const ServiceReceiptInput& in)
{
    Sheet s;
    s.dots = DotsNamed(QString::number(in.dots)).value_or(DefaultDots);
    s.encoding = in.encoding == Encoding::Text ? Encoding::Cp857 : in.encoding;
    header(s, in);
    head(s);
    fonts(s);
    codePage(s);
    codes(s, in.code);
    cutter(s);
    return s.out;
}

} // namespace escpos
