#include "platform/escpos.h"

#include "base/cp1254.h"
#include "base/plaintext.h"

namespace escpos {

namespace {

// IBM code page 857 (DOS Turkish), 0x80 to 0xFF; 0 where the page has no character.
constexpr char16_t cp857High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x0131, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x0130, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x015E, 0x015F, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x011E, 0x011F, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x00BA, 0x00AA, 0x00CA, 0x00CB, 0x00C8, 0x0000, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x0000, // E0
    0x00D7, 0x00DA, 0x00DB, 0x00D9, 0x00EC, 0x00FF, 0x00AF, 0x00B4, // E8
    0x00AD, 0x00B1, 0x0000, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

} // namespace

std::optional<char> ToCp857(QChar c)
{
    if (c.unicode() < 0x80)
        return char(c.unicode());
    for (int i = 0; i < 128; ++i)
        if (cp857High[i] == c.unicode())
            return char(0x80 + i);
    return std::nullopt;
}

std::optional<Encoding> EncodingNamed(const QString& option)
{
    const QString o = option.trimmed().toLower();
    if (o == QLatin1String("cp857"))
        return Encoding::Cp857;
    if (o == QLatin1String("cp1254"))
        return Encoding::Cp1254;
    if (o == QLatin1String("utf-8") || o == QLatin1String("utf8"))
        return Encoding::Utf8;
    if (o == QLatin1String("text"))
        return Encoding::Text;
    return std::nullopt;
}

QByteArray Encode(const QString& given, Encoding encoding)
{
    // Whatever the text holds (a report quotes print servers and settings), the printer gets
    // letters and line ends: no byte of it can open a drawer, cut or change a setting.
    const QString text = plaintext::PlainLines(given);
    QByteArray out;
    if (encoding == Encoding::Cp857) {
        for (const QChar c : text)
            out += ToCp857(c).value_or('?');
    } else if (encoding == Encoding::Cp1254) {
        for (const QChar c : text) {
            const auto b = cp1254::encode(QStringView(&c, 1));
            out += b ? *b : QByteArray("?");
        }
    } else {
        out = text.toUtf8();
    }
    return out;
}

QByteArray SelectCodePage(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Cp857:
        return QByteArray("\x1bt\x0d", 3);
    case Encoding::Cp1254:
        return QByteArray("\x1bt\x30", 3);
    case Encoding::Utf8:
    case Encoding::Text:
        break;
    }
    return {};
}

QByteArray Receipt(const QString& text, Encoding encoding, const QString& barcode)
{
    // A raw queue passes even a text/plain job unchanged: it is made plain as any other.
    if (encoding == Encoding::Text)
        return Encode(barcode.isEmpty() ? text : text + barcode + QStringLiteral("\r\n"), Encoding::Utf8);
    QByteArray out("\x1b@"); // ESC @: initialise, whatever an earlier job left set
    out += SelectCodePage(encoding);
    out += Encode(text, encoding);
    if (const std::optional<QByteArray> code = barcode.isEmpty() ? std::nullopt : Code128(barcode)) {
        // At the start of a line, as the printer draws it only there.
        if (!out.endsWith('\n'))
            out += '\n';
        out += *code;
    }
    // Feed the last line past the cutter, then a partial cut (GS V 1).
    out += QByteArray("\n\n\n\n\x1dV\x01", 7);
    return out;
}

std::optional<QByteArray> Code128(const QString& text)
{
    QByteArray data("{B");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
        // "{" starts a code set change; the character itself is "{{".
        data += c == u'{' ? QByteArray("{{") : QByteArray(1, char(c.unicode()));
    }
    if (text.isEmpty() || data.size() > 255)
        return std::nullopt;
    const char head[] = {
        0x1b, 'a', 1,  // ESC a 1: centred
        0x1d, 'h', 80, // GS h 80: 80 dots high (1 cm at 203 dpi)
        0x1d, 'w', 2,  // GS w 2: two dots a module, 290 for the test code: fits a 58 mm roll
        0x1d, 'H', 2,  // GS H 2: readable text below
        0x1d, 'f', 0,  // GS f 0: in font A
        0x1d, 'k', 73, // GS k 73: CODE128, the length of the data first
    };
    QByteArray out(head, sizeof head);
    out += char(data.size());
    out += data;
    const char left[] = {0x1b, 'a', 0}; // ESC a 0: left again for what follows
    out.append(left, sizeof left);
    return out;
}

} // namespace escpos
