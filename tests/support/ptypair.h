#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A pair of connected ptys made by socat: what the program writes to one end (the "program
// end", which a ports/COMn link points at) arrives byte for byte at the other end, which the
// test reads. socat is started here and stopped by its process id.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Empty when the pair is up, else what went wrong.
    QString error() const { return m_error; }

    QString programEnd() const;    // socat's link to the program's pty
    QString programDevice() const; // that pty's real name, /dev/pts/N
    // Makes <folder>/ports/COMn point at the program's end.
    bool linkAs(const QString& programFolder, int n) const;

    // Reads from the test's end until `count` bytes came or `timeoutMs` passed, then waits
    // `quietMs` more to catch anything sent beyond them.
    QByteArray read(int count, int timeoutMs = 5000, int quietMs = 300);
    // Everything that arrives until nothing more came for `quietMs`.
    QByteArray readAll(int quietMs = 300) { return read(0, 0, quietMs); }

    // Sends bytes from the test's end to the program's, as a device answering would.
    bool write(const QByteArray& bytes);
    // The test's end, non-blocking, for a fake device that watches it (a socket notifier, a thread).
    int testDescriptor() const { return m_testFd; }

    // Stops socat now: the ptys vanish, and a program writing to its end gets an error.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_testFd = -1;
    QString m_error;
};
