#include "settings/devicesettings.h"

#include "base/plaintext.h"
#include "settings/ayarmodul.h"
#include "settings/inifile.h"
#include "settings/keys.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ayarmodul {

namespace {

// The till's own line when its settings cannot be read: what, where, and what to do. The
// settings belong to the vorkasta group (see the package), so a refusal is mended by joining it.
QString unreadable(const QString& file, int err)
{
    if (err == EACCES || err == EPERM) {
        const passwd* pw = ::getpwuid(::geteuid());
        const QString user =
            pw ? plaintext::Plain(QString::fromLocal8Bit(pw->pw_name)) : QStringLiteral("KULLANICI");
        return QStringLiteral("Ayar dosyası okunamıyor (%1). Bu kullanıcının dosyayı okuma izni yok: %2 "
                              "kullanıcısını vorkasta grubuna ekleyin (sudo adduser %2 vorkasta) ve oturumu "
                              "yeniden açın.")
            .arg(file, user);
    }
    return QStringLiteral("Ayar dosyası okunamıyor (%1, %2). Dosyayı YAZICI AYARLARI ile yeniden kaydedin.")
        .arg(file, QString::fromLocal8Bit(std::strerror(err)));
}

// The file's bytes, or why not.
QString readWhole(const QString& file, QByteArray& content)
{
    // Opened without waiting and looked at before anything is read: a FIFO would wait for a
    // writer for ever, a device might never end.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? QStringLiteral("Ayar dosyası yok (%1). Aygıtları YAZICI AYARLARI ve MÜŞTERİ "
                                                "EKRAN AYARLARI pencerelerinde kaydedin.")
                                     .arg(file)
                               : unreadable(file, errno);
    QString problem;
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        problem = unreadable(file, errno);
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("Ayar dosyası düzenli bir dosya değil (%1). Onu kaldırıp ayarları YAZICI "
                                 "AYARLARI ile yeniden kaydedin.")
                      .arg(file);
    char buf[4096];
    while (problem.isEmpty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            content.append(buf, n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            problem = unreadable(file, errno); // a half-read file could hide an entry
    }
    ::close(fd);
    if (!problem.isEmpty())
        content.clear();
    return problem;
}

} // namespace

DeviceSettings DeviceSettings::Read()
{
    return ReadFrom(SettingsPath());
}

DeviceSettings DeviceSettings::ReadFrom(const QString& file)
{
    QByteArray content;
    const QString problem = readWhole(file, content);
    DeviceSettings s = FromBytes(content);
    s.problem = problem;
    return s;
}

DeviceSettings DeviceSettings::FromBytes(const QByteArray& content)
{
    const auto value = [&content](const QString& key) {
        return plaintext::Plain(inifile::lookup(content, keys::Section, key));
    };
    DeviceSettings s;
    for (int n = 1; n <= 10; ++n) {
        QString asUtf8;
        s.printer[n - 1] =
            plaintext::Plain(inifile::lookup(content, keys::Section, keys::Printer(n), nullptr, &asUtf8));
        s.printerAsUtf8[n - 1] = plaintext::Plain(asUtf8);
        s.address[n - 1] = value(keys::Address(n));
    }
    s.port = value(keys::DisplayPort);
    s.speed = value(keys::DisplaySpeed);
    s.scalePort = value(keys::ScalePort);
    s.scaleSpeed = value(keys::ScaleSpeed);
    s.scaleProtocol = value(keys::ScaleProtocol);
    return s;
}

} // namespace ayarmodul
