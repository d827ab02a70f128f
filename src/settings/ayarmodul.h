#pragma once

#include "base/result.h"

#include <QList>
#include <QPair>
#include <QString>

namespace ayarmodul {

// "<program folder>/vorkasta.dll", formed anew at every call. In the root folder the
// separator doubles ("//vorkasta.dll"), which the system reads as one.
QString SettingsPath();
QString SettingsPathIn(const QString& folder);

// The stored text, or the empty text for a missing file, section or key. Never changes the file.
QString ReadIni(const QString& section, const QString& key, const QString& file);
// The same; `asUtf8` gets the value as UTF-8 reads it when the file seems saved as UTF-8 without
// its mark (inifile::lookup), else it is left empty.
QString ReadIni(const QString& section, const QString& key, const QString& file, QString* asUtf8);

// Stores one key and replaces the file atomically: a crash, a full disk or a folder that may
// not be written leaves the old file whole, and the caller is told.
[[nodiscard]] Result WriteIni(const QString& section, const QString& key, const QString& value,
                              const QString& file);

// Stores the keys in the order given, each as WriteIni would, and replaces the file once: it then
// holds all the old values or all the new ones, never some of each. One key that cannot be stored
// stores none. The file is replaced only as a regular file (never through a symbolic link), with
// its mode, and its owner and group as far as the system lets the saver keep them.
using KeyValues = QList<QPair<QString, QString>>;
[[nodiscard]] Result WriteIniKeys(const QString& section, const KeyValues& keysInOrder, const QString& file);

} // namespace ayarmodul
