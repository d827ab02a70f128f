#pragma once

#include "platform/serialport.h"

#include <QString>
#include <memory>
#include <optional>

class QSerialPort;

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
    std::unique_ptr<SerialLine> MakeLine() override;
};
