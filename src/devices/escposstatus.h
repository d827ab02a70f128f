#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace devices {

// What a receipt printer says of itself to the real-time status requests DLE EOT 1 to 4.
struct PrinterStatus
{
    bool answered = false; // all four status bytes came, each of the right form
    bool offline = false;
    bool coverOpen = false;
    bool paperEnd = false;
    bool paperNearEnd = false;
    bool error = false;
    bool drawerPin3 = false; // the drawer kick-out connector's pin 3: the drawer's sensor
    QString unknownWhy;      // when !answered: a Turkish sentence
    QString unknownDetail;   // and the system's own words for it, when there are any
};

// Reads the four status bytes (printer, offline cause, error cause, roll paper sensor); not
// answered when they are fewer or a byte lacks its fixed bits. With `count` 1 only the printer
// status byte is read (the drawer's sensor is in it).
PrinterStatus DecodeStatus(const QByteArray& bytes, int count = 4);

// Asks one printer over TCP, asynchronously: DLE EOT n for n = 1 to `count` (4, or 1 for the
// printer status alone), one byte back for each. Emits finished() once, when all bytes came, the
// connection failed or the time is up; never before the event loop has turned once after the
// constructor, so a caller always hears it.
class StatusProbe final : public QObject
{
    Q_OBJECT
public:
    StatusProbe(const QString& address, quint16 port, int limitMs, QObject* parent = nullptr, int count = 4);
    const PrinterStatus& status() const { return m_status; }
    bool done() const { return m_done; }

signals:
    void finished();

private:
    void ask();
    void finish(const QString& why);

    QTcpSocket m_socket;
    QTimer m_limit;
    QByteArray m_bytes;
    QString m_systemSaid; // the socket's own words for a failure, for the detail
    int m_asked = 0;
    int m_count = 4;
    bool m_done = false;
    PrinterStatus m_status;
};

} // namespace devices
