/*
 * Drives a serial port for writing. A port number and a "speed,parity,data,stop" string are kept;
 * opening maps the number to a device and opens it write-only with those settings. Text goes out
 * as one code page 1254 byte per character. New settings take effect at once on an open port and
 * otherwise at the next opening, and the number can change only while the port is closed. The file
 * also reads the effective user's login name and the open line's actual output speed.
 */
#include "platform/mscomm.h"

#include "base/cp1254.h"
#include "platform/comports.h"
#include "platform/qtserial.h"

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
    // Example: 3 gives "COM3", the name used in every message.
    return QStringLiteral("COM") + QString::number(n);
}

// One byte per character; a character the code page lacks goes out as '?', as the till's
// own conversion does, instead of failing the whole text.
QByteArray ansiBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Goes by code point, so a character outside the BMP becomes a single '?' rather than two.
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

} // namespace

QString LoginName()
{
    // Of the user the process runs as, not of the session it was started from.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A 16384-byte buffer holds the entry's strings. On failure or when no entry is found, the
    // name is empty.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

std::optional<LineSettings> ParseSerialSettings(const QString& text, const LineSettings& current)
{
    // An optional speed, then a parity letter N, E, O, M or S, one digit of data bits, and stop
    // bits 1, 1.5 or 2, in any case and spacing. Example: "9600,n,8,1" gives 9600, 'N', 8 and 10
    // stop tenths; ",E,7,2" keeps the current speed.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d*)\\s*,?\\s*([NEOMS])\\s*,\\s*(\\d)\\s*,\\s*(1|1\\.5|2)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    LineSettings line = current;
    if (!m.captured(1).isEmpty()) {
        bool ok = false;
        // A speed of 0, or one too large for int, fails the whole parse.
        line.speed = m.captured(1).toInt(&ok);
        if (!ok || line.speed <= 0)
            return std::nullopt;
    }
    line.parity = m.captured(2).toUpper().at(0).toLatin1();
    line.dataBits = m.captured(3).toInt();
    // The pattern allows one digit, so 0 to 4 and 9 are refused here.
    if (line.dataBits < 5 || line.dataBits > 8)
        return std::nullopt;
    const QString stop = m.captured(4);
    // 1.5 is the only case left, held as 15.
    line.stopTenths = stop == QStringLiteral("1") ? 10 : stop == QStringLiteral("2") ? 20 : 15;
    return line;
}

MSComm::MSComm() : m_port(std::make_unique<QSerialPort>()) {}

MSComm::~MSComm() = default; // QSerialPort closes an open port and drops its lock

SerialResult MSComm::CommPort(int number)
{
    // Refused while open, because the open device belongs to the old number.
    if (m_port->isOpen())
        return SerialResult::failed(QStringLiteral("port açıkken numarası değiştirilemez"));
    if (number < 1)
        return SerialResult::failed(
            QStringLiteral("Port numarası (%1) geçersiz. 1 ya da daha büyük bir port numarası seçin.")
                .arg(number));
    m_number = number;
    return Result::success();
}

SerialResult MSComm::Settings(const QString& settings)
{
    const std::optional<LineSettings> line = ParseSerialSettings(settings, m_line);
    if (!line)
        return SerialResult::failed(
            QStringLiteral("Port ayarı (\"%1\") geçersiz. Hızı bir sayı olarak kaydedin (örneğin 9600).")
                .arg(settings));
    // If the open port refuses the new settings, the old ones are restored, so m_line keeps
    // describing the port.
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
    return qtserial::ApplyLine(*m_port, m_line, portName(m_number));
}

SerialResult MSComm::PortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        // Also clears an error left on a port that was already closed.
        m_port->clearError();
        return Result::success();
    }
    if (m_port->isOpen())
        return SerialResult::failed(QStringLiteral("%1 zaten açık").arg(portName(m_number)));

    const QString device = ComPortDevice(m_number);
    if (device.isEmpty())
        return SerialResult::failed(
            QStringLiteral("%1 diye bir port yok. Aygıtı takın ya da port numarasını düzeltin.")
                .arg(portName(m_number)));
    // A settings failure ends the opening before the device is opened.
    if (SerialResult r = applyLine(); !r)
        return r;
    return qtserial::Open(*m_port, device, QIODevice::WriteOnly, portName(m_number));
}

bool MSComm::PortOpen() const
{
    return m_port->isOpen();
}

SerialResult MSComm::Output(const QString& text)
{
    if (!m_port->isOpen())
        return SerialResult::failed(QStringLiteral("port açık değil"));
    return qtserial::WriteAll(*m_port, ansiBytes(text), m_line.speed, portName(m_number));
}

std::optional<int> MSComm::LineSpeed() const
{
    if (!m_port->isOpen())
        return std::nullopt;
    // TCGETS2 reports the speed as a plain number, so non-standard rates read back as they are.
    struct termios2 t = {};
    if (::ioctl(m_port->handle(), TCGETS2, &t) != 0)
        return std::nullopt;
    return static_cast<int>(t.c_ospeed);
}

std::unique_ptr<SerialLine> MSCommPorts::MakeLine()
{
    // Each call makes a new, unopened line object.
    return std::make_unique<QtSerialLine>();
}
