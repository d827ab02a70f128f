#pragma once

#include <QString>

namespace ayarmodul {

// "<program folder>/vorkasta.dll", formed anew at every call. In the root folder the
// separator doubles ("//vorkasta.dll"), which the system reads as one.
QString SettingsPath();
QString SettingsPathIn(const QString& folder);

// The stored text, or the empty text for a missing file, section or key. Never changes the file.
QString ReadIni(const QString& section, const QString& key, const QString& file);

struct WriteResult
{
    bool ok = false;
    QString reason; // Turkish, for the user, when !ok
    explicit operator bool() const { return ok; }
};

// Stores one key and replaces the file atomically: a crash, a full disk or a folder that may
// not be written leaves the old file whole, and the caller is told.
[[nodiscard]] WriteResult WriteIni(const QString& section, const QString& key, const QString& value,
                                   const QString& file);

} // namespace ayarmodul
