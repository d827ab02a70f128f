#pragma once

#include "platform/serialport.h"

#include <QString>
#include <memory>
#include <optional>

class QSerialPort;

// Line settings as a settings text gives them.
struct LineSettings
{
    int speed = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;
    int stopTenths = 10; // 10, 15 or 20: one, one and a half or two stop bits

    bool operator==(const LineSettings&) const = default;
};

// Reads "9600N,8,1" (or "9600,N,8,1") into `current`'s place: speed, parity letter, data
// bits, stop bits. A text without a speed ("N,8,1") keeps the speed of `current`. Nothing when
// the text is not of that form or a value is out of range.
std::optional<LineSettings> ParseSerialSettings(const QString& text, const LineSettings& current);

// The serial port object on Qt Serial Port. The port number and the settings are kept until the
// next opening; the device comes from ComPortDevice(), so a lock on the port is taken under the
// device's own name, where other programs look for it.
class MSComm final : public SerialPort
{
public:
    MSComm();
    ~MSComm() override;

    SerialResult CommPort(int number) override;
    SerialResult Settings(const QString& settings) override;
    SerialResult PortOpen(bool open) override;
    bool PortOpen() const override;
    SerialResult Output(const QString& text) override;

    std::optional<int> LineSpeed() const override;

private:
    SerialResult applyLine();

    std::unique_ptr<QSerialPort> m_port;
    int m_number = 1;
    LineSettings m_line;
};

// The login name of the user this program runs as ("" when the system knows none).
QString LoginName();

class MSCommPorts final : public SerialPorts
{
public:
    std::unique_ptr<SerialPort> MakePort() override { return std::make_unique<MSComm>(); }
};
