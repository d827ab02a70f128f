#include "support/fakeusbnodes.h"

#include <QDir>
#include <QFile>

// A sysfs tree as the kernel lays one out for USB printers: class/usbmisc/lpN/device is the
// printer's interface, whose parent is the USB device with its serial number.
bool makeSysfs(const QString& root, const QList<FakeNode>& printers)
{
    for (int i = 0; i < printers.size(); ++i) {
        const QString usb = root + QStringLiteral("/devices/usb1/1-%1").arg(i + 1);
        const QString interface = usb + QStringLiteral("/1-%1:1.0").arg(i + 1);
        const QString lp = root + QStringLiteral("/class/usbmisc/lp%1").arg(i);
        if (!QDir().mkpath(interface) || !QDir().mkpath(lp) ||
            !QFile::link(interface, lp + QStringLiteral("/device")))
            return false;
        QFile id(interface + QStringLiteral("/ieee1284_id"));
        if (!id.open(QIODevice::WriteOnly) || id.write(printers[i].id + "\n") < 0)
            return false;
        if (!printers[i].usbSerial.isEmpty()) {
            QFile serial(usb + QStringLiteral("/serial"));
            if (!serial.open(QIODevice::WriteOnly) || serial.write(printers[i].usbSerial + "\n") < 0)
                return false;
        }
    }
    return true;
}
