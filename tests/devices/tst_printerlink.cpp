// From a queue's device URI to the way its printer is asked, and a USB printer's IEEE 1284
// device ID as the print server's USB backend reads it.
#include "devices/printerlink.h"

#include <QTest>

using devices::PrinterLink;

// Checks two parsers: device URI to link, and IEEE 1284 device ID to make, model, serial and
// command set; each slot pair is a data table and a check.
class tst_printerlink : public QObject
{
    Q_OBJECT
private slots:
    // Socket, serial and USB URIs with everything they need get a link of their own; anything else
    // falls back to "yazdırma sunucusu".
    void linkOfUri_data()
    {
        QTest::addColumn<QString>("uri");
        // For a serial link a space and the flow letter are appended; the rows map none and dtrdsr
        // to N, rtscts to H, soft to S.
        QTest::addColumn<QString>("link"); // describe(), then for a serial line its flow control
        // An empty value skips the make, model and serial check.
        QTest::addColumn<QString>("usb");  // make|model|serial

        // With no port given, 9100 is used.
        QTest::newRow("socket, default port") << "socket://192.168.1.50"
                                              << "TCP 192.168.1.50:9100"
                                              << "";
        QTest::newRow("socket, port") << "socket://127.0.0.1:9101"
                                      << "TCP 127.0.0.1:9101"
                                      << "";
        QTest::newRow("socket, options") << "socket://yazici.local:9100/?waiteof=false"
                                         << "TCP yazici.local:9100"
                                         << "";
        QTest::newRow("socket, IPv6") << "socket://[::1]:9102"
                                      << "TCP [::1]:9102"
                                      << "";
        // No host falls back, as does a port past 65535 in the next row.
        QTest::newRow("socket, no host") << "socket://:9100"
                                         << "yazdırma sunucusu"
                                         << "";
        QTest::newRow("socket, bad port") << "socket://10.0.0.9:99999"
                                          << "yazdırma sunucusu"
                                          << "";

        // Unset options take 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
        QTest::newRow("serial, speed") << "serial:/dev/ttyS0?baud=19200"
                                       << "seri /dev/ttyS0 19200 8N1 N"
                                       << "";
        QTest::newRow("serial, no options") << "serial:/dev/pts/3"
                                            << "seri /dev/pts/3 9600 8N1 N"
                                            << "";
        QTest::newRow("serial, every option")
            << "serial:/dev/ttyUSB0?baud=115200+bits=8+parity=odd+flow=rtscts+stop=2"
            << "seri /dev/ttyUSB0 115200 8O2 H"
            << "";
        // The backend's own rules, in the options' order.
        QTest::newRow("serial, seven bits bring even parity") << "serial:/dev/ttyS1?parity=odd+bits=7"
                                                              << "seri /dev/ttyS1 9600 7E1 N"
                                                              << "";
        // Mark parity is expected as seven data bits, no parity bit and two stop bits (7N2), with
        // soft flow shown as S.
        QTest::newRow("serial, mark") << "serial:/dev/ttyS1?parity=mark+flow=soft"
                                      << "seri /dev/ttyS1 9600 7N2 S"
                                      << "";
        // An "&" separates options as "+" does: baud 4800 is read.
        QTest::newRow("serial, DTR/DSR") << "serial:/dev/ttyS1?baud=4800&flow=dtrdsr"
                                         << "seri /dev/ttyS1 4800 8N1 N"
                                         << "";
        // The path is percent-decoded before use: "%55" becomes "U", giving /dev/ttyUSB1.
        QTest::newRow("serial, encoded") << "serial:/dev/tty%55SB1?baud=9600"
                                         << "seri /dev/ttyUSB1 9600 8N1 N"
                                         << "";
        // Only device paths under /dev are taken; the next row expects "/dev/../" to be refused
        // too.
        QTest::newRow("serial, not a device") << "serial:/etc/shadow?baud=9600"
                                              << "yazdırma sunucusu"
                                              << "";
        QTest::newRow("serial, out of /dev") << "serial:/dev/../etc/shadow"
                                             << "yazdırma sunucusu"
                                             << "";

        // Make and model come from the path, the serial from the query.
        QTest::newRow("usb") << "usb://EPSON/TM-T20II?serial=X4BG012345"
                             << "USB EPSON TM-T20II"
                             << "EPSON|TM-T20II|X4BG012345";
        // Both path and query are percent-decoded ("%26" gives the "&" in 12&34); the interface
        // option does not appear in the description.
        QTest::newRow("usb, encoded, interface")
            << "usb://Star%20Micronics/TSP143%20(STR_T-001)?serial=12%2634&interface=1"
            << "USB Star Micronics TSP143 (STR_T-001)"
            << "Star Micronics|TSP143 (STR_T-001)|12&34";
        QTest::newRow("usb, no serial") << "usb://Citizen/CT-S310II"
                                        << "USB Citizen CT-S310II"
                                        << "Citizen|CT-S310II|";
        // A USB URI without a model falls back.
        QTest::newRow("usb, no model") << "usb://EPSON"
                                       << "yazdırma sunucusu"
                                       << "";

        QTest::newRow("ipp") << "ipp://192.168.1.9/ipp/print"
                             << "yazdırma sunucusu"
                             << "";
        QTest::newRow("driverless") << "implicitclass://Laser/"
                                    << "yazdırma sunucusu"
                                    << "";
        QTest::newRow("file") << "file:///dev/null"
                              << "yazdırma sunucusu"
                              << "";
        QTest::newRow("empty") << ""
                               << "yazdırma sunucusu"
                               << "";
    }
    // Parses the URI with LinkOf, builds the text from describe() plus the flow letter, and
    // compares make, model and serial only where the row gives them.
    void linkOfUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, link);
        QFETCH(QString, usb);
        const PrinterLink l = devices::LinkOf(uri);
        QString described = l.describe();
        if (l.kind == PrinterLink::Kind::Serial)
            described += QStringLiteral(" ") + QLatin1Char(l.line.flow);
        QCOMPARE(described, link);
        if (!usb.isEmpty())
            QCOMPARE(QStringList({l.make, l.model, l.serial}).join('|'), usb);
    }

    // Parsing of device IDs: short and long keys, any case, spaces around keys and values.
    void deviceId_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("names"); // make|model|serial
        QTest::addColumn<bool>("escpos");
        QTest::newRow("receipt printer")
            << QByteArray("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;SN:X4BG012345;")
            << "EPSON|TM-T20II|X4BG012345" << true;
        // The maker "Hewlett-Packard" is expected as HP, and the model's leading "HP " is dropped.
        QTest::newRow("long names, maker in the model")
            << QByteArray(
                   "MANUFACTURER:Hewlett-Packard;COMMAND SET:PJL,PCL,POSTSCRIPT;MODEL:HP LaserJet 400 M401;"
                   "SERIALNUMBER:CNB123;")
            << "HP|LaserJet 400 M401|CNB123" << false;
        // "sern" is read as the serial and "ESCPOS" in the command set counts as ESC/POS.
        QTest::newRow("spaced, lower case keys")
            << QByteArray(" mfg : Citizen ; mdl : CT-S310II ; sern : 2A01 ; cmd : ESCPOS,STAR ;")
            << "Citizen|CT-S310II|2A01" << true;
        // With no maker, the model's first word is expected as make and the rest as model.
        QTest::newRow("no maker") << QByteArray("MDL:POS-80 Printer;CMD:ESC;") << "POS-80|Printer|" << false;
        // An empty ID gives "Unknown" and "Printer", and is still expected to count as ESC/POS.
        QTest::newRow("nothing") << QByteArray() << "Unknown|Printer|" << true;
    }
    void deviceId()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, names);
        QFETCH(bool, escpos);
        const devices::DeviceId d = devices::ParseDeviceId(id);
        QCOMPARE(QStringList({d.make, d.model, d.serial}).join('|'), names);
        // The rows expect true for ESC/POS and ESCPOS and for an empty ID, false for
        // PJL/PCL/PostScript and a bare "ESC".
        QCOMPARE(d.speaksEscPos(), escpos);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// sits in this .cpp.
QTEST_GUILESS_MAIN(tst_printerlink)
#include "tst_printerlink.moc"
