#include "base/cp1254.h"
#include "platform/comports.h"
#include "platform/mscomm.h"
#include "platform/qtserial.h"
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class tst_serial : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFolder> m_folder;
    std::unique_ptr<PtyPair> m_pair;

    // A port object set for COM1, linked to a fresh pty pair.
    void linkCom1()
    {
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        QVERIFY(m_pair->linkAs(m_folder->path(), 1));
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        m_pair = std::make_unique<PtyPair>();
    }
    void cleanup()
    {
        m_pair.reset();
        m_folder.reset();
    }

    void comNumbering_data()
    {
        QTest::addColumn<QStringList>("portLinks"); // "COMn=target" in ports/, or "none" for no folder
        QTest::addColumn<QStringList>("devices");   // names made in the device folder
        QTest::addColumn<QStringList>("expected");  // COM1, COM2, ... : device name or "" for none
        QTest::newRow("Wine order, each family up to its first gap")
            << QStringList{"none"} << QStringList{"ttyS0", "ttyS1", "ttyS3", "ttyUSB0", "ttyUSB1", "ttyACM0"}
            << QStringList{"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM0", ""};
        QTest::newRow("Wine order without ttyS")
            << QStringList{"none"} << QStringList{"ttyS1", "ttyACM0"} << QStringList{"ttyACM0", ""};
        QTest::newRow("ports folder alone decides")
            << QStringList{"COM2=ttyUSB0", "COM5=ttyS0"} << QStringList{"ttyS0", "ttyUSB0"}
            << QStringList{"", "ttyUSB0", "", "", "ttyS0"};
        QTest::newRow("empty ports folder: no ports at all")
            << QStringList{} << QStringList{"ttyS0"} << QStringList{""};
        QTest::newRow("a dangling link is no port")
            << QStringList{"COM1=gone"} << QStringList{} << QStringList{""};
    }
    void comNumbering()
    {
        QFETCH(QStringList, portLinks);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, expected);
        QTemporaryDir dev;
        for (const QString& d : devices)
            touch(dev.filePath(d));
        if (portLinks != QStringList{"none"}) {
            QVERIFY(QDir(m_folder->path()).mkpath("ports"));
            for (const QString& l : portLinks) {
                const QStringList kv = l.split('=');
                QVERIFY(QFile::link(dev.filePath(kv[1]), m_folder->path() + "/ports/" + kv[0]));
            }
        }
        for (int n = 1; n <= expected.size(); ++n) {
            const QString want = expected[n - 1].isEmpty()
                                     ? QString()
                                     : QFileInfo(dev.filePath(expected[n - 1])).canonicalFilePath();
            QCOMPARE(ComPortDeviceIn(n, m_folder->path(), dev.path()), want);
        }
        QCOMPARE(ComPortDeviceIn(0, m_folder->path(), dev.path()), QString());
        QCOMPARE(ComPortDeviceIn(-1, m_folder->path(), dev.path()), QString());
    }

    void settingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("speed");
        QTest::addColumn<char>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopTenths");
        QTest::newRow("stored speed with N,8,1") << "9600N,8,1" << true << 9600 << 'N' << 8 << 10;
        QTest::newRow("120, not 1200") << "120N,8,1" << true << 120 << 'N' << 8 << 10;
        QTest::newRow("115200") << "115200N,8,1" << true << 115200 << 'N' << 8 << 10;
        QTest::newRow("comma after the speed") << "19200,E,7,2" << true << 19200 << 'E' << 7 << 20;
        QTest::newRow("no speed keeps the current one") << "N,8,1" << true << 4800 << 'N' << 8 << 10;
        QTest::newRow("one and a half stop bits") << "2400o,8,1.5" << true << 2400 << 'O' << 8 << 15;
        QTest::newRow("speed zero") << "0N,8,1" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("speed not a number") << "abcN,8,1" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("speed too large") << "99999999999N,8,1" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("unknown parity") << "9600X,8,1" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("nine data bits") << "9600N,9,1" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("three stop bits") << "9600N,8,3" << false << 0 << 'N' << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 'N' << 0 << 0;
    }
    void settingsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const LineSettings current{4800, 'N', 8, 10};
        const std::optional<LineSettings> line = ParseSerialSettings(text, current);
        QCOMPARE(line.has_value(), valid);
        if (!valid) {
            MSComm port;
            QVERIFY(!port.Settings(text));
            return;
        }
        QFETCH(int, speed);
        QFETCH(char, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopTenths);
        QCOMPARE(*line, (LineSettings{speed, parity, dataBits, stopTenths}));
    }

    // Qt sets speeds without a B-constant (120) through the kernel's arbitrary-speed call;
    // the pty driver keeps whatever speed it is given, and reading it back shows it took.
    void everyListedSpeedIsSetOnThePort()
    {
        linkCom1();
        MSComm port;
        QVERIFY(port.CommPort(1));
        for (int speed : {120, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
            QVERIFY(port.Settings(QString::number(speed) + "N,8,1"));
            const SerialResult opened = port.PortOpen(true);
            QVERIFY2(opened, qPrintable(opened.reason));
            QCOMPARE(port.LineSpeed(), std::optional<int>(speed));
            QVERIFY(port.PortOpen(false));
        }
        // Changing the settings of an open port takes effect at once.
        QVERIFY(port.PortOpen(true));
        QVERIFY(port.Settings("120N,8,1"));
        QCOMPARE(port.LineSpeed(), std::optional<int>(120));
        QVERIFY(port.PortOpen(false));
    }

    // Raw bytes: no CR/LF translation, no bytes dropped or added, and a close straight after
    // the write cuts nothing off.
    void outputArrivesExactlyAndCloseLosesNothing()
    {
        linkCom1();
        QByteArray every(256, '\0');
        for (int b = 0; b < 256; ++b)
            every[b] = static_cast<char>(b);
        QByteArray big;
        for (int i = 0; i < 20000; ++i)
            big += static_cast<char>('0' + i % 10);

        MSComm port;
        QVERIFY(port.CommPort(1));
        QVERIFY(port.Settings("9600N,8,1"));
        for (const QByteArray& bytes : {every, big, QByteArray("\r\n\n\r\x1bQA12\r")}) {
            QVERIFY(port.PortOpen(true));
            QVERIFY(port.Output(cp1254::decode(bytes)));
            QVERIFY(port.PortOpen(false));
            QCOMPARE(m_pair->read(bytes.size()).toHex(' '), bytes.toHex(' '));
        }
        // Turkish letters go out in Windows-1254; what the code page lacks goes out as '?'.
        QVERIFY(port.PortOpen(true));
        QVERIFY(port.Output(QStringLiteral("İŞĞÜÖÇışğüöç €✓😀.")));
        QVERIFY(port.PortOpen(false));
        QCOMPARE(m_pair->read(19).toHex(' '),
                 QByteArray("\xDD\xDE\xD0\xDC\xD6\xC7\xFD\xFE\xF0\xFC\xF6\xE7 \x80??.").toHex(' '));
    }

    void openingFails_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("settings");
        QTest::newRow("no ports/COM1") << "missing"
                                       << "9600N,8,1";
        QTest::newRow("link to a vanished device") << "dangling"
                                                   << "9600N,8,1";
        QTest::newRow("not a serial device") << "file"
                                             << "9600N,8,1";
        QTest::newRow("held by another program") << "held"
                                                 << "9600N,8,1";
        QTest::newRow("settings the port cannot take") << "pty"
                                                       << "9600N,8,1.5";
    }
    void openingFails()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, settings);
        QVERIFY(QDir(m_folder->path()).mkpath("ports"));
        const QString link = m_folder->path() + "/ports/COM1";
        std::unique_ptr<PortHolder> holder;
        if (fixture == "dangling")
            QVERIFY(QFile::link(m_folder->path() + "/gone", link));
        if (fixture == "file")
            touch(link);
        if (fixture == "pty" || fixture == "held")
            linkCom1();
        if (fixture == "held") {
            // The other program opens the device by its own name, not through our link.
            holder = std::make_unique<PortHolder>(m_pair->programDevice());
            QCOMPARE(holder->said(), QByteArray("held"));
        }
        MSComm port;
        QVERIFY(port.CommPort(1));
        QVERIFY(port.Settings(settings));
        const SerialResult r = port.PortOpen(true);
        QVERIFY(!r);
        QVERIFY(!r.reason.isEmpty());
        QVERIFY(!port.PortOpen());
        QVERIFY(!port.Output("x"));
        QCOMPARE(m_pair->readAll(), QByteArray());
    }

    // As root exclusive mode stops nobody; what keeps two programs apart is the lock file
    // under the device's name, which we take and honour like the others.
    void aPortIsHeldOneProgramAtATime()
    {
        linkCom1();
        MSComm port;
        QVERIFY(port.CommPort(1));
        QVERIFY(port.PortOpen(true));
        {
            PortHolder other(m_pair->programDevice(), "try");
            QVERIFY2(other.said().startsWith("busy"), other.said().constData());
        }
        QVERIFY(port.PortOpen(false));

        PortHolder holder(m_pair->programDevice());
        QCOMPARE(holder.said(), QByteArray("held"));
        QVERIFY(!port.PortOpen(true));
        // A holder that died leaves its lock file; a dead owner's lock does not block.
        holder.kill();
        const SerialResult r = port.PortOpen(true);
        QVERIFY2(r, qPrintable(r.reason));
        QVERIFY(port.Output("ok"));
        QVERIFY(port.PortOpen(false));
        QCOMPARE(m_pair->read(2), QByteArray("ok"));
    }

    void operationsOnAnOpenPort()
    {
        linkCom1();
        MSComm port;
        QVERIFY(!port.CommPort(0));
        QVERIFY(port.CommPort(1));
        QVERIFY(port.PortOpen(false)); // closing a closed port is no error
        QVERIFY(port.PortOpen(true));
        QVERIFY(!port.CommPort(2));
        QVERIFY(!port.PortOpen(true));
        QVERIFY(!port.Settings("9600N,8,1.5")); // refused, and the port stays usable
        QVERIFY(port.PortOpen());
        QVERIFY(port.Output("a"));
        QVERIFY(port.PortOpen(false));
        QVERIFY(!port.PortOpen());
        QCOMPARE(m_pair->read(1), QByteArray("a"));
    }

    // A line for devices that answer: what the far end sends is read, stale input can be dropped,
    // a held port stays closed, and a device that vanishes mid-read is an error, not silence.
    void aSerialLineExchangesBytes()
    {
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        MSCommPorts ports;
        const std::unique_ptr<SerialLine> line = ports.MakeLine();
        const SerialResult opened = line->open(m_pair->programEnd(), LineSettings{4800, 'E', 7, 10}, "COM3");
        QVERIFY2(opened, qPrintable(opened.reason));
        QVERIFY(line->isOpen());
        QVERIFY(line->write(QByteArray("W\r")));
        QCOMPARE(m_pair->read(2), QByteArray("W\r"));

        // Reads until `count` bytes came or two seconds passed.
        const auto readSome = [&](qsizetype count) {
            QByteArray got;
            QDeadlineTimer deadline(2000);
            while (got.size() < count && !deadline.hasExpired())
                if (!line->read(got, int(deadline.remainingTime())))
                    break;
            return got;
        };
        QByteArray got;
        QVERIFY(line->read(got, 50));
        QCOMPARE(got, QByteArray()); // silence is no failure
        QVERIFY(m_pair->write(QByteArray("\x02"
                                         "01.234\r")));
        QCOMPARE(readSome(7), QByteArray("\x02"
                                         "01.234\r"));

        QVERIFY(m_pair->write("old"));
        QTest::qWait(100);
        line->discardInput();
        QVERIFY(m_pair->write("new"));
        QCOMPARE(readSome(3), QByteArray("new"));

        {
            PortHolder other(m_pair->programDevice(), "try");
            QVERIFY2(other.said().startsWith("busy"), other.said().constData());
        }
        m_pair->stop();
        got.clear();
        const SerialResult gone = line->read(got, 2000);
        QVERIFY(!gone);
        // Qt's own words go into the detail, the reason is ours and says what to do.
        QCOMPARE(
            gone.reason,
            QStringLiteral("COM3 portundan okunamadı. Aygıtın kablosunu kontrol edip yeniden test edin."));
        QVERIFY2(!gone.detail.isEmpty(), qPrintable(gone.reason));
        line->close();
        QVERIFY(!line->isOpen());

        m_pair = std::make_unique<PtyPair>();
        PortHolder holder(m_pair->programDevice());
        QCOMPARE(holder.said(), QByteArray("held"));
        const SerialResult refused = line->open(m_pair->programEnd(), LineSettings{}, "COM3");
        QVERIFY(!refused);
        QVERIFY2(refused.reason.contains("başka bir program kullanıyor"), qPrintable(refused.reason));
    }

    // A line made on one thread is opened, used and closed on a worker, as printers are asked,
    // at the flow control a print queue names; Qt has nothing to complain of.
    void aSerialLineOnAWorkerWithFlowControl()
    {
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // Opened before the line: the line's own opening shuts others out.
        const int watch = ::open(QFile::encodeName(m_pair->programDevice()).constData(),
                                 O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(watch >= 0);
        MSCommPorts ports;
        for (const char flow : {'H', 'S', 'N'}) {
            std::unique_ptr<SerialLine> line = ports.MakeLine();
            termios seen{};
            QString failure;
            QByteArray answer;
            std::unique_ptr<QThread> worker(QThread::create([&] {
                const SerialResult opened =
                    line->open(m_pair->programEnd(), LineSettings{9600, 'N', 8, 10, flow}, "COM3");
                if (!opened) {
                    failure = opened.reason;
                } else {
                    ::tcgetattr(watch, &seen);
                    if (!line->write("?"))
                        failure = "not written";
                    QDeadlineTimer deadline(5000);
                    while (answer.isEmpty() && !deadline.hasExpired() && line->read(answer, 100))
                        ;
                    line->close();
                }
                line.reset();
            }));
            worker->start();
            QCOMPARE(m_pair->read(1), QByteArray("?"));
            QVERIFY(m_pair->write("!"));
            QVERIFY(worker->wait(10000));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(answer, QByteArray("!"));
            QCOMPARE(bool(seen.c_cflag & CRTSCTS), flow == 'H');
            QCOMPARE(bool(seen.c_iflag & IXON), flow == 'S');
        }
        ::close(watch);
    }
};

QTEST_GUILESS_MAIN(tst_serial)
#include "tst_serial.moc"
