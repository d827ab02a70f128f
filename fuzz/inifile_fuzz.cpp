// One input: three lines (section, key, value, as UTF-8) and then the settings file's bytes
// (Windows-1254, or UTF-8 or UTF-16 after a byte-order mark).
// Every entry the file holds is looked up; then the value is written and must read back as
// written, with every other byte of the file where it was.
#include "base/cp1254.h"
#include "settings/inifile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "inifile_fuzz: %s\n", what);
        std::abort();
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray blankTrimmed(QByteArray b)
{
    while (!b.isEmpty() && isBlank(b.front()))
        b.remove(0, 1);
    while (!b.isEmpty() && isBlank(b.back()))
        b.chop(1);
    return b;
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QString blankTrimmed(QString s)
{
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

enum class Kind
{
    Ansi,
    Utf8,
    Utf16
};

Kind kindOf(const QByteArray& b)
{
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF"))
        return Kind::Utf16;
    return b.startsWith("\xEF\xBB\xBF") ? Kind::Utf8 : Kind::Ansi;
}

// The file as units: its bytes one by one, or for UTF-16 the 16-bit units after the mark (an odd
// last byte left out).
QString unitsOf(const QByteArray& file)
{
    if (kindOf(file) != Kind::Utf16)
        return QString::fromLatin1(file);
    const bool be = file.startsWith("\xFE\xFF");
    QString out;
    for (qsizetype i = 2; i + 1 < file.size(); i += 2) {
        const auto a = static_cast<unsigned char>(file[i]), b = static_cast<unsigned char>(file[i + 1]);
        out.append(QChar(char16_t(be ? (a << 8 | b) : (b << 8 | a))));
    }
    return out;
}

// Units of a file of `kind` as text.
QString decode(Kind kind, const QString& units)
{
    if (kind == Kind::Utf16)
        return units;
    const QByteArray bytes = units.toLatin1();
    return kind == Kind::Utf8 ? QString::fromUtf8(bytes) : cp1254::decode(bytes);
}

struct Entry
{
    QString section, key;
};

// The (section, key) of every entry line, parsed here on its own terms.
QList<Entry> entriesOf(const QByteArray& file)
{
    const Kind kind = kindOf(file);
    const QString units = unitsOf(file);
    QList<Entry> out;
    QString section;
    bool inSection = false;
    qsizetype i = kind == Kind::Utf8 ? 3 : 0;
    while (i < units.size() && out.size() < 32) {
        qsizetype j = i;
        while (j < units.size() && !isLineEnd(units[j]))
            ++j;
        const QString line = blankTrimmed(units.mid(i, j - i));
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = blankTrimmed(line.mid(1, close < 0 ? -1 : close - 1));
            inSection = true;
        } else if (inSection && line.contains(u'=')) {
            out.append({decode(kind, section), decode(kind, blankTrimmed(line.left(line.indexOf(u'='))))});
        }
        i = j + 1;
    }
    return out;
}

// Names any program would use: these must always be accepted.
bool plainName(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_')
            return false;
    return true;
}

bool writable(const QString& value, Kind kind)
{
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
        return false;
    return kind != Kind::Ansi || cp1254::encode(value).has_value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArrayList parts;
    qsizetype from = 0;
    for (int n = 0; n < 3; ++n) {
        const qsizetype nl = input.indexOf('\n', from);
        if (nl < 0) {
            parts.append(input.mid(from));
            from = input.size();
            continue;
        }
        parts.append(input.mid(from, nl - from));
        from = nl + 1;
    }
    const QString section = QString::fromUtf8(parts[0]);
    const QString key = QString::fromUtf8(parts[1]);
    const QString value = QString::fromUtf8(parts[2]);
    const QByteArray file = input.mid(from);

    bool found = true;
    const QString read = inifile::lookup(file, section, key, &found);
    check(read.size() <= 254, "a read is longer than 254 characters");
    check(found || read.isEmpty(), "a missing entry reads as text");

    const QList<Entry> entries = entriesOf(file);
    QStringList before;
    for (const Entry& e : entries)
        before.append(inifile::lookup(file, e.section, e.key));

    const inifile::Edit edit = inifile::assign(file, section, key, value);
    if (!edit) {
        check(!edit.reason.isEmpty(), "a refusal without a reason");
        check(!(plainName(section) && plainName(key) && writable(value, kindOf(file))),
              "a plain entry was refused");
        return 0;
    }
    const QByteArray& after = edit.content;
    const Kind kind = kindOf(file);
    const qsizetype mark = kind == Kind::Utf16 ? 2 : kind == Kind::Utf8 ? 3 : 0;
    check(kindOf(after) == kind && after.startsWith(file.left(mark)), "a write changed the file's encoding");
    if (kind == Kind::Utf16)
        check((after.size() - file.size()) % 2 == 0 && (file.size() % 2 == 0 || after.back() == file.back()),
              "a write lost the UTF-16 file's last odd byte");

    // The value reads back as written: blanks at its ends dropped, cut at 254 characters.
    const QString expected = kind == Kind::Utf16 ? blankTrimmed(value).left(254)
                             : kind == Kind::Utf8
                                 ? QString::fromUtf8(blankTrimmed(value.toUtf8())).left(254)
                                 : cp1254::decode(blankTrimmed(*cp1254::encode(value))).left(254);
    bool readBack = false;
    check(inifile::lookup(after, section, key, &readBack) == expected && readBack,
          "the written value does not read back");

    // Every unit of the old file is still there but for one span within a single line.
    const QString oldUnits = unitsOf(file), newUnits = unitsOf(after);
    qsizetype head = 0;
    while (head < oldUnits.size() && head < newUnits.size() && oldUnits[head] == newUnits[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldUnits.size() - head && tail < newUnits.size() - head &&
           oldUnits[oldUnits.size() - 1 - tail] == newUnits[newUnits.size() - 1 - tail])
        ++tail;
    for (qsizetype i = head; i < oldUnits.size() - tail; ++i)
        check(!isLineEnd(oldUnits[i]), "a write changed more than one line");

    // Other entries read as before; one that now reads differently is the written one.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString now = inifile::lookup(after, entries[i].section, entries[i].key);
        check(now == before[i] || now == expected, "a write changed another entry");
    }

    // Writing the same again changes nothing.
    const inifile::Edit again = inifile::assign(after, section, key, value);
    check(again && again.content == after, "a second identical write changed the file");
    return 0;
}
