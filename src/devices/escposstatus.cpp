#include "devices/escposstatus.h"

#include "devices/words.h"

#include <QHostAddress>
#include <algorithm>

namespace devices {

namespace {

QString socketWords(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Yazıcı durum portunda bağlantı kabul etmiyor.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Yazıcı bağlantıyı kapattı.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Adres bulunamadı.");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Ağa ulaşılamıyor.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Yazıcı yanıt vermedi.");
    default:
        return QStringLiteral("Yazıcıyla bağlantı kurulamadı.");
    }
}

} // namespace

PrinterStatus DecodeStatus(const QByteArray& bytes, int count)
{
    PrinterStatus s;
    count = std::clamp(count, 1, 4);
    if (bytes.size() < count) {
        s.unknownWhy = QStringLiteral("Yazıcı durum bildirmedi.");
        return s;
    }
    for (int i = 0; i < count; ++i) {
        // Bits 1 and 4 are always set, bits 0 and 7 never: anything else is not a status byte.
        if ((quint8(bytes[i]) & 0x93) != 0x12) {
            s.unknownWhy = QStringLiteral("Yazıcının durum yanıtı anlaşılamadı.");
            return s;
        }
    }
    const auto byte = [&](int i) { return i < count ? quint8(bytes[i]) : quint8(0x12); };
    const quint8 printer = byte(0), offline = byte(1), error = byte(2), paper = byte(3);
    s.answered = true;
    s.drawerPin3 = printer & 0x04;
    s.offline = printer & 0x08;
    s.coverOpen = offline & 0x04;
    s.paperEnd = (offline & 0x20) || (paper & 0x60);
    s.paperNearEnd = paper & 0x0C;
    s.error = (offline & 0x40) || (error & 0x68);
    return s;
}

StatusProbe::StatusProbe(const QString& address, quint16 port, int limitMs, QObject* parent, int count)
    : QObject(parent), m_count(std::clamp(count, 1, 4))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this, limitMs] { finish(words::StatusNotAnswered(limitMs)); });
    connect(&m_socket, &QTcpSocket::connected, this, &StatusProbe::ask);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        m_bytes += m_socket.readAll();
        if (m_bytes.size() >= m_count)
            finish({});
        else if (m_bytes.size() >= m_asked)
            ask();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        m_systemSaid = m_socket.errorString();
        finish(socketWords(e));
    });
    m_limit.start(limitMs);
    // On the next turn of the event loop: an address that fails at once (no route, a link-local
    // address without its interface) fails inside connectToHost(), and finished() must come
    // after the caller has connected to it.
    QMetaObject::invokeMethod(
        this, [this, address, port] { m_socket.connectToHost(address, port); }, Qt::QueuedConnection);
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
    if (m_done)
        return;
    m_done = true;
    m_limit.stop();
    m_status = DecodeStatus(m_bytes, m_count);
    if (!why.isEmpty() && !m_status.answered) {
        m_status.unknownWhy = why;
        m_status.unknownDetail = m_systemSaid;
    }
    m_socket.abort();
    emit finished();
}

} // namespace devices
