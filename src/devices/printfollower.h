#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <chrono>

class Printing;
class QTimer;
struct JobState;

// Follows one submitted job on the event loop until the print server records how it ended, or
// the limit passes: a job handed to the queue is not yet a printed receipt.
class PrintFollower final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLimit{30000};

    PrintFollower(Printing& printing, const QString& printer, int job, std::chrono::milliseconds limit,
                  QObject* parent);

    int job() const { return m_job; }
    const QString& printer() const { return m_printer; }
    bool done() const { return m_done; }

    // Stops following now: the job is cancelled, so it never comes out later, and finished()
    // says it was not printed in the time it had.
    void giveUp();
    // The same without cancelling: the caller cancels the job itself.
    void stop();

signals:
    // Once: printed when the server recorded the job completed, else the reason in one line.
    // `detail`: the job's and the queue's reasons and messages in the server's own words.
    void finished(bool printed, const QString& reason, const QString& detail);

private:
    void ask(bool last);
    void answered(const JobState& state, bool last);
    void finish(bool printed, const QString& reason, const QString& detail = {});

    Printing& m_printing;
    QString m_printer;
    int m_job = 0;
    std::chrono::milliseconds m_limit;
    QElapsedTimer m_elapsed;
    QTimer* m_next = nullptr;
    int m_interval = 10;
    bool m_done = false;
};
