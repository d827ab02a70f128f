#include "settings/inifile.h"

#include "base/cp1254.h"
#include "settings/keys.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr QByteArrayView utf8Bom("\xEF\xBB\xBF");

// A file saved as "Unicode" (UTF-16 with its byte-order mark) is worked on in a form of its own:
// each 16-bit unit as UTF-8 would write it, lone surrogates too, so that the byte-wise parsing
// below applies unchanged and every unit comes back as it was.
struct Utf16File
{
    bool bigEndian = false;
    QByteArray units; // the text after the byte-order mark, one 1-3 byte sequence per unit
    QByteArray odd;   // a last byte that makes no unit, kept at the end
};

QByteArray unitsToBytes(QStringView s)
{
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6))).append(char(0x80 | (u & 0x3F)));
        } else {
            out.append(char(0xE0 | (u >> 12))).append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Only ever given what unitsToBytes wrote, or whole slices of it.
QString bytesToUnits(QByteArrayView b)
{
    QString out;
    out.reserve(b.size());
    for (qsizetype i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        char16_t u = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k < n && i + k < b.size(); ++k)
            u = char16_t(u << 6 | (static_cast<unsigned char>(b[i + k]) & 0x3F));
        out.append(QChar(u));
        i += n;
    }
    return out;
}

std::optional<Utf16File> utf16(const QByteArray& content)
{
    if (content.size() < 2)
        return std::nullopt;
    const auto b0 = static_cast<unsigned char>(content[0]), b1 = static_cast<unsigned char>(content[1]);
    if (!((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)))
        return std::nullopt;
    Utf16File f;
    f.bigEndian = b0 == 0xFE;
    const qsizetype n = (content.size() - 2) / 2;
    QString text(n, Qt::Uninitialized);
    const auto* d = reinterpret_cast<const unsigned char*>(content.constData()) + 2;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char lo = d[2 * i + (f.bigEndian ? 1 : 0)], hi = d[2 * i + (f.bigEndian ? 0 : 1)];
        text[i] = QChar(char16_t(hi << 8 | lo));
    }
    f.units = unitsToBytes(text);
    if ((content.size() - 2) % 2)
        f.odd = content.right(1);
    return f;
}

QByteArray toUtf16File(const Utf16File& f, const QByteArray& units)
{
    const QString text = bytesToUnits(units);
    QByteArray out;
    out.reserve(2 + 2 * text.size() + f.odd.size());
    out.append(f.bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        if (f.bigEndian)
            out.append(hi).append(lo);
        else
            out.append(lo).append(hi);
    }
    return out.append(f.odd);
}

// A file saved with a byte-order mark (Notepad's UTF-8) is read and written as UTF-8, a UTF-16
// file in the form above, every other file as Windows-1254.
struct Text
{
    enum Kind
    {
        Ansi,
        Utf8,
        Utf16
    } kind = Ansi;
    qsizetype start = 0;

    static Text of(const QByteArray& content)
    {
        const bool utf8 = content.startsWith(utf8Bom);
        return Text{utf8 ? Utf8 : Ansi, utf8 ? utf8Bom.size() : 0};
    }
    static Text ofUnits() { return Text{Utf16, 0}; }

    QString decode(QByteArrayView b) const
    {
        return kind == Utf8 ? QString::fromUtf8(b) : kind == Utf16 ? bytesToUnits(b) : cp1254::decode(b);
    }
    std::optional<QByteArray> encode(const QString& s) const
    {
        if (kind == Utf8)
            return s.toUtf8();
        if (kind == Utf16)
            return unitsToBytes(s);
        return cp1254::encode(s);
    }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
}

struct Line
{
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // one past the last byte before the line end
    qsizetype next = 0;  // first byte of the next line
};

// Lines end in CR LF, LF or a lone CR; a file without line ends is one line.
template <class F> void forEachLine(const QByteArray& c, qsizetype from, F&& visit)
{
    const char* d = c.constData();
    const qsizetype n = c.size();
    qsizetype i = from;
    while (i < n) {
        qsizetype j = i;
        while (j < n && d[j] != '\n' && d[j] != '\r')
            ++j;
        qsizetype next = j;
        if (next < n)
            next += (d[next] == '\r' && next + 1 < n && d[next + 1] == '\n') ? 2 : 1;
        if (!visit(Line{i, j, next}))
            return;
        i = next;
    }
}

