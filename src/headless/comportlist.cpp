/*
 * Gathers what the --ports mode shows. ListComPorts walks COM1 to COM36, resolves each number to a
 * device and tries to open it the way the display test does, recording whether it is free, busy,
 * denied or unusable. NameSettings marks the ports that the saved settings use, and
 * ListUsbPrinters reads USB printer identities from sysfs. Text that comes from a device, a link
 * or the system is made plain inside the two List functions, so FormatPortTable and FormatPortJson
 * pass it on unchanged.
 */
#include "headless/comportlist.h"

#include "base/plaintext.h"
#include "base/programfolder.h"
#include "devices/printerlink.h"
#include "devices/words.h"
#include "platform/comports.h"
#include "platform/mscomm.h"
#include "report/formats.h"
#include "settings/devicesettings.h"
#include "settings/keys.h"
#include "settings/storedport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <algorithm>

namespace headless {

// A number with no device and no ports/COMn link is left out entirely, so the list can have gaps,
// such as COM1 and COM5 only.
QList<ComPortEntry> ListComPorts(const QString& byIdFolder)
{
    QList<ComPortEntry> ports;
    // The by-id folder is read once for all numbers. A missing folder gives an empty list, and
    // byId then stays empty everywhere.
    const QFileInfoList byId =
        QDir(byIdFolder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    const QList<QSerialPortInfo> known = QSerialPortInfo::availablePorts();
    for (int n = 1; n <= 36; ++n) {
        ComPortEntry e;
        e.number = n;
        e.device = ComPortDevice(n);
        if (e.device.isEmpty()) {
            // A ports/COMn entry whose device is gone (unplugged, renamed) is what the installer
            // must see: listed, with why it cannot be used.
            const QFileInfo link(QDir(ProgramFolder()).filePath(QStringLiteral("ports/COM%1").arg(n)));
            // isSymLink holds even when the target no longer exists, so only a dangling ports/
            // link is listed here. Anything else at that path is skipped.
            if (!link.isSymLink())
                continue;
            e.device = link.symLinkTarget();
            e.busy = e.unusable = true;
            e.reason = words::PortDeviceGone(e.device);
            ports << e;
            continue;
        }
        // A regular file at the device path is listed as unusable without being opened.
        if (QFileInfo(e.device).isFile()) {
            e.busy = e.unusable = true;
            e.reason = words::PortNotSerial(e.device);
            ports << e;
            continue;
        }
        // canonicalFilePath follows the by-id link to its device. If several links lead to the
        // same device, the last one in the folder wins.
        for (const QFileInfo& link : byId)
            if (link.canonicalFilePath() == e.device)
                e.byId = link.fileName();
        for (const QSerialPortInfo& info : known) {
            if (info.systemLocation() == e.device) {
                e.maker = info.manufacturer();
                e.product = info.description();
            }
        }
        // The same opening as the display test: it fails where another program holds the port.
        MSComm port;
        SerialResult r = port.CommPort(n);
        if (r)
            r = port.PortOpen(true);
        port.PortOpen(false);
        // A permission failure is never also marked busy, and a successful open leaves both flags
        // false.
        e.denied = r.permissionDenied;
        e.busy = !r && !e.denied;
        e.reason = r.reason;
        e.detail = r.detail;
        ports << e;
    }
    // A device names itself (USB maker and product), and anyone who may change ports/ names a
    // link's target: plain text on the terminal and in the JSON.
    for (ComPortEntry& e : ports)
        for (QString* text : {&e.device, &e.byId, &e.maker, &e.product, &e.reason, &e.detail})
            *text = plaintext::Plain(*text);
    return ports;
}

// An unset or unreadable key gives an empty optional, which never equals a number, so it names no
// port. When the display and the scale keep the same number, both uses are joined with ", " on
// that entry.
void NameSettings(QList<ComPortEntry>& ports, const ayarmodul::DeviceSettings& settings)
{
    const std::optional<int> display = StoredPortNumber(settings.port);
    const std::optional<int> scale = StoredPortNumber(settings.scalePort);
    for (ComPortEntry& e : ports) {
        QStringList uses;
        if (display == e.number)
            uses << words::PortUse(keys::DisplayPort, QStringLiteral("display"));
        if (scale == e.number)
            uses << words::PortUse(keys::ScalePort, QStringLiteral("scale"));
        e.use = uses.join(QStringLiteral(", "));
    }
}

QList<UsbPrinterEntry> ListUsbPrinters(const QString& sysfsRoot)
{
    QList<UsbPrinterEntry> printers;
    for (const devices::UsbNode& n : devices::UsbNodesUnder(sysfsRoot))
        // The device names itself: plain text on the terminal and in the JSON.
        printers << UsbPrinterEntry{plaintext::Plain(n.node), plaintext::Plain(n.id.make),
                                    plaintext::Plain(n.id.model), plaintext::Plain(n.id.serial)};
    return printers;
}

namespace {

QString orDash(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("-") : s;
}

// With no printers this returns an empty string, so nothing follows the COM table.
QString usbTable(const QList<UsbPrinterEntry>& printers)
{
    if (printers.isEmpty())
        return {};
    QList<QStringList> rows{words::UsbPrinterHeaders()};
    for (const UsbPrinterEntry& p : printers)
        rows << QStringList{p.node, orDash(p.make), orDash(p.model), orDash(p.serial)};
    return report::AlignedRows(rows);
}

} // namespace

QString FormatPortTable(const QList<ComPortEntry>& ports, const QList<UsbPrinterEntry>& printers)
{
    // With no COM ports at all, a single line stands in for the table, and the USB table follows
    // it.
    if (ports.isEmpty())
        return words::NoComPorts() + QLatin1Char('\n') + usbTable(printers);
    QList<QStringList> rows{words::PortTableHeaders()};
    for (const ComPortEntry& e : ports)
        rows << QStringList{QStringLiteral("COM%1").arg(e.number),
                            e.device,
                            e.byId.isEmpty() ? QStringLiteral("-") : e.byId,
                            e.maker.isEmpty() ? QStringLiteral("-") : e.maker,
                            e.product.isEmpty() ? QStringLiteral("-") : e.product,
                            e.use.isEmpty() ? QStringLiteral("-") : e.use,
                            e.denied     ? words::PortDenied(e.reason)
                            : !e.busy    ? words::PortFree()
                            : e.unusable ? words::PortUnusable(e.reason)
                                         : words::PortBusy(e.reason)};
    QString out = report::AlignedRows(rows);
    // What would let this user open them, once below the table.
    if (std::any_of(ports.begin(), ports.end(), [](const ComPortEntry& e) { return e.denied; }))
        out += words::SerialPermissionFix() + QLatin1Char('\n');
    return out + usbTable(printers);
}

// The JSON has no field for unusable: such entries show as busy true, with their reason. Compact
// output plus a newline puts the whole document on one line.
QString FormatPortJson(const QList<ComPortEntry>& ports, const QString& host, const QString& time,
                       const QString& version, const QList<UsbPrinterEntry>& printers)
{
    QJsonArray usb;
    for (const UsbPrinterEntry& p : printers)
        usb.append(QJsonObject{{QStringLiteral("node"), p.node},
                               {QStringLiteral("make"), p.make},
                               {QStringLiteral("model"), p.model},
                               {QStringLiteral("serial"), p.serial}});
    QJsonArray list;
    for (const ComPortEntry& e : ports)
        list.append(QJsonObject{{QStringLiteral("com"), e.number},
                                {QStringLiteral("device"), e.device},
                                {QStringLiteral("byId"), e.byId},
                                {QStringLiteral("maker"), e.maker},
                                {QStringLiteral("product"), e.product},
                                {QStringLiteral("busy"), e.busy},
                                {QStringLiteral("denied"), e.denied},
                                {QStringLiteral("use"), e.use},
                                {QStringLiteral("reason"), e.reason},
                                {QStringLiteral("detail"), e.detail}});
    const QJsonObject doc{{QStringLiteral("host"), host},
                          {QStringLiteral("time"), time},
                          {QStringLiteral("version"), version},
                          {QStringLiteral("ports"), list},
                          {QStringLiteral("usbPrinters"), usb}};
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

} // namespace headless
