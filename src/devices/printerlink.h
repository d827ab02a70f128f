#pragma once

#include "platform/serialport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace devices {

// How the print server reaches a queue's printer, read from the queue's device URI: the same
// way the program asks the printer for its own state.
struct PrinterLink
{
    enum class Kind
    {
        Server, // IPP, driverless and the rest: only the print server's state reasons tell
        Socket, // socket://host[:port]: TCP, 9100 by default
        Serial, // serial:/dev/...?baud=...: the tty at those line settings
        Usb     // usb://Make/Model?serial=...: the usblp node whose device ID matches
    };
    Kind kind = Kind::Server;
    QString host; // Socket
    quint16 port = 9100;
    QString device; // Serial
    LineSettings line;
    QString make, model, serial; // Usb; serial empty when the URI names none

    // For people: "TCP 127.0.0.1:9100", "seri /dev/ttyS0 9600 8N1", "USB EPSON TM-T20II".
    QString describe() const;
};

// Reads the URI as the print server's backends do; anything else, or a URI they would refuse,
// is Kind::Server.
PrinterLink LinkOf(const QString& deviceUri);

// An IEEE 1284 device ID ("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;SN:X4BG012345;"), its names
// taken as the print server's USB backend takes them for the queue's URI.
struct DeviceId
{
    QString make, model, serial;
    QStringList commands; // CMD: the command sets it speaks
    // ESC/POS is among its command sets, or the ID does not say: only then is DLE EOT sent,
    // which another language could print as text.
    bool speaksEscPos() const;
};
DeviceId ParseDeviceId(const QByteArray& id);

// A printer the kernel's USB printer driver holds: lpN, its node /dev/usb/lpN and its ID.
struct UsbNode
{
    QString name;
    QString node;
    DeviceId id;
};

// The printers under a sysfs root (<root>/class/usbmisc/lpN), in number order. The serial
// number comes from the USB device itself where the ID has none, as the backend takes it.
QList<UsbNode> UsbNodesUnder(const QString& sysfsRoot);

// The link's printer: same make and model (letter case aside) and, when the URI names one,
// the same serial number.
bool Matches(const PrinterLink& link, const DeviceId& id);

} // namespace devices
