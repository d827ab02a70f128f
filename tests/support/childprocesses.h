#pragma once

#include <QFile>
#include <QList>
#include <filesystem>
#include <unistd.h>

// What a run may leave behind in this process: descriptors, and children that are still
// listed (running, or exited and never reaped).
inline int OpenDescriptorCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Fields of /proc/PID/stat after the command name: state, then the parent's pid.
inline bool ReadProcStat(qint64 pid, char* state, qint64* parent)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = s.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return false;
    *state = fields[0].isEmpty() ? '?' : fields[0][0];
    *parent = fields[1].toLongLong();
    return true;
}

inline QList<qint64> ChildrenOfThisProcess()
{
    QList<qint64> children;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        bool ok = false;
        const qint64 pid = QString::fromStdString(e.path().filename().string()).toLongLong(&ok);
        char state;
        qint64 parent;
        if (ok && ReadProcStat(pid, &state, &parent) && parent == ::getpid())
            children << pid;
    }
    return children;
}

// Running or sleeping, not a zombie waiting to be reaped.
inline bool IsAlive(qint64 pid)
{
    char state;
    qint64 parent;
    return ReadProcStat(pid, &state, &parent) && state != 'Z' && state != 'X';
}

// Threads of this process, the reapers of commands still running among them.
inline int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

inline bool IsListed(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}
