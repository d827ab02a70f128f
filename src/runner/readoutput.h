#pragma once

#include <QObject>
#include <QString>

class QEventLoop;

struct Platform;

// Runs one console command at a time through the command interpreter and hands its output
// (standard output and standard error together) to the host as it arrives, in chunks of at
// most 256 bytes. ProcessCommand returns when the output has ended or a cancel was asked for;
// while it waits, the window's messages are handled, so the window stays alive and other
// handlers may run, even while the command writes nothing. Everything is reported by events
// raised on the caller's thread; nothing throws.
class ReadOutput final : public QObject
{
    Q_OBJECT
public:
    explicit ReadOutput(Platform& platform, QObject* parent = nullptr);
    ~ReadOutput() override;

    enum ErrorNumber : int
    {
        EmptyCommand = 1200,
        AlreadyRunning = 1201,
        NothingToCancel = 1202,
    };

    // The command to run. Assigning during a run changes only the stored text.
    QString SetCommand() const { return m_command; }
    void SetCommand(const QString& sCommandVal) { m_command = sCommandVal; }

    // True from the start of a run to its end, on every path, during every event of the run.
    bool Running() const { return m_running; }
    bool CancelRequested() const { return m_cancelRequested; }

    void ProcessCommand();
    // The current run stops at its next turn; the command itself goes on running unread.
    void CancelProcess();

    static constexpr int ChunkBytes = 256;

signals:
    void Error(const QString& description, int LastDLLError);
    void GotChunk(const QString& sChunk, bool LastChunk);
    void Complete();
    void Starting();

private:
    void RunCommand(const QString& command);

    Platform& m_platform;
    QString m_command;
    bool m_running = false;
    bool m_cancelRequested = false;
    QEventLoop* m_wait = nullptr; // the loop a run waits in, ended by a cancel
};