bool hasHighBytes(QByteArrayView v)
{
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Names compare without regard to case; plain ASCII is the common case and needs no decoding.
struct Name
{
    QString text;
    QByteArray bytes;
    bool ascii = true;

    bool matches(QByteArrayView candidate, const Text& codec) const
    {
        if (candidate.size() == bytes.size() &&
            qstrnicmp(candidate.data(), candidate.size(), bytes.constData(), bytes.size()) == 0)
            return true;
        if (ascii && !hasHighBytes(candidate))
            return false;
        return codec.decode(candidate).compare(text, Qt::CaseInsensitive) == 0;
    }
};

// Only the blanks a file's lines lose: a name ending in another space must still find the
// entry it wrote.
QString blankTrimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.sliced(b, e - b);
}

Name makeName(const QString& s, const Text& codec)
{
    Name n;
    n.text = blankTrimmed(s);
    n.bytes = codec.encode(n.text).value_or(QByteArray());
    n.ascii = !hasHighBytes(n.bytes);
    return n;
}

// The section name of a header line, or nothing for an entry line.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() != '[')
        return std::nullopt;
    line = line.sliced(1);
    const qsizetype close = line.indexOf(']');
    if (close >= 0)
        line = line.first(close);
    return trimmed(line);
}

struct Found
{
    bool section = false;
    Line entry; // the entry's line, when found
    bool entryFound = false;
    qsizetype insertAt = -1; // after the section's last non-blank line
    bool insertNeedsEol = false;
    qsizetype equals = -1; // position of the entry's '='
};

