/*
 * Keeps a JSON-lines history, one run per line, that several runs may write at once. Append takes
 * an exclusive flock on a separate ".lock" file, appends the line with O_APPEND, then trims the
 * file to the newest `kept` lines while still holding that lock. Read parses each line on its own
 * and expands the "devices" array of every run at or after `since` into one Entry per device. Fd
 * closes each descriptor when it leaves scope, so every early return also releases the lock.
 */
#include "headless/history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace history {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Owns one POSIX descriptor; a negative value is a failed open and is never closed, and copying is
// deleted so the descriptor is closed exactly once.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// write may take fewer bytes than asked, so this loops: asked for 100 bytes, write returns 60, and
// the next call sends the remaining 40 from data+60. EINTR is retried; any other failure returns
// false with errno left for the caller's message.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The newest `kept` lines replace the file: written beside it and renamed over it, so that a
// crash leaves either the old file or the new one.
std::optional<QString> trim(const QString& path, int kept)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray all = file.readAll();
    file.close();
    // Only newline-terminated lines are counted. With 5 lines and kept 2, the loop moves `from`
    // past the first three newlines, so the last two lines are written out.
    qsizetype lines = all.count('\n');
    if (lines <= kept)
        return std::nullopt;
    qsizetype from = 0;
    while (lines > kept) {
        from = all.indexOf('\n', from) + 1;
        --lines;
    }
    // The temporary file sits beside the original, so the rename stays on one file system.
    const QByteArray temp = QFile::encodeName(path) + ".new";
    Fd out(::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return errnoText();
    // The fsync comes before the rename, so the new contents are on disk before they take the
    // history's name.
    if (!writeAll(out.get(), all.constData() + from, all.size() - from) || ::fsync(out.get()) != 0 ||
        ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read before unlink, which could overwrite it.
        const QString why = errnoText();
        ::unlink(temp.constData());
        return why;
    }
    return std::nullopt;
}

} // namespace

QString DefaultPath()
{
    // Qt 6.4 has no state location of its own.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored just like an unset one.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/vorkasta/history.jsonl");
}

std::optional<QString> Append(const QByteArray& line, const QString& path, int kept)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return path + QStringLiteral(": klasör oluşturulamadı");
    // The lock is a file of its own: the history itself is replaced when it is trimmed, and a
    // run waiting for a lock on the old file would then write into a file nobody reads.
    Fd lock(::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.get() < 0)
        return path + QStringLiteral(".lock: ") + errnoText();
    // This blocks until any other run releases the lock, and the lock is held until `lock` is
    // destroyed on return, so trim below also runs under it.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return path + QStringLiteral(".lock: ") + errnoText();
    Fd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        return path + QStringLiteral(": ") + errnoText();
    // A missing line break is added, so the next append starts its own line and trim's newline
    // count matches the number of runs.
    QByteArray whole = line;
    if (!whole.endsWith('\n'))
        whole += '\n';
    if (!writeAll(fd.get(), whole.constData(), whole.size()))
        return path + QStringLiteral(": ") + errnoText();
    // When trimming fails, the line has already been appended, yet the call still returns an
    // error.
    if (const auto failed = trim(path, kept))
        return path + QStringLiteral(": ") + *failed;
    return std::nullopt;
}

QList<Entry> Read(const QDateTime& since, const QString& path)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // An unopenable file gives an empty list. A line that is not a JSON object yields an empty
    // object with no valid time, and so is skipped.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonObject run = QJsonDocument::fromJson(line).object();
        const QDateTime time = QDateTime::fromString(run[u"time"].toString(), Qt::ISODate);
        if (!time.isValid() || time < since)
            continue;
        for (const QJsonValue& value : run[u"devices"].toArray()) {
            const QJsonObject d = value.toObject();
            // A missing "ok" counts as passed; a failure outranks a warning, which outranks a
            // non-empty reason. The slot stays unset unless it is a number.
            Entry e;
            e.time = time;
            e.kind = d[u"kind"].toString();
            if (d[u"slot"].isDouble())
                e.slot = d[u"slot"].toInt();
            // A device that was not checked passes with a reason.
            e.state = !d[u"ok"].toBool(true)               ? devices::State::Failed
                      : d[u"warning"].toBool()             ? devices::State::Warning
                      : !d[u"reason"].toString().isEmpty() ? devices::State::NotChecked
                                                           : devices::State::Ok;
            entries << e;
        }
    }
    return entries;
}

} // namespace history
