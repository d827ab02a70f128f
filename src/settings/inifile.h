#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

// INI text as the till's settings file holds it: Windows-1254 bytes (UTF-8 or UTF-16, LE or BE,
// when the file starts with that byte-order mark, and written back the same), section names and
// keys compared without regard to case. These work on the file's bytes so that lines they do not
// touch stay byte for byte.
namespace inifile {

// The value of the first entry `key` in the first section `section`, up to a NUL byte, without
// the blanks around it and, as Windows reads such files, without one pair of double quotes that
// holds all of it; or an empty text. `found` tells a missing entry from an empty one.
// `asUtf8` gets the value as UTF-8 reads it when the file is read as Windows-1254 but the value's
// bytes are UTF-8 with letters beyond ASCII (a file saved as UTF-8 without its mark); else it is
// left empty.
QString lookup(const QByteArray& content, const QString& section, const QString& key, bool* found = nullptr,
               QString* asUtf8 = nullptr);

struct Edit : Result
{
    Edit(Result r, QByteArray content = {}) : Result(std::move(r)), content(std::move(content)) {}
    QByteArray content; // the whole new file on success
};

// The file's bytes with `key` set to `value` in `section`: an existing entry is replaced in
// place, else the entry is added at the end of the section, the section at the end of the file.
// A value that is itself wholly inside double quotes gets one more pair, so it reads back whole.
Edit assign(const QByteArray& content, const QString& section, const QString& key, const QString& value);

} // namespace inifile
