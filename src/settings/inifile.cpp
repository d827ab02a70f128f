#include "settings/inifile.h"

#include "base/cp1254.h"
#include "settings/keys.h"

#include <cstring>

namespace {

constexpr QByteArrayView utf8Bom("\xEF\xBB\xBF");

// A file saved with a byte-order mark (Notepad's UTF-8) is read and written as UTF-8,
// every other file as Windows-1254.
struct Text
{
    bool utf8 = false;
    qsizetype start = 0;

    explicit Text(const QByteArray& content)
        : utf8(content.startsWith(utf8Bom)), start(utf8 ? utf8Bom.size() : 0)
    {
    }
    QString decode(QByteArrayView b) const { return utf8 ? QString::fromUtf8(b) : cp1254::decode(b); }
    std::optional<QByteArray> encode(const QString& s) const
    {
        if (utf8)
            return s.toUtf8();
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
template <class F>
void forEachLine(const QByteArray& c, qsizetype from, F&& visit)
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
    Line entry;               // the entry's line, when found
    bool entryFound = false;
    qsizetype insertAt = -1;  // after the section's last non-blank line
    bool insertNeedsEol = false;
    qsizetype equals = -1;    // position of the entry's '='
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
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// A section name with ']' or a key with '=' or a leading '[' would be written as a line that
// reads as something else, and the value could never be read back.
bool unreadableName(const QString& section, const QString& key)
{
    return section.contains(u']') || key.contains(u'=') || blankTrimmed(key).startsWith(u'[');
}

} // namespace

namespace inifile {

QString lookup(const QByteArray& content, const QString& section, const QString& key, bool* found)
{
    const Text codec(content);
    const Found f = find(content, codec, makeName(section, codec), makeName(key, codec));
    if (found)
        *found = f.entryFound;
    if (!f.entryFound)
        return {};
    const QByteArrayView value =
        trimmed(QByteArrayView(content.constData() + f.equals + 1, f.entry.end - f.equals - 1));
    return codec.decode(value).left(keys::MaxValueLength);
}

Edit assign(const QByteArray& content, const QString& section, const QString& key, const QString& value)
{
    Edit e;
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        e.reason = QStringLiteral("Ayar değeri satır sonu içeremez.");
        return e;
    }
    if (unreadableName(section, key)) {
        e.reason = QStringLiteral("Bu ad ayar dosyasında kullanılamaz: ") + (section.contains(u']') ? section : key);
        return e;
    }
    const Text codec(content);
    const auto sectionBytes = codec.encode(blankTrimmed(section)); // written as it is read
    const auto keyBytes = codec.encode(blankTrimmed(key));
    const auto valueBytes = codec.encode(value);
    if (!sectionBytes || !keyBytes || !valueBytes) {
        e.reason = QStringLiteral("Bu metin Windows-1254 kod sayfasında yazılamaz: ") +
                   (!valueBytes ? value : !keyBytes ? key : section);
        return e;
    }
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
    e.ok = true;
    e.content = std::move(out);
    return e;
}

} // namespace inifile
