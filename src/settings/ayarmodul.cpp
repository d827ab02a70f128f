#include "settings/ayarmodul.h"

#include "base/programfolder.h"
#include "settings/inifile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The reason says what to do; the system's own words go into the detail, which the caller
// completes with the file's path.
Result systemFailure(const QString& what, int err)
{
    const bool denied = err == EACCES || err == EPERM;
    const QString action =
        denied         ? QString()
        : err == EROFS ? QStringLiteral(" Disk salt okunur bağlanmış; yazılabilir bağlayıp yeniden kaydedin.")
        : err == ENOSPC || err == EDQUOT
            ? QStringLiteral(" Diskte yer kalmadı; yer açıp yeniden kaydedin.")
            : QStringLiteral(" Yeniden kaydedin; sürerse ayrıntıyı sistem yöneticisine iletin.");
    Result r = Result::failed(what + action);
    r.detail = QString::fromLocal8Bit(std::strerror(err));
    r.permissionDenied = denied;
    return r;
}

Result cannotRead(int err)
{
    return systemFailure(QStringLiteral("Ayar dosyası okunamadı."), err);
}

Result cannotWrite(int err)
{
    return systemFailure(QStringLiteral("Ayar dosyası yazılamadı."), err);
}

Result notRegular()
{
    return Result::failed(
        QStringLiteral("Ayar dosyası düz bir dosya değil. Yerine düz bir dosya koyup yeniden kaydedin."));
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int fd() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The folder of `file` and its name in it.
std::pair<QByteArray, QByteArray> splitPath(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// 0 or the error.
int readAll(int fd, QByteArray& content)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            content.append(buf, n);
        else if (n == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

// 0 or the error. A short write is tried again, so that the system's reason for the rest (a full
// disk) is the one reported.
int writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

// "vorkasta.dll.Ab3xZ9": a name of the replacement while it waits to be renamed.
QByteArray tempName(const QByteArray& name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out = name + '.';
    for (int i = 0; i < 6; ++i)
        out.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return out;
}

// Root keeps the owner and the group; another saver (a member of the till's group saving a file
// that is not its own) keeps the group when it is one of its own, and so do the other members
// after it. What the system does not allow costs the ownership, not the save.
void keepOwner(int fd, const struct stat& old)
{
    struct stat now = {};
    if (::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
}

// Writes `bytes` as a new file in the folder `dir` and renames it over `name`, so that the name
// holds the old file or the new one and nothing else at every moment. Unbuffered and synced:
// every failure, a full disk included, is seen and reported before the old file is touched.
Result replace(int dir, const QByteArray& name, const QByteArray& bytes, const struct stat* old)
{
    // An old file's mode is set once the file is whole; a new one is made as the umask says.
    const mode_t mode = old ? 0600 : 0666;
    // Unnamed until it is whole, where the file system allows: a saver killed while writing
    // leaves nothing behind.
    Descriptor out(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    QByteArray named;
    if (!out) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return cannotWrite(errno);
        for (int tries = 0; !out; ++tries) {
            named = tempName(name);
            out = Descriptor(
                ::openat(dir, named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!out && (errno != EEXIST || tries == 100))
                return cannotWrite(errno);
        }
    }
    const auto fail = [&](int err) {
        if (!named.isEmpty())
            ::unlinkat(dir, named.constData(), 0);
        return cannotWrite(err);
    };
    if (const int err = writeAll(out.fd(), bytes))
        return fail(err);
    if (old) {
        keepOwner(out.fd(), *old);
        if (::fchmod(out.fd(), old->st_mode & 07777) != 0)
            return fail(errno);
    }
    if (::fsync(out.fd()) != 0)
        return fail(errno);
    if (named.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.fd());
        for (int tries = 0;; ++tries) {
            named = tempName(name);
            if (::linkat(AT_FDCWD, self.constData(), dir, named.constData(), AT_SYMLINK_FOLLOW) == 0 ||
                (errno == ENOENT && ::linkat(out.fd(), "", dir, named.constData(), AT_EMPTY_PATH) == 0))
                break;
            if (errno != EEXIST || tries == 100) {
                const int err = errno;
                named.clear();
                return fail(err);
            }
        }
    }
    if (::renameat(dir, named.constData(), dir, name.constData()) != 0)
        return fail(errno);
    // The rename on the disk too; the new file is in place whatever this answers.
    (void)::fsync(dir);
    return Result::success();
}

} // namespace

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
    return ReadIni(section, key, file, nullptr);
}

QString ReadIni(const QString& section, const QString& key, const QString& file, QString* asUtf8)
{
    // Plain open/read/close: an activation reads forty times and QFile's bookkeeping
    // would cost more than the file's few hundred bytes. Only a regular file is read: a FIFO
    // would wait for a writer and a device might never end.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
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
    return inifile::lookup(content, section, key, nullptr, asUtf8);
}

Result WriteIni(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return WriteIniKeys(section, {{key, value}}, file);
}

namespace {

Result writeKeys(const QString& section, const KeyValues& keysInOrder, const QString& file)
{
    const auto [folder, name] = splitPath(file);
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return cannotWrite(errno);

    // Only a regular file is replaced: a save must never write where a link points, nor put a
    // file in place of a folder or a device.
    struct stat old = {};
    bool exists = ::fstatat(dir.fd(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return cannotRead(errno);
    QByteArray content;
    if (exists) {
        if (S_ISLNK(old.st_mode))
            return Result::failed(QStringLiteral("Ayar dosyası bir sembolik bağlantı, bağlantı üzerinden "
                                                 "yazılmaz. Bağlantıyı düz bir dosyayla değiştirip yeniden "
                                                 "kaydedin."));
        if (!S_ISREG(old.st_mode))
            return notRegular();
        // A file we cannot read must not be replaced by one that lacks its other entries.
        const Descriptor in(
            ::openat(dir.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!in || ::fstat(in.fd(), &old) != 0)
            return cannotRead(errno);
        if (!S_ISREG(old.st_mode)) // replaced since the look above
            return notRegular();
        if (const int err = readAll(in.fd(), content))
            return cannotRead(err);
    }

    for (const auto& [key, value] : keysInOrder) {
        inifile::Edit edit = inifile::assign(content, section, key, value);
        if (!edit)
            return Result::failed(edit.reason);
        content = std::move(edit.content);
    }
    return replace(dir.fd(), name, content, exists ? &old : nullptr);
}

} // namespace

Result WriteIniKeys(const QString& section, const KeyValues& keysInOrder, const QString& file)
{
    Result r = writeKeys(section, keysInOrder, file);
    // Which file, for whoever mends it.
    if (!r)
        r.detail = r.detail.isEmpty() ? file : file + QStringLiteral(" (") + r.detail + QLatin1Char(')');
    return r;
}

} // namespace ayarmodul
