#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QProcess;

// A private CUPS server for one test process: its own configuration, spool and log in a
// temporary folder, listening only on a unix socket there. Starting it points libcups (and the
// CUPS tools it runs) at it; the destructor stops it by its process id.
class CupsServer
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Empty when the server runs, else what went wrong, with the tail of its log.
    QString error() const { return m_error; }
    QString socketPath() const;

    // Points libcups and the CUPS tools at this server again (after another one was used).
    void use() const;

    // A raw queue whose bytes go unchanged to a listener on 127.0.0.1:port.
    bool addRawQueue(const QString& name, quint16 port, const QString& host = QStringLiteral("127.0.0.1"));
    // A queue with a driver (CUPS's sample Epson 9-pin), on the same kind of device.
    bool addDriverQueue(const QString& name, quint16 port);
    bool setDefault(const QString& name);
    bool reject(const QString& name);
    // Pauses the queue (cupsdisable): jobs wait, the printer is "stopped".
    bool disable(const QString& name, const QString& reason = {});
    // Sets an option of the queue (lpadmin -o key=value; a default is "name-default=value").
    bool setOption(const QString& name, const QString& key, const QString& value);
    // Cancels a job (cancel).
    bool cancel(int job);
    // Deletes a queue and its jobs (lpadmin -x).
    bool removeQueue(const QString& name);
    // Every job the server knows of, finished or not; "not-completed" for those still waiting. Only
    // the named queue's, when one is named.
    int jobCount(const QString& which = QStringLiteral("all"), const QString& queue = {}) const;
    // Sets the queue's printer-state-reasons as a printer would report them ("media-low-warning");
    // none clears them.
    bool setReasons(const QString& name, const QStringList& reasons);

    // Runs a CUPS tool against this server; false (with its output as a warning) when it fails.
    bool run(const QString& tool, const QStringList& args);

    // Stops the server now (by its pid); later calls to it fail as with no server at all.
    void stop();
    // Starts it again after stop(), on the same socket, with the queues it had; false (and
    // error() says why) when it does not answer.
    bool start();

    // Freezes the server (SIGSTOP) as a hung or far-away one: it takes connections and answers
    // nothing until resume().
    void pause();
    void resume();

    // Points libcups at a socket where no CUPS server listens.
    static void useNoServer();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QString m_error;
};

// Holds a server paused (SIGSTOP) for its lifetime, and wakes it after `wakeAfter` at the latest,
// so that code which blocks on a hung server lets its test end, and fail, instead of hanging.
class PausedServer
{
public:
    explicit PausedServer(CupsServer& server, std::chrono::seconds wakeAfter = std::chrono::seconds(60));
    ~PausedServer();

private:
    CupsServer& m_server;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_over = false;
    std::thread m_waker;
};

// A slow print server: a unix socket in front of a CupsServer's that passes every request on,
// but holds each Create-Job, Send-Document (with the document that follows it) and Cancel-Job
// request for the given time first, as a busy or far-away server does. A request held when its
// sender has gone is still passed on, as a network would. Point libcups at socketPath().
class SlowCupsProxy
{
public:
    SlowCupsProxy(const CupsServer& server, std::chrono::milliseconds createJob,
                  std::chrono::milliseconds sendDocument,
                  std::chrono::milliseconds cancelJob = std::chrono::milliseconds(0));
    ~SlowCupsProxy();
    SlowCupsProxy(const SlowCupsProxy&) = delete;
    SlowCupsProxy& operator=(const SlowCupsProxy&) = delete;

    // Empty when it listens, else why not.
    QString error() const { return m_error; }
    QString socketPath() const;
    // Requests held so far, and those passed on after their hold.
    int held() const;
    int passedOn() const;
    // Waits until every request held so far has been passed on, at most `wait`.
    bool drained(std::chrono::milliseconds wait) const;

private:
    void accepting();
    void relay(int from, int to, bool inspect);

    QTemporaryDir m_dir;
    QString m_upstream;
    std::chrono::milliseconds m_createJob, m_sendDocument, m_cancelJob;
    QString m_error;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    int m_held = 0, m_passed = 0;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A port on 127.0.0.1 where nothing listens: a printer switched off or unplugged. The port stays
// taken (bound, never listening) for the object's lifetime, so no one else gets it.
class DeadPort
{
public:
    DeadPort();
    ~DeadPort();
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A receipt printer on a loopback port: keeps the bytes of each connection, one job each. It
// never answers a status request, and a connection that only asked one is no job.
class PrinterListener : public QObject
{
    Q_OBJECT
public:
    PrinterListener();
    quint16 port() const { return m_server.serverPort(); }
    // Jobs received in full (the sender closed the connection), in order of arrival.
    QByteArrayList jobs;

private:
    QTcpServer m_server;
};