Found find(const QByteArray& c, const Text& codec, const Name& section, const Name& key)
{
    Found f;
    bool inSection = false;
    const char* d = c.constData();
    forEachLine(c, codec.start, [&](const Line& l) {
        const QByteArrayView line(d + l.begin, l.end - l.begin);
        if (auto name = sectionName(line)) {
            if (inSection)
                return false; // the first matching section ends here
            if (section.matches(*name, codec)) {
                inSection = true;
                f.section = true;
                f.insertAt = l.next;
                f.insertNeedsEol = l.next == l.end;
            }
            return true;
        }
        if (!inSection)
            return true;
        const QByteArrayView t = trimmed(line);
        if (!t.isEmpty()) {
            f.insertAt = l.next;
            f.insertNeedsEol = l.next == l.end;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return true;
        if (key.matches(trimmed(line.first(eq)), codec)) {
            f.entryFound = true;
            f.entry = l;
            f.equals = l.begin + eq;
            return false;
        }
        return true;
    });
    return f;
}

QByteArray lineEnd(const QByteArray& c)
{
    const qsizetype i = c.indexOf('\n');
    const qsizetype r = c.indexOf('\r');
    if (r >= 0 && (i < 0 || r < i))
        return (r + 1 < c.size() && c[r + 1] == '\n') ? QByteArray("\r\n") : QByteArray("\r");
    if (i >= 0)
        return "\n";
    return "\r\n"; // a new file is written as Windows writes it
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// A section name with ']' or a key with '=' or a leading '[' would be written as a line that
// reads as something else, and the value could never be read back.
bool unreadableName(const QString& section, const QString& key)
{
    return section.contains(u']') || key.contains(u'=') || blankTrimmed(key).startsWith(u'[');
}

// A value wholly inside one pair of double quotes, as a Windows till may write it (MUTFAK1="Kasa").
bool quotedWhole(QByteArrayView v)
{
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// Valid UTF-8 that holds a letter beyond ASCII: what a file saved as UTF-8 without its mark gives.
std::optional<QString> utf8Letters(QByteArrayView v)
{
    if (!hasHighBytes(v))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(v);
    if (utf8.hasError() ||
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.isLetter(); }))
        return std::nullopt;
    return text;
}

QString lookupIn(const QByteArray& content, const Text& codec, const QString& section, const QString& key,
                 bool* found, QString* asUtf8)
{
    const Found f = find(content, codec, makeName(section, codec), makeName(key, codec));
    if (found)
        *found = f.entryFound;
    if (!f.entryFound)
        return {};
    QByteArrayView value(content.constData() + f.equals + 1, f.entry.end - f.equals - 1);
    // A field shows a value only up to a NUL byte; reading it so lets a save write what was shown
    // instead of refusing, again and again, a character nobody can see or delete.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    value = trimmed(value);
    if (quotedWhole(value))
        value = value.sliced(1, value.size() - 2);
    if (asUtf8 && codec.kind == Text::Ansi)
        if (const std::optional<QString> text = utf8Letters(value))
            *asUtf8 = text->left(keys::MaxValueLength);
    return codec.decode(value).left(keys::MaxValueLength);
}

// The value's bytes as they go into the file: one more pair of quotes around a value that is
// wholly quoted itself, inside the blanks that reading drops, so that it reads back as it was.
QByteArray quotedForWriting(QByteArray v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    if (quotedWhole(QByteArrayView(v).sliced(b, e - b))) {
        v.insert(e, '"');
        v.insert(b, '"');
    }
    return v;
}

inifile::Edit assignIn(const QByteArray& content, const Text& codec, const QString& section,
                       const QString& key, const QString& value)
{
    const auto sectionBytes = codec.encode(blankTrimmed(section)); // written as it is read
    const auto keyBytes = codec.encode(blankTrimmed(key));
    auto valueBytes = codec.encode(value);
    if (!sectionBytes || !keyBytes || !valueBytes) {
        return Result::failed(
            QStringLiteral("\"%1\" Windows-1254 kod sayfasında yazılamaz. Yalnızca Türkçe ve "
                           "Latin harfleriyle yazıp yeniden kaydedin.")
                .arg(!valueBytes ? value
                     : !keyBytes ? key
                                 : section));
    }
    *valueBytes = quotedForWriting(*valueBytes);
    const Found f = find(content, codec, makeName(section, codec), makeName(key, codec));
    const QByteArray eol = lineEnd(content);
    QByteArray out;
    out.reserve(content.size() + keyBytes->size() + valueBytes->size() + sectionBytes->size() + 8);
    if (f.entryFound) {
        // Keep the key as the file spells it; only the value changes.
        const QByteArrayView oldKey =
            trimmed(QByteArrayView(content.constData() + f.entry.begin, f.equals - f.entry.begin));
        out.append(content.constData(), f.entry.begin);
        out.append(oldKey);
        out.append('=');
        out.append(*valueBytes);
        out.append(content.constData() + f.entry.end, content.size() - f.entry.end);
    } else if (f.section) {
        out.append(content.constData(), f.insertAt);
        if (f.insertNeedsEol)
            out.append(eol);
        out.append(*keyBytes).append('=').append(*valueBytes).append(eol);
        out.append(content.constData() + f.insertAt, content.size() - f.insertAt);
    } else {
        out.append(content);
        if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r') &&
            content.size() > codec.start)
            out.append(eol);
        out.append('[').append(*sectionBytes).append(']').append(eol);
        out.append(*keyBytes).append('=').append(*valueBytes).append(eol);
    }
    return {Result::success(), std::move(out)};
}

} // namespace

namespace inifile {

QString lookup(const QByteArray& content, const QString& section, const QString& key, bool* found,
               QString* asUtf8)
{
    if (const auto u = utf16(content))
        return lookupIn(u->units, Text::ofUnits(), section, key, found, asUtf8);
    return lookupIn(content, Text::of(content), section, key, found, asUtf8);
}

Edit assign(const QByteArray& content, const QString& section, const QString& key, const QString& value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        return Result::failed(
            QStringLiteral("Ayar değeri satır sonu içeremez. Değeri tek satıra yazıp yeniden kaydedin."));
    }
    if (section.contains(QChar(0)) || key.contains(QChar(0)) || value.contains(QChar(0))) {
        return Result::failed(
            QStringLiteral("Ayar değeri NUL (0 kodlu) karakter içeremez. Değeri düzeltip yeniden kaydedin."));
    }
    if (unreadableName(section, key)) {
        return Result::failed(QStringLiteral("\"%1\" adı ayar dosyasında kullanılamaz. Başka bir ad seçin.")
                                  .arg(section.contains(u']') ? section : key));
    }
    const auto u = utf16(content);
    if (!u)
        return assignIn(content, Text::of(content), section, key, value);
    Edit e = assignIn(u->units, Text::ofUnits(), section, key, value);
    if (e)
        e.content = toUtf16File(*u, e.content);
    return e;
}

} // namespace inifile
