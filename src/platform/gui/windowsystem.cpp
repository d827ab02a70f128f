#include "platform/gui/windowsystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool xServerAnswers(QString* why)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("ekran sunucusu yok (DISPLAY boş)");
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c); // also for a connection in error, which xcb_connect always returns
    if (!answers)
        *why = QStringLiteral("ekran sunucusuna bağlanılamadı (DISPLAY=%1)")
                   .arg(qEnvironmentVariable("DISPLAY"));
    return answers;
}

// Whether a platform plugin of that name is installed where Qt looks for one. Its metadata is
// read without loading it.
bool platformPluginInstalled(const QString& name)
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& p :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << p + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            const QJsonArray keys =
                QPluginLoader(file.absoluteFilePath()).metaData()[u"MetaData"][u"Keys"].toArray();
            if (keys.contains(QJsonValue(name)))
                return true;
        }
    return false;
}

// The compositor's socket, found as libwayland finds it.
bool compositorAnswers(QString* why)
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true; // handed over already connected
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!name.startsWith(QLatin1Char('/')))
        name = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answers = false;
    if (size_t(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        answers = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (!answers)
        *why = QStringLiteral("Wayland sunucusuna bağlanılamadı (WAYLAND_DISPLAY=%1)")
                   .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    return answers;
}

bool waylandAnswers(const QString& plugin, QString* why)
{
    if (!platformPluginInstalled(plugin)) {
        *why = QStringLiteral("Qt'nin Wayland eklentisi yok (qt6-wayland kurulu değil)");
        return false;
    }
    return compositorAnswers(why);
}

} // namespace

bool WindowSystemAnswers(QString* why)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("xcb"))
        return xServerAnswers(why);
    if (platform.startsWith("wayland") && !platform.contains(';'))
        return waylandAnswers(QString::fromLocal8Bit(platform.left(platform.indexOf(':'))), why);
    if (!platform.isEmpty())
        return true; // chosen by hand (offscreen, a list, ...): Qt is told what to use
    // Qt tries Wayland first when WAYLAND_DISPLAY is set, and X after it.
    QString whyNotX;
    if (xServerAnswers(&whyNotX))
        return true;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = whyNotX;
        return false;
    }
    if (!waylandAnswers(QStringLiteral("wayland"), why))
        return false;
    // Named: not every Qt version tries Wayland for WAYLAND_DISPLAY alone.
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

std::unique_ptr<QTemporaryDir> PrivateRuntimeDirIfNeeded()
{
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!given.isEmpty() && ::stat(given.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700)
        return nullptr;
    // A Wayland socket named relative to the old folder keeps its place.
    if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        !given.isEmpty() && !wayland.isEmpty() && !wayland.startsWith('/'))
        qputenv("WAYLAND_DISPLAY", given + '/' + wayland);
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vorkasta-runtime-XXXXXX"));
    if (!dir->isValid())
        return nullptr; // Qt then falls back to its own folder, with its warning
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    return dir;
}
