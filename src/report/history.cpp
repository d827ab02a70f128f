#include "report/history.h"

#include "report/formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace history {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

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

// Waits for the lock on the clock: a run stopped while it held the lock must not keep this one,
// and the window it may run in, waiting for ever. 0, or the error (EWOULDBLOCK: time is up).
int lockWithin(int fd, std::chrono::milliseconds limit)
{
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::chrono::milliseconds pause = 1ms;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(pause, end - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// What an append needs to know of the file it appends to.
struct Shape
{
    qsizetype lines = 0;  // half a line at the end counts as one
    bool openEnd = false; // the last line has no line end: the next one must not be glued to it
    int error = 0;
};

// Read in pieces, never whole: only called for a file below RotateBytes.
Shape shapeOf(int fd, qint64 size)
{
    Shape s;
    char buf[65536];
    char last = '\n';
    for (qint64 at = 0; at < size;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            s.error = errno;
            return s;
        }
        if (n == 0)
            break;
        s.lines += std::count(buf, buf + n, '\n');
        last = buf[n - 1];
        at += n;
    }
    s.openEnd = last != '\n';
    s.lines += s.openEnd;
    return s;
}

// At most `limit` bytes from the end of a regular file; when that is not all of it (`cut`), from
// the first line that begins within them.
QByteArray readTail(const QString& path, qint64 limit, bool* cut = nullptr)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st = {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const qint64 from = std::max<qint64>(0, st.st_size - limit);
    QByteArray bytes(st.st_size - from, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + got, size_t(bytes.size() - got), from + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    if (from > 0)
        bytes.remove(0, bytes.indexOf('\n') + 1); // nothing at all when no line begins in it
    if (cut)
        *cut = from > 0;
    return bytes;
}

// Each line without its end; a last piece without one (half a line) is a line too.
QList<QByteArrayView> linesOf(const QByteArray& bytes)
{
    QList<QByteArrayView> lines;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        lines << QByteArrayView(bytes.constData() + at, end - at);
        at = end + 1;
    }
    return lines;
}

} // namespace

QString DefaultPath()
{
    // Qt 6.4 has no state location of its own.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/vorkasta/history.jsonl");
}

QString SetAsidePath(const QString& path)
{
    return path + QStringLiteral(".1");
}

std::optional<QString> Append(const QByteArray& line, const QString& path, int kept)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return path + QStringLiteral(": klasör oluşturulamadı");
    // The lock is a file of its own: the history is renamed aside now and then, and a run
    // waiting for a lock on the old file would then write into a file nobody reads.
    Fd lock(::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.get() < 0)
        return path + QStringLiteral(".lock: ") + errnoText(errno);
    if (const int err = lockWithin(lock.get(), LockWait))
        return path + QStringLiteral(".lock: ") +
               (err == EWOULDBLOCK ? QStringLiteral("başka bir çalışma kilidi %1 saniyedir bırakmıyor")
                                         .arg(LockWait.count() / 1000.0)
                                   : errnoText(err));

    const QByteArray name = QFile::encodeName(path);
    const auto openFile = [&name] {
        return ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    };
    Fd fd(openFile());
    struct stat st = {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return path + QStringLiteral(": ") + errnoText(errno);
    if (!S_ISREG(st.st_mode))
        return path + QStringLiteral(": düzenli bir dosya değil");
    // Past the size it is set aside unread, whatever it holds.
    Shape shape;
    if (st.st_size < RotateBytes) {
        shape = shapeOf(fd.get(), st.st_size);
        if (shape.error)
            return path + QStringLiteral(": ") + errnoText(shape.error);
    }
    if (st.st_size >= RotateBytes || shape.lines >= std::max(kept, 1)) {
        // A rename, not a rewrite: the runs are written once, and the file set aside replaces
        // the one set aside before.
        if (::rename(name.constData(), QFile::encodeName(SetAsidePath(path)).constData()) != 0)
            return path + QStringLiteral(": ") + errnoText(errno);
        fd.reset(openFile());
        if (fd.get() < 0)
            return path + QStringLiteral(": ") + errnoText(errno);
        shape = Shape();
    }
    // Half a line left by a power cut or a full disk stays half a line: the run starts anew.
    QByteArray whole;
    whole.reserve(line.size() + 2);
    if (shape.openEnd)
        whole += '\n';
    whole += line;
    if (!whole.endsWith('\n'))
        whole += '\n';
    if (!writeAll(fd.get(), whole.constData(), whole.size()))
        return path + QStringLiteral(": ") + errnoText(errno);
    return std::nullopt;
}

QList<Entry> Read(const QDateTime& since, const QString& path)
{
    bool olderCut = false;
    const QByteArray older = readTail(SetAsidePath(path), ReadBytes, &olderCut);
    const QByteArray newer = readTail(path, ReadBytes);
    const QList<QByteArrayView> olderLines = linesOf(older);
    const QList<QByteArrayView> newerLines = linesOf(newer);
    // The file was set aside when it held as many runs as are kept: the newer file's runs take
    // the places of its oldest ones. Of a file past the bound, which the history never writes,
    // every run read counts.
    const qsizetype kept = std::min<qsizetype>(olderLines.size(), Kept);
    const qsizetype fromOlder = olderCut ? kept : std::max<qsizetype>(0, kept - newerLines.size());
    const QList<QByteArrayView> lines = olderLines.mid(olderLines.size() - fromOlder) + newerLines;

    QList<Entry> entries;
    for (const QByteArrayView line : lines) {
        const QJsonObject run =
            QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size())).object();
        const QDateTime time = QDateTime::fromString(run[u"time"].toString(), Qt::ISODate);
        if (!time.isValid() || time < since)
            continue;
        for (const QJsonValue& value : run[u"devices"].toArray()) {
            const QJsonObject d = value.toObject();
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

std::optional<QString> AppendRun(const report::Report& run, const QString& path)
{
    return Append(report::FormatJson(run).toUtf8(), path);
}

} // namespace history
