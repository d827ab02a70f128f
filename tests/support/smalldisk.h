#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

// A folder on a tmpfs of its own, a few pages large, for tests that need a disk that fills up.
// The tmpfs is mounted in the private mount namespace of a child process and reached through
// /proc/PID/root, so this process and the servers it started keep the machine's mounts. Needs
// root; the child ends when this object goes, or when the test process dies (its stdin closes).
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (::geteuid() != 0) {
            m_error = QStringLiteral("a tmpfs of its own needs root");
            return;
        }
        const QString script =
            QStringLiteral("mount -t tmpfs -o size=%1,mode=0755 tmpfs \"$0\" && echo mounted && "
                           "exec cat >/dev/null")
                .arg(bytes);
        m_child.start(QStringLiteral("unshare"),
                      {"-m", "--propagation", "private", "sh", "-c", script, m_dir.path()});
        if (!m_child.waitForStarted(10000) || !m_child.waitForReadyRead(10000) ||
            m_child.readAllStandardOutput() != "mounted\n") {
            m_error = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(m_child.readAllStandardError());
            return;
        }
        m_path = QStringLiteral("/proc/%1/root%2").arg(m_child.processId()).arg(m_dir.path());
    }
    ~SmallDisk()
    {
        m_child.closeWriteChannel();
        if (!m_child.waitForFinished(10000))
            m_child.kill();
        m_child.waitForFinished(10000);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QStringList names() const
    {
        return QDir(m_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Fills the disk with the file "filler" until no more than `left` bytes are free.
    bool fill(qint64 left) const
    {
        const QString spare = m_path + QStringLiteral("/spare");
        if (left > 0 && !write(spare, QByteArray(left, 's')))
            return false;
        QFile f(m_path + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
        return f.error() != QFileDevice::NoError && (left == 0 || QFile::remove(spare));
    }
    bool empty() const { return QFile::remove(m_path + QStringLiteral("/filler")); }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
               f.flush();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_child;
    QString m_path;
    QString m_error;
};
