/*
 * Starts socat joining two raw, non-echoing ptys whose links sit in a temporary folder, waits for
 * both links, and keeps the test's end open non-blocking. read and write work only on that one
 * descriptor through poll, so after a failed start (m_testFd still -1) read gives empty bytes and
 * write gives false. stop closes the descriptor before ending socat, first with SIGTERM and then
 * with SIGKILL, and it can run twice because the destructor calls it again.
 */
#include "support/ptypair.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const QString a = m_dir.filePath(QStringLiteral("A"));
    const QString b = m_dir.filePath(QStringLiteral("B"));
    m_socat.setStandardOutputFile(QProcess::nullDevice());
    m_socat.setStandardErrorFile(m_dir.filePath(QStringLiteral("socat.log")));
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + a,
                   QStringLiteral("pty,raw,echo=0,link=") + b});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return;
    }
    // socat makes the links only some time after it starts, so this checks for them every 10 ms
    // for up to 5 s.
    const QDeadlineTimer deadline(5000);
    while (!(QFileInfo::exists(a) && QFileInfo::exists(b)) && !deadline.hasExpired())
        QThread::msleep(10);
    if (!QFileInfo::exists(a) || !QFileInfo::exists(b)) {
        m_error = QStringLiteral("socat made no ptys");
        return;
    }
    // Held open for the pair's whole life, so nothing written in between is dropped.
    m_testFd = ::open(QFile::encodeName(QFileInfo(b).canonicalFilePath()).constData(),
                      O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_testFd < 0)
        m_error = QStringLiteral("cannot open the test's end");
}

PtyPair::~PtyPair()
{
    stop();
}

// Each step is guarded, so calling it again after an earlier stop does nothing.
void PtyPair::stop()
{
    if (m_testFd >= 0) {
        ::close(m_testFd);
        m_testFd = -1;
    }
    if (m_socat.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_socat.processId()), SIGTERM);
        if (!m_socat.waitForFinished(5000)) {
            ::kill(static_cast<pid_t>(m_socat.processId()), SIGKILL);
            m_socat.waitForFinished(5000);
        }
    }
}

QString PtyPair::programEnd() const
{
    return m_dir.filePath(QStringLiteral("A"));
}

QString PtyPair::programDevice() const
{
    // Resolves socat's link; once socat is gone and the link with it, this gives an empty string.
    return QFileInfo(programEnd()).canonicalFilePath();
}

bool PtyPair::linkAs(const QString& programFolder, int n) const
{
    QDir(programFolder).mkpath(QStringLiteral("ports"));
    const QString link = programFolder + QStringLiteral("/ports/COM") + QString::number(n);
    // QFile::link fails when the link name already exists, so a link left by an earlier pair is
    // removed first.
    QFile::remove(link);
    return QFile::link(programEnd(), link);
}

QByteArray PtyPair::read(int count, int timeoutMs, int quietMs)
{
    QByteArray got;
    if (m_testFd < 0)
        return got;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Until `count` bytes arrive, each poll waits for what is left of the deadline; after that
        // it waits only `quietMs` per chunk. With readAll, count 0 and timeout 0 make this true at
        // once, so reading ends at the first gap of `quietMs`.
        const bool enough = got.size() >= count;
        const int wait = enough ? quietMs : static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
        pollfd p{m_testFd, POLLIN, 0};
        // Ends on a timeout, a poll error, or a hangup with no data to read.
        if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[4096];
        const ssize_t n = ::read(m_testFd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_testFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_testFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // EAGAIN means the pty's buffer is full; a zero return also goes on to wait up to 5 s for
        // room before trying again.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{m_testFd, POLLOUT, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
    }
    return m_testFd >= 0;
}
