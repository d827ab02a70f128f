#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Line settings as a settings text gives them.
struct LineSettings
{
    int speed = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;
    int stopTenths = 10; // 10, 15 or 20: one, one and a half or two stop bits
    char flow = 'N';     // N none, H RTS/CTS, S XON/XOFF (a settings text has none)

    bool operator==(const LineSettings&) const = default;
};

// Reads "9600N,8,1" (or "9600,N,8,1") into `current`'s place: speed, parity letter, data
// bits, stop bits. A text without a speed ("N,8,1") keeps the speed of `current`. Nothing when
// the text is not of that form or a value is out of range.
std::optional<LineSettings> ParseSerialSettings(const QString& text, const LineSettings& current);

// A serial operation's result, and on failure whether it was refused for want of permission.
struct SerialResult : Result
{
    SerialResult(Result r) : Result(std::move(r)) {}
    // Hides Result::failed, so that `cond ? SerialResult : failed(...)` stays a SerialResult.
    static SerialResult failed(QString why) { return Result::failed(std::move(why)); }
    static SerialResult failed(QString why, QString detail)
    {
        SerialResult r = failed(std::move(why));
        r.detail = std::move(detail);
        return r;
    }
    // The port is there but this user may not open it.
    static SerialResult denied(const QString& why, QString detail = {})
    {
        SerialResult r = failed(why, std::move(detail));
        r.permissionDenied = true;
        return r;
    }
};

// One serial port object as the windows use it: a port number and a settings text for the
// next opening, opening and closing, and writing text. Every operation says whether it worked.
class SerialPort
{
public:
    virtual ~SerialPort() = default;

    // COM port number the next opening uses (1 and up).
    virtual SerialResult CommPort(int number) = 0;

    // Line settings such as "9600N,8,1": speed, parity, data bits, stop bits.
    virtual SerialResult Settings(const QString& settings) = 0;

    // True opens the port with the number and settings given; false closes it.
    virtual SerialResult PortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    // Writes the text as Windows-1254 bytes, in order, and returns once they have left:
    // closing right after loses nothing.
    virtual SerialResult Output(const QString& text) = 0;

    // The speed the driver of the open port holds now; nothing when the port is closed or the
    // driver does not tell.
    virtual std::optional<int> LineSpeed() const = 0;
};

// A serial line for an exchange of bytes with a device that answers (a scale's weight, a receipt
// printer's status): opened on a device at its line settings, written and read with time limits,
// closed. The calls block, for a worker thread; nothing of a window's port object is shared.
// A line may be made on one thread and opened, used and destroyed on another (one at a time).
class SerialLine
{
public:
    virtual ~SerialLine() = default;

    // Opens the device (/dev/ttyUSB0, or what a ports/COMn link names) at the line settings,
    // under the port's lock as the display's port takes it: a port another program holds does not
    // open. `name` is how messages call the port ("COM3", or the device itself when empty).
    virtual SerialResult open(const QString& device, const LineSettings& line, const QString& name = {}) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Drops what came in and was not read: a stale answer, a continuous device's old output.
    virtual void discardInput() = 0;

    // Writes the bytes and returns once they have left, or fails after a limit from their length.
    virtual SerialResult write(const QByteArray& bytes) = 0;

    // Appends what arrives to `into`: waits up to `waitMs` for the first byte, then takes whatever
    // has come. Nothing read within the wait is no failure; a device that went away is.
    virtual SerialResult read(QByteArray& into, int waitMs) = 0;
};

// Makes the serial port object of one window (each window owns its own) and serial lines.
class SerialPorts
{
public:
    virtual ~SerialPorts() = default;
    virtual std::unique_ptr<SerialPort> MakePort() = 0;
    virtual std::unique_ptr<SerialLine> MakeLine() = 0;
};
