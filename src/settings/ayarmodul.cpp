#include "settings/ayarmodul.h"

#include "settings/inifile.h"
#include "settings/programfolder.h"

#include <QFile>
#include <QSaveFile>

namespace ayarmodul {

QString SettingsPathIn(const QString& folder)
{
    return folder + QStringLiteral("/vorkasta.dll");
}

QString SettingsPath()
{
    return SettingsPathIn(ProgramFolder());
}

QString ReadIni(const QString& section, const QString& key, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return inifile::lookup(f.readAll(), section, key);
}

WriteResult WriteIni(const QString& section, const QString& key, const QString& value, const QString& file)
{
    QByteArray content;
    QFile old(file);
    if (old.exists()) {
        // A file we cannot read must not be replaced by one that lacks its other entries.
        if (!old.open(QIODevice::ReadOnly))
            return {false, QStringLiteral("Ayar dosyası okunamadı: ") + old.errorString()};
        content = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return {false, QStringLiteral("Ayar dosyası okunamadı: ") + old.errorString()};
        old.close();
    }
    inifile::Edit edit = inifile::assign(content, section, key, value);
    if (!edit.ok)
        return {false, edit.reason};

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + out.errorString()};
    if (out.write(edit.content) != edit.content.size()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + why};
    }
    if (!out.commit())
        return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + out.errorString()};
    return {true, {}};
}

} // namespace ayarmodul
