/*
 * Keeps the settings file's bytes, or the fact that it was missing, before a save of several keys,
 * and writes that state back on request. Take records whether the read fully succeeded, and
 * Restore does nothing when it did not.
 */
#include "settings/settingssnapshot.h"

#include <QFile>
#include <QSaveFile>

namespace ayarmodul {

SettingsSnapshot SettingsSnapshot::Take(const QString& file)
{
    SettingsSnapshot s;
    s.m_file = file;
    QFile f(file);
    s.m_existed = f.exists();
    // A missing file is a complete snapshot: restoring it means removing any file a later save
    // created.
    if (!s.m_existed) {
        s.m_taken = true;
        return s;
    }
    if (f.open(QIODevice::ReadOnly)) {
        s.m_bytes = f.readAll();
        // m_taken stays false when open fails or the read reports an error.
        s.m_taken = f.error() == QFileDevice::NoError;
    }
    return s;
}

WriteResult SettingsSnapshot::Restore() const
{
    // A file that could not be read was not written either: every write reads it first.
    if (!m_taken)
        return {true, {}};
    if (!m_existed) {
        // A file that is still absent counts as restored.
        if (QFile::exists(m_file) && !QFile::remove(m_file))
            return {false, QStringLiteral("Ayar dosyası eski haline getirilemedi.")};
        return {true, {}};
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the present file in place.
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_bytes) != m_bytes.size() || !out.commit())
        return {false, QStringLiteral("Ayar dosyası eski haline getirilemedi: ") + out.errorString()};
    return {true, {}};
}

} // namespace ayarmodul
