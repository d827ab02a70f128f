#pragma once

#include "platform/serialport.h"

#include <QString>
#include <memory>

class QSerialPort;

// What the window's port object and the serial lines share on Qt Serial Port.
namespace qtserial {

// Sets speed, data bits, parity and stop bits on the port (open or not); `name` goes into the
// message when the driver refuses them.
SerialResult ApplyLine(QSerialPort& port, const LineSettings& line, const QString& name);

// Opens `device` in `mode` under Qt's lock file. A refusal says why in Turkish: the user's want of
// permission (SerialResult::denied), a port another program holds, or Qt's own words.
SerialResult Open(QSerialPort& port, const QString& device, int mode, const QString& name);

// Writes the bytes and waits until they are on the line, so that closing right after cuts nothing;
// the limit grows with their time at the line speed.
SerialResult WriteAll(QSerialPort& port, const QByteArray& bytes, int speed, const QString& name);

} // namespace qtserial

// A serial line on Qt Serial Port.
class QtSerialLine final : public SerialLine
{
public:
    QtSerialLine();
    ~QtSerialLine() override;

    SerialResult open(const QString& device, const LineSettings& line, const QString& name = {}) override;
    void close() override;
    bool isOpen() const override;
    void discardInput() override;
    SerialResult write(const QByteArray& bytes) override;
    SerialResult read(QByteArray& into, int waitMs) override;

private:
    std::unique_ptr<QSerialPort> m_port; // made at the first opening, in the opening thread
    LineSettings m_line;
    QString m_name;
};
