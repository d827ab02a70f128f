#pragma once

#include "settings/ayarmodul.h"

#include <QByteArray>
#include <QString>

namespace ayarmodul {

// The settings file as it stood before a save of several keys, so that a save failing halfway
// can put it back instead of leaving some keys new and some old.
class SettingsSnapshot
{
public:
    static SettingsSnapshot Take(const QString& file);

    // Writes the file back byte for byte (or removes it if it did not exist), atomically.
    [[nodiscard]] WriteResult Restore() const;

private:
    QString m_file;
    bool m_taken = false;
    bool m_existed = false;
    QByteArray m_bytes;
};

} // namespace ayarmodul
