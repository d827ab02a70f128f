// --ports' list of USB printers, in process over a sysfs tree made in a temporary folder (no USB
// device can be made here): what a queue's usb:// URI must name, for the installer.
#include "headless/comportlist.h"
#include "support/fakeusbnodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class tst_portlist : public QObject
{
    Q_OBJECT
private slots:
    // Two identical printers told apart by their serial numbers, one of them from the USB
    // device itself; a device ID with a control character shows as plain text.
    void usbPrintersAreListedWithTheirNames()
    {
        FakeNode first, second, odd;
        first.id = "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;SN:A1;";
        second.id = "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;";
        second.usbSerial = "B2";
        odd.id = "MFG:ACME\x1b[2J;MDL:P1;";
        QTemporaryDir sysfs;
        QVERIFY(makeSysfs(sysfs.path(), {first, second, odd}));
        const QList<headless::UsbPrinterEntry> printers = headless::ListUsbPrinters(sysfs.path());
        QCOMPARE(printers.size(), 3);
        QCOMPARE(printers[0].node, QString("/dev/usb/lp0"));
        QCOMPARE(printers[1].serial, QString("B2"));
        QVERIFY(!printers[2].make.contains(QChar(0x1b)));

        const QStringList lines = headless::FormatPortTable({}, printers).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5); // no COM port, the heading, a line a printer
        QCOMPARE(lines[0], QString("COM portu bulunamadı"));
        QCOMPARE(lines[2].split(' ', Qt::SkipEmptyParts),
                 (QStringList{"/dev/usb/lp0", "EPSON", "TM-T20II", "A1"}));
        QCOMPARE(lines[4].split(' ', Qt::SkipEmptyParts).mid(2), (QStringList{"P1", "-"}));
        const QJsonArray usb =
            QJsonDocument::fromJson(headless::FormatPortJson({}, "kasa", "t", "1", printers).toUtf8())
                .object()["usbPrinters"]
                .toArray();
        QCOMPARE(usb.size(), 3);
        QCOMPARE(usb[1].toObject(),
                 (QJsonObject{
                     {"node", "/dev/usb/lp1"}, {"make", "EPSON"}, {"model", "TM-T20II"}, {"serial", "B2"}}));

        // None: the table is the COM ports' alone.
        QTemporaryDir empty;
        QVERIFY(headless::ListUsbPrinters(empty.path()).isEmpty());
        QCOMPARE(headless::FormatPortTable({}, {}), QString("COM portu bulunamadı\n"));
    }
};

QTEST_GUILESS_MAIN(tst_portlist)
#include "tst_portlist.moc"
