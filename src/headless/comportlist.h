#pragma once

#include "settings/devicesettings.h"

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
    bool busy = false;     // it could not be opened: another program holds it, or see below
    bool unusable = false; // no serial port there at all: the device is gone, or a plain file
    bool denied = false;   // this user may not open it (the dialout group): nobody need hold it
    QString reason;        // why it could not be opened, and what to do
    QString detail;        // the system's own words for it
    QString use; // what the settings keep on it: "teraziport: müşteri ekranı", "tartiport: terazi"
};

// COM1 to COM36 as the console numbers them (ports/ links or the Wine order), the numbers
// without a device left out. byIdFolder is /dev/serial/by-id but for tests.
QList<ComPortEntry> ListComPorts(const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

// Names the ports the settings keep the customer display and the scale on. Read from the saved
// keys only: listing the ports never writes to them, so nothing is asked of a scale here.
void NameSettings(QList<ComPortEntry>& ports, const ayarmodul::DeviceSettings& settings);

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
