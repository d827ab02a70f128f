#include "headless/comportlist.h"

#include "base/plaintext.h"
#include "base/programfolder.h"
#include "devices/printerlink.h"
#include "platform/comports.h"
#include "platform/mscomm.h"
#include "report/formats.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <algorithm>

namespace headless {

QList<ComPortEntry> ListComPorts(const QString& byIdFolder)
{
    QList<ComPortEntry> ports;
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
            if (!link.isSymLink())
                continue;
            e.device = link.symLinkTarget();
            e.busy = e.unusable = true;
            e.reason = QStringLiteral("aygıt yok: ") + e.device;
            ports << e;
            continue;
        }
        if (QFileInfo(e.device).isFile()) {
            e.busy = e.unusable = true;
            e.reason = QStringLiteral("seri port değil, düzenli bir dosya: ") + e.device;
            ports << e;
            continue;
        }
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
        e.busy = !r;
        e.reason = r.reason;
        ports << e;
    }
    // A device names itself (USB maker and product), and anyone who may change ports/ names a
    // link's target: plain text on the terminal and in the JSON.
    for (ComPortEntry& e : ports)
        for (QString* text : {&e.device, &e.byId, &e.maker, &e.product, &e.reason})
            *text = plaintext::Plain(*text);
    return ports;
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

QString usbTable(const QList<UsbPrinterEntry>& printers)
{
    if (printers.isEmpty())
        return {};
    QList<QStringList> rows{{QStringLiteral("USB YAZICI"), QStringLiteral("ÜRETİCİ"), QStringLiteral("MODEL"),
                             QStringLiteral("SERİ NO")}};
    for (const UsbPrinterEntry& p : printers)
        rows << QStringList{p.node, orDash(p.make), orDash(p.model), orDash(p.serial)};
    return report::AlignedRows(rows);
}

} // namespace

QString FormatPortTable(const QList<ComPortEntry>& ports, const QList<UsbPrinterEntry>& printers)
{
    if (ports.isEmpty())
        return QStringLiteral("COM portu bulunamadı\n") + usbTable(printers);
    QList<QStringList> rows{{QStringLiteral("PORT"), QStringLiteral("AYGIT"), QStringLiteral("BY-ID"),
                             QStringLiteral("ÜRETİCİ"), QStringLiteral("ÜRÜN"), QStringLiteral("DURUM")}};
    for (const ComPortEntry& e : ports)
        rows << QStringList{QStringLiteral("COM%1").arg(e.number),
                            e.device,
                            e.byId.isEmpty() ? QStringLiteral("-") : e.byId,
                            e.maker.isEmpty() ? QStringLiteral("-") : e.maker,
                            e.product.isEmpty() ? QStringLiteral("-") : e.product,
                            !e.busy      ? QStringLiteral("boş")
                            : e.unusable ? QStringLiteral("KULLANILAMAZ: ") + e.reason
                                         : QStringLiteral("KULLANIMDA: ") + e.reason};
    return report::AlignedRows(rows) + usbTable(printers);
}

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
                                {QStringLiteral("reason"), e.reason}});
    const QJsonObject doc{{QStringLiteral("host"), host},
                          {QStringLiteral("time"), time},
                          {QStringLiteral("version"), version},
                          {QStringLiteral("ports"), list},
                          {QStringLiteral("usbPrinters"), usb}};
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

} // namespace headless
