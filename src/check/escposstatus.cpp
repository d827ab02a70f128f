/*
 * Asks a network receipt printer for its four status bytes over TCP and turns them into a
 * PrinterStatus. Once connected, StatusProbe sends one three-byte request at a time, with the last
 * byte counting up, and gathers answers until four bytes have come. A socket error or the
 * single-shot limit ends it early with a reason. finish() decodes whatever arrived and emits
 * finished() once.
 */
#include "check/escposstatus.h"

#include <QHostAddress>

namespace check {

PrinterStatus DecodeStatus(const QByteArray& bytes)
{
    PrinterStatus s;
    // Fewer than four bytes, none included, leave answered false with only a reason set.
    if (bytes.size() < 4) {
        s.unknownWhy = QStringLiteral("yazıcı durum bildirmedi");
        return s;
    }
    for (int i = 0; i < 4; ++i) {
        // Bits 1 and 4 are always set, bits 0 and 7 never: anything else is not a status byte.
        if ((quint8(bytes[i]) & 0x93) != 0x12) {
            s.unknownWhy = QStringLiteral("yazıcının durum yanıtı anlaşılamadı");
            return s;
        }
    }
    const quint8 printer = quint8(bytes[0]), offline = quint8(bytes[1]), error = quint8(bytes[2]),
                 paper = quint8(bytes[3]);
    s.answered = true;
    s.offline = printer & 0x08;
    s.coverOpen = offline & 0x04;
    s.paperEnd = (offline & 0x20) || (paper & 0x60);
    s.paperNearEnd = paper & 0x0C;
    s.error = (offline & 0x40) || (error & 0x68);
    return s;
}

StatusProbe::StatusProbe(const QString& address, quint16 port, int limitMs, QObject* parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("yazıcı 1 sn içinde yanıt vermedi")); });
    connect(&m_socket, &QTcpSocket::connected, this, &StatusProbe::ask);
    // Each byte answers one request. After the first ask m_asked is 1, so one byte in makes 1 ≥ 1
    // and asks again with 2 as the last byte.
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        m_bytes += m_socket.readAll();
        if (m_bytes.size() >= 4)
            finish({});
        else if (m_bytes.size() >= m_asked)
            ask();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this,
            [this] { finish(QStringLiteral("durum sorulamadı: ") + m_socket.errorString()); });
    m_limit.start(limitMs);
    m_socket.connectToHost(address, port);
}

void StatusProbe::ask()
{
    // One request at a time: printers answer them in order, and some drop a burst.
    ++m_asked;
    const char request[] = {0x10, 0x04, char(m_asked)};
    m_socket.write(request, 3);
}

void StatusProbe::finish(const QString& why)
{
    // The timer, a socket error and readyRead can each call this, and only the first call counts.
    if (m_done)
        return;
    m_done = true;
    m_limit.stop();
    m_status = DecodeStatus(m_bytes);
    if (!why.isEmpty() && !m_status.answered)
        m_status.unknownWhy = why;
    m_socket.abort();
    emit finished();
}

} // namespace check
