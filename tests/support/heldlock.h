#pragma once

#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/file.h>

// Another run stopped while it held the history's lock: flock(1) holds the lock file as a run
// does while it writes, until this object goes.
class HeldLock
{
public:
    explicit HeldLock(const QString& lockFile)
    {
        m_holder.start(QStringLiteral("flock"), {lockFile, QStringLiteral("sleep"), QStringLiteral("120")});
        if (!m_holder.waitForStarted(10000))
            return;
        QFile lock(lockFile);
        m_held = QTest::qWaitFor(
            [&] {
                if (!lock.isOpen() && !lock.open(QIODevice::ReadOnly))
                    return false;
                const bool free = ::flock(lock.handle(), LOCK_EX | LOCK_NB) == 0;
                if (free)
                    ::flock(lock.handle(), LOCK_UN);
                return !free;
            },
            10000);
    }
    ~HeldLock()
    {
        m_holder.kill();
        m_holder.waitForFinished();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return m_held; }

private:
    QProcess m_holder;
    bool m_held = false;
};
