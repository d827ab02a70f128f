/*
 * Reads a queue's device URI into a PrinterLink the way the print server's socket, serial and usb
 * backends read it. It also lists the kernel's USB printer nodes with their IEEE 1284 IDs, so that
 * Matches can pair a usb link with its node. LinkOf picks the scheme and hands the rest to one
 * parser each. Each parser returns a default Server link on input it cannot take, so such a
 * printer is not asked directly. ParseDeviceId normalises maker and model so they compare with the
 * URI's names, and UsbNodesUnder reads every lpN under a sysfs root in number order.
 */
#include "devices/printerlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace devices {

namespace {

QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

PrinterLink socketLink(const QString& rest)
{
    PrinterLink link;
    // host[:port], then a path or options the backend reads and we need not
    qsizetype end = 0;
    // The authority ends at the first '/' or '?', whichever comes first; everything after it is
    // ignored.
    while (end < rest.size() && rest[end] != QLatin1Char('/') && rest[end] != QLatin1Char('?'))
        ++end;
    QString authority = rest.left(end);
    // lastIndexOf drops all the user info: "user@host:9100" leaves "host:9100".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.mid(at + 1);
    QString host, port;
    // A bracketed address: "[::1]:9100" gives host "::1" and port "9100"; a missing ']' or
    // anything but ":port" after it gives a Server link.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype end = authority.indexOf(QLatin1Char(']'));
        if (end < 0)
            return link;
        host = authority.mid(1, end - 1);
        const QString after = authority.mid(end + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return link;
        port = after.mid(1);
    } else {
        // Unbracketed text splits at the first colon, so "fe80::1" gives host "fe80" and port
        // ":1", which toUInt refuses, and the link stays Server.
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        host = colon < 0 ? authority : authority.left(colon);
        port = colon < 0 ? QString() : authority.mid(colon + 1);
    }
    // The host is decoded only after splitting, so a percent-encoded ':' or ']' cannot move the
    // split.
    host = decoded(host);
    if (host.isEmpty())
        return link;
    // An empty port keeps 9100, so "host" and "host:" both give port 9100.
    if (!port.isEmpty()) {
        bool ok = false;
        const uint n = port.toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return link;
        link.port = quint16(n);
    }
    link.kind = PrinterLink::Kind::Socket;
    link.host = host;
    return link;
}

// The serial backend's options, in their order, with its own rules: seven bits bring even
// parity, "space" is eight bits without parity, "mark" seven bits without parity and two stop
// bits; DTR/DSR flow is no flow control on Linux.
void applySerialOption(LineSettings& line, const QString& name, const QString& value)
{
    // Parity and flow compare the lowercased value; baud, bits and stop compare the value as
    // given.
    const QString v = value.toLower();
    if (name == QLatin1String("baud")) {
        bool ok = false;
        const int speed = value.toInt(&ok);
        // A baud that is not a positive number is ignored, so the line keeps its earlier speed.
        if (ok && speed > 0)
            line.speed = speed;
    } else if (name == QLatin1String("bits")) {
        // Options apply in URI order, so a later one overrides: "bits=7+parity=odd" ends as 7O1,
        // while "parity=odd+bits=7" ends as 7E1.
        if (value == QLatin1String("7")) {
            line.dataBits = 7;
            line.parity = 'E';
        } else if (value == QLatin1String("8")) {
            line.dataBits = 8;
            line.parity = 'N';
        }
    } else if (name == QLatin1String("parity")) {
        if (v == QLatin1String("even")) {
            line.parity = 'E';
        } else if (v == QLatin1String("odd")) {
            line.parity = 'O';
        } else if (v == QLatin1String("none")) {
            line.parity = 'N';
        } else if (v == QLatin1String("space")) {
            line.dataBits = 8;
            line.parity = 'N';
        } else if (v == QLatin1String("mark")) {
            line.dataBits = 7;
            line.parity = 'N';
            line.stopTenths = 20;
        }
    } else if (name == QLatin1String("flow")) {
        // Unknown flow values leave the earlier setting unchanged, as do unknown bits, parity and
        // stop values.
        if (v == QLatin1String("none") || v == QLatin1String("dtrdsr"))
            line.flow = 'N';
        else if (v == QLatin1String("soft"))
            line.flow = 'S';
        else if (v == QLatin1String("hard") || v == QLatin1String("rtscts"))
            line.flow = 'H';
    } else if (name == QLatin1String("stop")) {
        if (value == QLatin1String("1"))
            line.stopTenths = 10;
        else if (value == QLatin1String("2"))
            line.stopTenths = 20;
    }
}

PrinterLink serialLink(QString rest)
{
    PrinterLink link;
    rest = decoded(rest);
    // The whole rest is decoded first, so an encoded '?', '&' or '+' acts as a separator below;
    // "///dev/ttyS0" becomes "/dev/ttyS0".
    if (rest.startsWith(QLatin1String("///")))
        rest = rest.mid(2);
    const QString device = rest.section(QLatin1Char('?'), 0, 0);
    // Only a device: the program opens it for reading and writing, maybe as root.
    if (!device.startsWith(QLatin1String("/dev/")) ||
        device.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return link;
    link.kind = PrinterLink::Kind::Serial;
    link.device = device;
    const QString options = rest.section(QLatin1Char('?'), 1);
    // Both '&' and '+' separate options; the option names are lowercased before applySerialOption
    // compares them.
    for (const QString& option : QString(options)
                                     .replace(QLatin1Char('&'), QLatin1Char('+'))
                                     .split(QLatin1Char('+'), Qt::SkipEmptyParts))
        applySerialOption(link.line, option.section(QLatin1Char('='), 0, 0).toLower(),
                          option.section(QLatin1Char('='), 1));
    return link;
}

PrinterLink usbLink(const QString& rest)
{
    PrinterLink link;
    // A slash at index 0, or no slash, means no maker, so the link stays Server.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return link;
    const QString path = rest.mid(slash + 1);
    const QString make = decoded(rest.left(slash));
    // The make is cut at the first '/', so the model keeps any further slashes; only its part
    // before '?' is used.
    const QString model = decoded(path.section(QLatin1Char('?'), 0, 0));
    if (make.isEmpty() || model.isEmpty())
        return link;
    link.kind = PrinterLink::Kind::Usb;
    link.make = make;
    link.model = model;
    // Only "serial" is read; if it appears more than once, the last one wins.
    for (const QString& option :
         path.section(QLatin1Char('?'), 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (option.section(QLatin1Char('='), 0, 0) == QLatin1String("serial"))
            link.serial = decoded(option.section(QLatin1Char('='), 1));
    return link;
}

QString readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 4096 bytes are read; an unopenable file gives an empty string, which the caller
    // treats as no serial.
    return QString::fromUtf8(f.read(4096)).trimmed();
}

} // namespace

QString PrinterLink::describe() const
{
    switch (kind) {
    case Kind::Socket:
        // A host containing ':' is bracketed again, so ::1 port 9100 shows as "TCP [::1]:9100".
        return QStringLiteral("TCP %1:%2")
            .arg(host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host)
            .arg(port);
    case Kind::Serial: {
        // Any stop value other than 20 tenths shows as 1, giving for example "seri /dev/ttyS0 9600
        // 8N1".
        const QString stop = line.stopTenths == 20 ? QStringLiteral("2") : QStringLiteral("1");
        return QStringLiteral("seri %1 %2 %3%4%5")
            .arg(device)
            .arg(line.speed)
            .arg(line.dataBits)
            .arg(QString(QLatin1Char(line.parity)), stop);
    }
    case Kind::Usb:
        return QStringLiteral("USB %1 %2").arg(make, model);
    case Kind::Server:
        break;
    }
    return QStringLiteral("yazdırma sunucusu");
}

PrinterLink LinkOf(const QString& deviceUri)
{
    const QString uri = deviceUri.trimmed();
    const qsizetype colon = uri.indexOf(QLatin1Char(':'));
    // A missing colon or an empty scheme gives a Server link; the scheme compares in any letter
    // case.
    if (colon <= 0)
        return {};
    const QString scheme = uri.left(colon).toLower();
    const QString rest = uri.mid(colon + 1);
    // Socket and usb need "//" after the colon; serial does not, and its parser handles the
    // slashes itself.
    if (scheme == QLatin1String("socket") && rest.startsWith(QLatin1String("//")))
        return socketLink(rest.mid(2));
    if (scheme == QLatin1String("serial"))
        return serialLink(rest);
    if (scheme == QLatin1String("usb") && rest.startsWith(QLatin1String("//")))
        return usbLink(rest.mid(2));
    return {};
}

bool DeviceId::speaksEscPos() const
{
    // An ID that names no command sets counts as ESC/POS, as the header states.
    if (commands.isEmpty())
        return true;
    return std::any_of(commands.begin(), commands.end(), [](QString c) {
        // Only letters are kept, so "ESC/POS", "ESC-POS" and "escpos" all match.
        c.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return c.compare(QLatin1String("ESCPOS"), Qt::CaseInsensitive) == 0;
    });
}

DeviceId ParseDeviceId(const QByteArray& bytes)
{
    QHash<QString, QString> fields;
    // Fields are separated by ';', and a field with no key before its colon is skipped.
    for (const QString& pair : QString::fromUtf8(bytes).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = pair.left(colon).trimmed().toUpper();
        // When a key repeats, its first value is kept.
        if (!fields.contains(key))
            fields.insert(key, pair.mid(colon + 1).trimmed());
    }
    // Each name has long and short keys; the first one with a non-empty value wins.
    const auto first = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (const QString v = fields.value(QLatin1String(k)); !v.isEmpty())
                return v;
        return QString();
    };
    DeviceId id;
    id.serial = first({"SERIALNUMBER", "SERN", "SN"});
    QString model = first({"MODEL", "MDL"});
    const QString description = first({"DESCRIPTION", "DES"});
    id.make = first({"MANUFACTURER", "MFG"});
    if (id.make.compare(QLatin1String("Hewlett-Packard"), Qt::CaseInsensitive) == 0)
        id.make = QStringLiteral("HP");
    else if (id.make.compare(QLatin1String("Lexmark International"), Qt::CaseInsensitive) == 0)
        id.make = QStringLiteral("Lexmark");
    else if (id.make.isEmpty()) {
        // No maker: the first word of the model or the description, as the backend does.
        const QString from = model.isEmpty() ? description : model;
        // With no maker, a model of "TM T20" gives the make "TM"; with no model or description
        // either, the make is "Unknown".
        id.make = from.isEmpty() ? QStringLiteral("Unknown") : from.section(QLatin1Char(' '), 0, 0);
    }
    // A missing model falls back to the description, then to "Printer" when the make starts with
    // "Unknown", otherwise to "Unknown Model".
    if (model.isEmpty())
        model = !description.isEmpty() ? description
                : id.make.startsWith(QLatin1String("Unknown"), Qt::CaseInsensitive)
                    ? QStringLiteral("Printer")
                    : QStringLiteral("Unknown Model");
    // "EPSON TM-T20II" under the maker EPSON is model "TM-T20II".
    if (model.size() > id.make.size() && model.startsWith(id.make, Qt::CaseInsensitive) &&
        model[id.make.size()].isSpace())
        model = model.mid(id.make.size()).trimmed();
    id.model = model;
    const QString commands = first({"COMMAND SET", "CMD"});
    // Command sets are separated by commas and trimmed, so "ESC/POS, PCL" gives two entries.
    for (const QString& c : commands.split(QLatin1Char(','), Qt::SkipEmptyParts))
        id.commands << c.trimmed();
    return id;
}

QList<UsbNode> UsbNodesUnder(const QString& sysfsRoot)
{
    // Only names of the form lp followed by digits count; other usbmisc entries are skipped.
    static const QRegularExpression lpName(QStringLiteral("^lp(\\d+)$"));
    QList<UsbNode> nodes;
    const QDir usbmisc(sysfsRoot + QStringLiteral("/class/usbmisc"));
    QStringList names;
    for (const QString& n : usbmisc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (lpName.match(n).hasMatch())
            names << n;
    // The sort is numeric, so lp10 comes after lp2 rather than before it.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.mid(2).toInt() < b.mid(2).toInt(); });
    for (const QString& name : names) {
        const QString device = usbmisc.filePath(name) + QStringLiteral("/device");
        UsbNode n;
        n.name = name;
        // The node path is built from the name, not read from sysfs.
        n.node = QStringLiteral("/dev/usb/") + name;
        QFile id(device + QStringLiteral("/ieee1284_id"));
        // An unreadable ID file leaves an empty DeviceId, which Matches can only pair with a link
        // whose make and model are empty.
        if (id.open(QIODevice::ReadOnly))
            n.id = ParseDeviceId(id.read(4096).trimmed());
        if (n.id.serial.isEmpty()) {
            // device is the printer's interface; the USB device above it has the serial number.
            const QString interface = QFileInfo(device).canonicalFilePath();
            if (!interface.isEmpty())
                n.id.serial = readSmallFile(QFileInfo(interface).path() + QStringLiteral("/serial"));
        }
        nodes << n;
    }
    return nodes;
}

bool Matches(const PrinterLink& link, const DeviceId& id)
{
    // A link that is not usb never matches, and a link without a serial matches any serial,
    // including an empty one.
    return link.kind == PrinterLink::Kind::Usb && link.make.compare(id.make, Qt::CaseInsensitive) == 0 &&
           link.model.compare(id.model, Qt::CaseInsensitive) == 0 &&
           (link.serial.isEmpty() || link.serial == id.serial);
}

} // namespace devices
