#include "base/cp1254.h"

#include <array>

namespace {

// 0x80..0x9F; bytes the code page leaves undefined map to the C1 control of the same number,
// as Windows does, so that they still round-trip.
constexpr std::array<char16_t, 32> high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

// Where the code page puts the Turkish letters in place of Latin-1's.
constexpr char16_t turkish(unsigned char b)
{
    switch (b) {
    case 0xD0:
        return 0x011E; // Ğ
    case 0xDD:
        return 0x0130; // İ
    case 0xDE:
        return 0x015E; // Ş
    case 0xF0:
        return 0x011F; // ğ
    case 0xFD:
        return 0x0131; // ı
    case 0xFE:
        return 0x015F; // ş
    default:
        return 0;
    }
}

constexpr char16_t toUnicode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0xA0)
        return high[b - 0x80];
    if (char16_t t = turkish(b))
        return t;
    return b;
}

struct Reverse
{
    std::array<char16_t, 256> table{};
    constexpr Reverse()
    {
        for (int b = 0; b < 256; ++b)
            table[b] = toUnicode(static_cast<unsigned char>(b));
    }
};
constexpr Reverse reverse;

} // namespace

namespace cp1254 {

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(reverse.table[static_cast<unsigned char>(bytes[i])]);
    return out;
}

std::optional<QByteArray> encode(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF && reverse.table[c] == c)) {
            out[i] = static_cast<char>(c);
            continue;
        }
        int found = -1;
        for (int b = 0x80; b < 0x100 && found < 0; ++b)
            if (reverse.table[b] == c)
                found = b;
        if (found < 0)
            return std::nullopt;
        out[i] = static_cast<char>(found);
    }
    return out;
}

} // namespace cp1254
