#pragma once

#include <QList>
#include <QString>

namespace headless {

// One COM number the console sees, for whoever fills in teraziport.
struct ComPortEntry
{
    int number = 0;
    QString device;        // /dev/ttyUSB0, links resolved
    QString byId;          // its name under /dev/serial/by-id, when it has one
    QString maker;         // USB manufacturer, when known
    QString product;       // USB product, when known
    bool busy = false;     // another program holds it (or it may not be opened)
    bool unusable = false; // no serial port there at all: the device is gone, or a plain file
    QString reason;        // why it could not be opened
};

// COM1 to COM36 as the console numbers them (ports/ links or the Wine order), the numbers
// without a device left out. byIdFolder is /dev/serial/by-id but for tests.
QList<ComPortEntry> ListComPorts(const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

// A receipt printer on USB, as the kernel's printer driver holds it: what a queue's
// usb://MAKE/MODEL?serial=SERIAL must name for the program to ask it for its state.
struct UsbPrinterEntry
{
    QString node; // /dev/usb/lp0
    QString make, model, serial;
};

// From the device IDs under sysfsRoot/class/usbmisc; nothing is opened or sent.
QList<UsbPrinterEntry> ListUsbPrinters(const QString& sysfsRoot = QStringLiteral("/sys"));

QString FormatPortTable(const QList<ComPortEntry>& ports, const QList<UsbPrinterEntry>& printers = {});
QString FormatPortJson(const QList<ComPortEntry>& ports, const QString& host, const QString& time,
                       const QString& version, const QList<UsbPrinterEntry>& printers = {});

} // namespace headless
