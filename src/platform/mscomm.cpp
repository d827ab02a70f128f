#include "platform/mscomm.h"

#include "base/cp1254.h"
#include "platform/comports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

QString portName(int n)
{
    return QStringLiteral("COM") + QString::number(n);
}

// One byte per character; a character the code page lacks goes out as '?', as the till's
// own conversion does, instead of failing the whole text.
QByteArray ansiBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        std::optional<QByteArray> b;
        if (c < 0x10000) {
            const QChar ch(static_cast<char16_t>(c));
            b = cp1254::encode(QStringView(&ch, 1));
        }
        out += b ? *b : QByteArray("?");
    }
    return out;
}

// Whether this process may open the device for writing, by its owner, group and mode.
bool mayWrite(const QString& device)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EPERM;
}

} // namespace

QString LoginName()
{
    // Of the user the process runs as, not of the session it was started from.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

std::optional<LineSettings> ParseSerialSettings(const QString& text, const LineSettings& current)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d*)\\s*,?\\s*([NEOMS])\\s*,\\s*(\\d)\\s*,\\s*(1|1\\.5|2)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    LineSettings line = current;
    if (!m.captured(1).isEmpty()) {
        bool ok = false;
        line.speed = m.captured(1).toInt(&ok);
        if (!ok || line.speed <= 0)
            return std::nullopt;
    }
    line.parity = m.captured(2).toUpper().at(0).toLatin1();
    line.dataBits = m.captured(3).toInt();
    if (line.dataBits < 5 || line.dataBits > 8)
        return std::nullopt;
    const QString stop = m.captured(4);
    line.stopTenths = stop == QStringLiteral("1") ? 10 : stop == QStringLiteral("2") ? 20 : 15;
    return line;
}

MSComm::MSComm() : m_port(std::make_unique<QSerialPort>()) {}

MSComm::~MSComm() = default; // QSerialPort closes an open port and drops its lock

SerialResult MSComm::CommPort(int number)
{
    if (m_port->isOpen())
        return SerialResult::failed(QStringLiteral("port açıkken numarası değiştirilemez"));
    if (number < 1)
        return SerialResult::failed(QStringLiteral("geçersiz port numarası: %1").arg(number));
    m_number = number;
    return Result::success();
}

SerialResult MSComm::Settings(const QString& settings)
{
    const std::optional<LineSettings> line = ParseSerialSettings(settings, m_line);
    if (!line)
        return SerialResult::failed(QStringLiteral("geçersiz port ayarı: \"%1\"").arg(settings));
    const LineSettings before = m_line;
    m_line = *line;
    if (!m_port->isOpen())
        return Result::success(); // taken at the next opening
    SerialResult r = applyLine();
    if (!r)
        m_line = before;
    return r;
}

SerialResult MSComm::applyLine()
{
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (m_line.parity) {
    case 'E':
        parity = QSerialPort::EvenParity;
        break;
    case 'O':
        parity = QSerialPort::OddParity;
        break;
    case 'M':
        parity = QSerialPort::MarkParity;
        break;
    case 'S':
        parity = QSerialPort::SpaceParity;
        break;
    default:
        break;
    }
    // termios has no one and a half stop bits, and Qt would quietly set one instead.
    if (m_line.stopTenths == 15)
        return SerialResult::failed(
            QStringLiteral("%1: 1,5 stop biti desteklenmiyor").arg(portName(m_number)));
    const QSerialPort::StopBits stop = m_line.stopTenths == 20 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    const bool ok = m_port->setBaudRate(m_line.speed) &&
                    m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_line.dataBits)) &&
                    m_port->setParity(parity) && m_port->setStopBits(stop) &&
                    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        return SerialResult::failed(
            QStringLiteral("%1 bu ayarları kabul etmedi: %2").arg(portName(m_number), m_port->errorString()));
    return Result::success();
}

SerialResult MSComm::PortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        m_port->clearError();
        return Result::success();
    }
    if (m_port->isOpen())
        return SerialResult::failed(QStringLiteral("%1 zaten açık").arg(portName(m_number)));

    const QString device = ComPortDevice(m_number);
    if (device.isEmpty())
        return SerialResult::failed(QStringLiteral("%1 yok").arg(portName(m_number)));
    m_port->clearError();
    m_port->setPortName(device);
    if (SerialResult r = applyLine(); !r)
        return r;
    if (!m_port->open(QIODevice::WriteOnly)) {
        // Qt takes a lock file under the device's name before opening; a port another program
        // holds shows as a permission error too, so the device's own mode tells them apart.
        const bool denied = !mayWrite(device);
        const QString why = denied ? QStringLiteral("bu kullanıcının erişim izni yok")
                            : m_port->error() == QSerialPort::PermissionError
                                ? QStringLiteral("başka bir program kullanıyor")
                                : m_port->errorString();
        m_port->clearError();
        const QString text = QStringLiteral("%1 (%2) açılamadı: %3").arg(portName(m_number), device, why);
        if (denied)
            return SerialResult::denied(text);
        return SerialResult::failed(text);
    }
    return Result::success();
}

bool MSComm::PortOpen() const
{
    return m_port->isOpen();
}

SerialResult MSComm::Output(const QString& text)
{
    if (!m_port->isOpen())
        return SerialResult::failed(QStringLiteral("port açık değil"));
    const QByteArray bytes = ansiBytes(text);
    if (bytes.isEmpty())
        return Result::success();

    // Time for the bytes at the line speed (10 bits each), and a margin for the driver.
    const qint64 allowedMs = 2000 + bytes.size() * 10000LL / std::max(1, m_line.speed);
    QElapsedTimer timer;
    timer.start();
    const auto failed = [&](const QString& why) {
        return SerialResult::failed(QStringLiteral("%1 yazılamadı: %2").arg(portName(m_number), why));
    };

    if (m_port->write(bytes) != bytes.size())
        return failed(m_port->errorString());
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = allowedMs - timer.elapsed();
        if (left <= 0)
            return failed(QStringLiteral("zaman aşımı"));
        if (!m_port->waitForBytesWritten(static_cast<int>(left)) &&
            m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError)
            return failed(m_port->errorString());
    }
    // The driver has them; wait until they are on the line, so that closing now cuts nothing.
    for (;;) {
        int queued = 0;
        if (::ioctl(m_port->handle(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (timer.elapsed() >= allowedMs)
            return failed(QStringLiteral("zaman aşımı"));
        QThread::msleep(2);
    }
    return Result::success();
}

std::optional<int> MSComm::LineSpeed() const
{
    if (!m_port->isOpen())
        return std::nullopt;
    struct termios2 t = {};
    if (::ioctl(m_port->handle(), TCGETS2, &t) != 0)
        return std::nullopt;
    return static_cast<int>(t.c_ospeed);
}
