#pragma once

#include <QProcess>
#include <QString>
#include <csignal>

// Runs the porthold program on a device: another process holding the port as long as this
// object lives, or until kill().
class PortHolder
{
public:
    explicit PortHolder(const QString& device, const QString& mode = QString())
    {
        QStringList args{device};
        if (!mode.isEmpty())
            args << mode;
        m_process.start(QStringLiteral(PORTHOLD), args);
        m_process.waitForStarted(5000);
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(5000);
        m_firstLine = m_process.readLine().trimmed();
    }
    // Lets it go the normal way (it closes the port and removes its lock file), by process id
    // if it does not.
    ~PortHolder()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            kill();
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // "held" once it has the port, "busy <reason>" when it could not open it.
    QByteArray said() const { return m_firstLine; }

    // Ends it the hard way, as a crash would: its lock file stays behind.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_firstLine;
};
