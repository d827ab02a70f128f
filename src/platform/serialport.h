#pragma once

#include "base/result.h"

#include <QString>
#include <memory>
#include <optional>

// A serial operation's result, and on failure whether it was refused for want of permission.
struct SerialResult : Result
{
    SerialResult(Result r) : Result(std::move(r)) {}
    // The port is there but this user may not open it: a setting can not fix that.
    bool permissionDenied = false;
    // Hides Result::failed, so that `cond ? SerialResult : failed(...)` stays a SerialResult.
    static SerialResult failed(QString why) { return Result::failed(std::move(why)); }
    static SerialResult denied(const QString& why)
    {
        SerialResult r = failed(why);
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

// Makes the serial port object of one window; each window owns its own.
class SerialPorts
{
public:
    virtual ~SerialPorts() = default;
    virtual std::unique_ptr<SerialPort> MakePort() = 0;
};
