// One input: three lines (section, key, value, as UTF-8) and then the settings file's bytes.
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

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool hasUtf8Bom(const QByteArray& b)
{
    return b.startsWith("\xEF\xBB\xBF");
}

QString decode(const QByteArray& file, const QByteArray& bytes)
{
    return hasUtf8Bom(file) ? QString::fromUtf8(bytes) : cp1254::decode(bytes);
}

struct Entry
{
    QString section, key;
};

// The (section, key) of every entry line, parsed here on its own terms.
QList<Entry> entriesOf(const QByteArray& file)
{
    QList<Entry> out;
    QByteArray section;
    bool inSection = false;
    qsizetype i = hasUtf8Bom(file) ? 3 : 0;
    while (i < file.size() && out.size() < 32) {
        qsizetype j = i;
        while (j < file.size() && !isLineEnd(file[j]))
            ++j;
        const QByteArray line = blankTrimmed(file.mid(i, j - i));
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = blankTrimmed(line.mid(1, close < 0 ? -1 : close - 1));
            inSection = true;
        } else if (inSection && line.contains('=')) {
            out.append({decode(file, section), decode(file, blankTrimmed(line.left(line.indexOf('='))))});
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

bool writable(const QString& value, bool utf8)
{
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
        return false;
    return utf8 || cp1254::encode(value).has_value();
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
    if (!edit.ok) {
        check(!edit.reason.isEmpty(), "a refusal without a reason");
        check(!(plainName(section) && plainName(key) && writable(value, hasUtf8Bom(file))),
              "a plain entry was refused");
        return 0;
    }
    const QByteArray& after = edit.content;

    // The value reads back as written: blanks at its ends dropped, cut at 254 characters.
    const QString expected =
        decode(after, blankTrimmed(hasUtf8Bom(file) ? value.toUtf8() : *cp1254::encode(value))).left(254);
    bool readBack = false;
    check(inifile::lookup(after, section, key, &readBack) == expected && readBack,
          "the written value does not read back");

    // Every byte of the old file is still there but for one span within a single line.
    qsizetype head = 0;
    while (head < file.size() && head < after.size() && file[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < file.size() - head && tail < after.size() - head &&
           file[file.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    for (qsizetype i = head; i < file.size() - tail; ++i)
        check(!isLineEnd(file[i]), "a write changed more than one line");

    // Other entries read as before; one that now reads differently is the written one.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString now = inifile::lookup(after, entries[i].section, entries[i].key);
        check(now == before[i] || now == expected, "a write changed another entry");
    }

    // Writing the same again changes nothing.
    const inifile::Edit again = inifile::assign(after, section, key, value);
    check(again.ok && again.content == after, "a second identical write changed the file");
    return 0;
}
