#include "settings/ayarmodul.h"

#include "settings/inifile.h"
#include "base/programfolder.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
    // Plain open/read/close: an activation reads forty times and QFile's bookkeeping
    // would cost more than the file's few hundred bytes.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            content.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            content.clear(); // a half-read file could hide an entry; read it as missing
        break;
    }
    ::close(fd);
    return inifile::lookup(content, section, key);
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

    // Unbuffered: a buffered write only fills memory, and commit() does not report a flush that
    // fails on a full disk; it would replace the old file with a short one. A short write is
    // tried again, so that the system's reason for the rest is the one shown.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + out.errorString()};
    for (qsizetype done = 0; done < edit.content.size();) {
        const qint64 n = out.write(edit.content.constData() + done, edit.content.size() - done);
        if (n <= 0) {
            const QString why = out.errorString();
            out.cancelWriting();
            return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + why};
        }
        done += n;
    }
    if (!out.commit())
        return {false, QStringLiteral("Ayar dosyası yazılamadı: ") + out.errorString()};
    return {true, {}};
}

} // namespace ayarmodul
