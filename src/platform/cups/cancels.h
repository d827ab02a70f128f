#pragma once

#include "platform/cups/connection.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <vector>

namespace cupsclient {

// The jobs this program handed over, from the moment the server numbered each until it is known
// to have ended or was cancelled, and the hand-offs under way: what the way out settles. Shared
// with the workers, which may outlive the printing object.
struct Ledger
{
    using Job = std::pair<QByteArray, int>;

    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    int handOffs = 0; // hand-offs under way: each may yet get a job from the server
    int cancels = 0;  // cancels on their way to the server
    int cancelled = 0;
    std::vector<Job> live;
    std::vector<Connection*> cuttable; // hand-offs' connections the way out may cut short
    QString why;                       // why the last cancel did not get through

    // Ends the wait of a request on it at once; only the descriptor is touched, while the
    // connection is registered (and so open).
    static void cutShort(Connection* c)
    {
        c->cut = true;
        ::shutdown(cups().httpGetFd(c->http), SHUT_RDWR);
    }

    // False once the program is on its way out: nothing more is handed over.
    bool beginHandOff()
    {
        std::lock_guard lock(mutex);
        if (closing)
            return false;
        ++handOffs;
        return true;
    }
    void endHandOff()
    {
        std::lock_guard lock(mutex);
        --handOffs;
        changed.notify_all();
    }
    bool ending()
    {
        std::lock_guard lock(mutex);
        return closing;
    }
    // A job the server has just numbered. False when the program is on its way out meanwhile:
    // the hand-off then goes no further and cancels it itself.
    bool created(const QByteArray& printer, int job)
    {
        std::lock_guard lock(mutex);
        live.emplace_back(printer, job);
        return !closing;
    }
    void ended(const QByteArray& printer, int job, bool byCancel)
    {
        std::lock_guard lock(mutex);
        if (const auto it = std::find(live.begin(), live.end(), Job(printer, job)); it != live.end()) {
            live.erase(it);
            cancelled += byCancel;
        }
        changed.notify_all();
    }
    void notCancelled(const QString& reason)
    {
        std::lock_guard lock(mutex);
        why = reason;
    }
};

// One hand-off, counted while it runs: the way out waits for it. Its connection may be cut
// short meanwhile (open() to close()), except while Create-Job waits for its answer: that
// answer is the job's number, which the way out needs to cancel it. Before it there is no job,
// after it the number is known.
class HandOff
{
public:
    explicit HandOff(Ledger& ledger) : m_ledger(ledger), m_on(ledger.beginHandOff()) {}
    ~HandOff()
    {
        close();
        if (m_on)
            m_ledger.endHandOff();
    }
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;
    explicit operator bool() const { return m_on; }

    // From now on the way out may cut the connection; at once when it has begun.
    void open(Connection* c)
    {
        close();
        if (!c || !c->http)
            return;
        std::lock_guard lock(m_ledger.mutex);
        m_connection = c;
        m_ledger.cuttable.push_back(c);
        if (m_ledger.closing)
            Ledger::cutShort(c);
    }
    // Before the connection goes elsewhere (or away), or a request that must not be cut.
    void close()
    {
        if (!m_connection)
            return;
        std::lock_guard lock(m_ledger.mutex);
        std::erase(m_ledger.cuttable, m_connection);
        m_connection = nullptr;
    }

private:
    Ledger& m_ledger;
    bool m_on;
    Connection* m_connection = nullptr;
};

// Cancels the job over a connection of its own; the ledger learns whether the server took it.
void cancelOn(Ledger& ledger, const QByteArray& printer, int job, std::chrono::milliseconds limit);

// The job's queue is gone with its document's connection closed; a fresh connection cancels it.
void cancelDocument(Ledger& ledger, std::shared_ptr<Connection> document, const QByteArray& printer, int job,
                    std::chrono::milliseconds limit);

// Counted in the ledger while on its way; never waits for it here.
template <typename Work> void cancelInBackground(const std::shared_ptr<Ledger>& ledger, Work work)
{
    {
        std::lock_guard lock(ledger->mutex);
        ++ledger->cancels;
    }
    std::thread([ledger, work = std::move(work)]() mutable {
        work();
        std::lock_guard lock(ledger->mutex);
        --ledger->cancels;
        ledger->changed.notify_all();
    }).detach();
}

// The failure is reported now; the cancel may wait on a server that has stopped answering.
void cancelLater(const std::shared_ptr<Ledger>& ledger, std::shared_ptr<Connection> document,
                 const QByteArray& printer, int job, std::chrono::milliseconds limit);

} // namespace cupsclient
