#include "platform/qtserial.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Whether this process may open the device for writing, by its owner, group and mode.
bool mayWrite(const QString& device)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(device).constData(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EPERM;
}

} // namespace

namespace qtserial {

SerialResult ApplyLine(QSerialPort& port, const LineSettings& line, const QString& name)
{
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (line.parity) {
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
    if (line.stopTenths == 15)
        return SerialResult::failed(
            QStringLiteral("%1 1,5 stop bitini desteklemiyor. Ayarda 1 ya da 2 stop biti seçin.").arg(name));
    const QSerialPort::StopBits stop = line.stopTenths == 20 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    const QSerialPort::FlowControl flow = line.flow == 'H'   ? QSerialPort::HardwareControl
                                          : line.flow == 'S' ? QSerialPort::SoftwareControl
                                                             : QSerialPort::NoFlowControl;
    const bool ok = port.setBaudRate(line.speed) &&
                    port.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits)) &&
                    port.setParity(parity) && port.setStopBits(stop) && port.setFlowControl(flow);
    if (!ok)
        return SerialResult::failed(
            QStringLiteral("%1 bu hat ayarlarını kabul etmedi. Aygıtın desteklediği hızı ve biçimi seçin.")
                .arg(name),
            port.errorString());
    return Result::success();
}

SerialResult Open(QSerialPort& port, const QString& given, int mode, const QString& name)
{
    // The lock file goes by the device's own name, where other programs look for it, never by a
    // link's (ports/COM3, /dev/serial/by-id/...).
    const QString real = QFileInfo(given).canonicalFilePath();
    const QString device = real.isEmpty() ? given : real;
    port.clearError();
    port.setPortName(device);
    if (port.open(QIODevice::OpenMode(mode)))
        return Result::success();
    // Qt takes a lock file under the device's name before opening; a port another program holds
    // shows as a permission error too, so the device's own mode tells them apart.
    const bool denied = !mayWrite(device);
    const bool busy = !denied && port.error() == QSerialPort::PermissionError;
    const QString system = port.errorString();
    port.clearError();
    const QString which =
        name == given || name == device ? device : QStringLiteral("%1 (%2)").arg(name, device);
    // The system's words go into the detail; the reason says what to do.
    if (denied)
        return SerialResult::denied(QStringLiteral("%1 açılamadı.").arg(which), system);
    if (busy)
        return SerialResult::failed(
            QStringLiteral("%1 başka bir program kullanıyor. O programı kapatıp yeniden test edin.")
                .arg(which),
            system);
    return SerialResult::failed(
        QStringLiteral("%1 açılamadı. Aygıtın takılı ve açık olduğunu kontrol edip yeniden test edin.")
            .arg(which),
        system);
}

SerialResult WriteAll(QSerialPort& port, const QByteArray& bytes, int speed, const QString& name)
{
    if (!port.isOpen())
        return SerialResult::failed(QStringLiteral("port açık değil"));
    if (bytes.isEmpty())
        return Result::success();
    // Time for the bytes at the line speed (10 bits each), and a margin for the driver.
    const qint64 allowedMs = 2000 + bytes.size() * 10000LL / std::max(1, speed);
    QElapsedTimer timer;
    timer.start();
    const auto failed = [&](const QString& why) {
        return SerialResult::failed(
            QStringLiteral("%1 portuna yazılamadı. Aygıtın kablosunu kontrol edip yeniden test edin.")
                .arg(name),
            why);
    };
    if (port.write(bytes) != bytes.size())
        return failed(port.errorString());
    while (port.bytesToWrite() > 0) {
        const qint64 left = allowedMs - timer.elapsed();
        if (left <= 0)
            return failed(QStringLiteral("zaman aşımı"));
        if (!port.waitForBytesWritten(static_cast<int>(left)) && port.error() != QSerialPort::TimeoutError &&
            port.error() != QSerialPort::NoError)
            return failed(port.errorString());
    }
    // The driver has them; wait until they are on the line.
    for (;;) {
        int queued = 0;
        if (::ioctl(port.handle(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (timer.elapsed() >= allowedMs)
            return failed(QStringLiteral("zaman aşımı"));
        QThread::msleep(2);
    }
    return Result::success();
}

} // namespace qtserial

QtSerialLine::QtSerialLine() = default;

QtSerialLine::~QtSerialLine() = default; // QSerialPort closes an open port and drops its lock

SerialResult QtSerialLine::open(const QString& device, const LineSettings& line, const QString& name)
{
    if (m_port && m_port->isOpen())
        return SerialResult::failed(QStringLiteral("%1 zaten açık").arg(m_name));
    // Made here, so that it belongs to the thread that uses it: its notifiers must.
    if (!m_port)
        m_port = std::make_unique<QSerialPort>();
    m_name = name.isEmpty() ? device : name;
    m_line = line;
    if (SerialResult r = qtserial::ApplyLine(*m_port, line, m_name); !r)
        return r;
    return qtserial::Open(*m_port, device, QIODevice::ReadWrite, m_name);
}

void QtSerialLine::close()
{
    if (!m_port)
        return;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

bool QtSerialLine::isOpen() const
{
    return m_port && m_port->isOpen();
}

void QtSerialLine::discardInput()
{
    if (!isOpen())
        return;
    // What the driver holds, and what Qt already took from it.
    ::tcflush(int(m_port->handle()), TCIFLUSH);
    m_port->readAll();
}

SerialResult QtSerialLine::write(const QByteArray& bytes)
{
    if (!isOpen())
        return SerialResult::failed(QStringLiteral("port açık değil"));
    return qtserial::WriteAll(*m_port, bytes, m_line.speed, m_name);
}

SerialResult QtSerialLine::read(QByteArray& into, int waitMs)
{
    if (!isOpen())
        return SerialResult::failed(QStringLiteral("port açık değil"));
    if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(std::max(0, waitMs))) {
        const QSerialPort::SerialPortError e = m_port->error();
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
            const QString why = m_port->errorString();
            m_port->clearError();
            return SerialResult::failed(
                QStringLiteral("%1 portundan okunamadı. Aygıtın kablosunu kontrol edip yeniden test edin.")
                    .arg(m_name),
                why);
        }
        m_port->clearError();
        return Result::success();
    }
    into += m_port->readAll();
    return Result::success();
}
