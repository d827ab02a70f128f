#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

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
    bool addRawQueue(const QString& name, quint16 port);
    bool setDefault(const QString& name);
    bool reject(const QString& name);
    // Every job the server knows of, finished or not.
    int jobCount() const;

    // Stops the server now (by its pid); later calls to it fail as with no server at all.
    void stop();
    // Starts it again after stop(), on the same socket, with the queues it had; false (and
    // error() says why) when it does not answer.
    bool start();

    // Points libcups at a socket where no CUPS server listens.
    static void useNoServer();

private:
    bool run(const QString& tool, const QStringList& args);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QString m_error;
};

// A receipt printer on a loopback port: keeps the bytes of each connection, one job each.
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
