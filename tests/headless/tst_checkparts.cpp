// The parts of the headless check that need no peer: its options and the report formats that
// scripts and monitoring read.
#include "headless/checkoptions.h"
#include "headless/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace headless;

class tst_checkparts : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the arguments, the mode expected on success and a piece of text the error
    // must hold. When that text is empty the parse must succeed; otherwise the mode column is 0
    // and is never read.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("check") << QStringList{"--check"} << int(Mode::Check) << "";
        QTest::newRow("everything") << QStringList{"--check",      "--print",
                                                   "--json",       "--only=network,display",
                                                   "--prometheus", "/x.prom",
                                                   "--timeout",    "30"}
                                    << int(Mode::Check) << "";
        QTest::newRow("drawer") << QStringList{"--drawer", "10", "--json"} << int(Mode::Drawer) << "";
        QTest::newRow("ports") << QStringList{"--ports"} << int(Mode::Ports) << "";
        // --help wins over any mode given with it, so "--check --help" is no conflict of two
        // modes.
        QTest::newRow("help wins") << QStringList{"--check", "--help"} << int(Mode::Help) << "";
        QTest::newRow("-h") << QStringList{"-h"} << int(Mode::Help) << "";
        QTest::newRow("version") << QStringList{"--version"} << int(Mode::Version) << "";
        // An unknown option, even one with a single dash, must be named in the error so the user
        // sees which word was rejected.
        QTest::newRow("unknown") << QStringList{"--check", "--colour"} << 0 << "--colour";
        QTest::newRow("single dash") << QStringList{"--check", "-v"} << 0 << "-v";
        QTest::newRow("bad area") << QStringList{"--check", "--only", "network,printer"} << 0 << "printer";
        // An empty --only value is refused as an unknown area rather than read as "all areas".
        QTest::newRow("empty area") << QStringList{"--check", "--only", ""} << 0 << "bilinmeyen alan";
        // The drawer slot must lie in 1..10. Values at each side of the range and a non-number all
        // get the same range message.
        QTest::newRow("drawer 0") << QStringList{"--drawer", "0"} << 0 << "1 ile 10";
        QTest::newRow("drawer 11") << QStringList{"--drawer", "11"} << 0 << "1 ile 10";
        QTest::newRow("drawer x") << QStringList{"--drawer", "x"} << 0 << "1 ile 10";
        QTest::newRow("drawer no slot") << QStringList{"--drawer"} << 0 << "--drawer";
        QTest::newRow("two modes") << QStringList{"--check", "--ports"} << 0 << "birlikte";
        // --print is accepted only together with --check, so with --drawer the error names
        // --print.
        QTest::newRow("print without check") << QStringList{"--drawer", "1", "--print"} << 0 << "--print";
        QTest::newRow("no mode") << QStringList{"--json"} << 0 << "--check";
        QTest::newRow("timeout text") << QStringList{"--check", "--timeout", "5s"} << 0 << "--timeout";
        // A flag written with "=value" is refused, while value options such as --timeout accept
        // the "=" form (see optionValues).
        QTest::newRow("value on flag") << QStringList{"--check=1"} << 0 << "değer almaz";
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(int, mode);
        QFETCH(QString, errorHas);
        // Every row must first be taken as a headless run; only then are its options parsed.
        QVERIFY(WantsHeadless(args));
        const Options o = ParseOptions(args);
        if (!errorHas.isEmpty()) {
            QVERIFY2(o.error.contains(errorHas), qPrintable(o.error));
            // Errors are single lines, so a script can print or log them as one line.
            QVERIFY(!o.error.contains('\n'));
            return;
        }
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(int(o.mode), mode);
    }

    void optionValues()
    {
        // Spaces after the commas in --only are tolerated, and "--timeout=30" means the same as
        // "--timeout 30".
        const Options o = ParseOptions({"--check", "--print", "--only", "network, display", "--timeout=30",
                                        "--prometheus", "/x.prom", "--json"});
        QCOMPARE(o.areas, (QSet<Area>{Area::Network, Area::Display}));
        QVERIFY(o.print && o.json);
        QCOMPARE(o.timeoutSeconds, 30);
        QCOMPARE(o.prometheusFile, QString("/x.prom"));
        QCOMPARE(ParseOptions({"--drawer", "7"}).drawerSlot, 7);
        // A bare --check selects four areas.
        QCOMPARE(ParseOptions({"--check"}).areas.size(), 4);
        // Qt's own window options keep the window.
        QVERIFY(!WantsHeadless({"-platform", "offscreen"}));
        // No arguments at all means the window, not the headless check.
        QVERIFY(!WantsHeadless({}));
    }

    void reportFormats()
    {
        // A report with no devices, whose status must still be Ok.
        Report r{.host = "kasa-1",
                 .time = QDateTime(QDate(2026, 12, 13), QTime(3, 10, 0)),
                 .version = "1.2",
                 .devices = {}};
        QCOMPARE(r.status(), Ok); // nothing configured is nothing wrong
        r.devices << DeviceResult{
            .kind = "printer", .slot = 1, .target = "mutfak", .state = devices::State::Ok, .ms = 12};
        r.devices << DeviceResult{.kind = "network",
                                  .slot = 2,
                                  .target = "10.0.0.5",
                                  .state = devices::State::Warning,
                                  .ms = 1003,
                                  .message = "Bağlantı var\nKAĞIT AZALDI"};
        // One Warning device lifts the whole status to Warning even beside an Ok one.
        QCOMPARE(r.status(), Warning);
        // This entry sets no state, and the test expects the overall status to become Critical
        // from it.
        r.devices << DeviceResult{
            .kind = "display", .target = "COM\"1\\\n", .message = " COM PORT AÇILAMADI\nCOM1 yok"};
        QCOMPARE(r.status(), Critical);
        // A "%1" in a target is text like any other, never a placeholder of the format.
        r.devices << DeviceResult{
            .kind = "printer", .slot = 3, .target = "a%1b%2", .state = devices::State::Ok, .ms = 7};
        const QString json = FormatJson(r);
        // The JSON is exactly one line ending in a newline, so the newlines inside messages and
        // targets must come out escaped.
        QVERIFY(json.endsWith('\n') && json.count('\n') == 1);
        const QJsonObject doc = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(doc["host"].toString(), QString("kasa-1"));
        QCOMPARE(doc["version"].toString(), QString("1.2"));
        QCOMPARE(doc["status"].toInt(), 2);
        // Local time with its offset: the same instant.
        QCOMPARE(QDateTime::fromString(doc["time"].toString(), Qt::ISODate), r.time);
        const QJsonArray devices = doc["devices"].toArray();
        QCOMPARE(devices.size(), 4);
        QCOMPARE(devices[1]["reason"].toString(), QString("Bağlantı var\nKAĞIT AZALDI"));
        // The message's leading space is trimmed in the reason, while its inner newline is kept.
        QCOMPARE(devices[2]["reason"].toString(), QString("COM PORT AÇILAMADI\nCOM1 yok"));
        QCOMPARE(devices[0]["reason"].toString(), QString());
        QCOMPARE(devices[0]["ms"].toInt(), 12);
        QCOMPARE(devices[1]["slot"].toInt(), 2);
        // Fields left unset come out as JSON null rather than 0.
        QVERIFY(devices[2]["slot"].isNull() && devices[2]["ms"].isNull());
        QCOMPARE(devices[2]["target"].toString(), QString("COM\"1\\\n"));
        // Every key is present on every device, null or not, so readers need not test for missing
        // keys.
        for (const char* key : {"kind", "slot", "target", "ok", "warning", "ms", "reason"})
            QVERIFY2(devices[2].toObject().contains(key), key);

        // Label values escaped as the text format wants: one sample per line whatever the target.
        const QString prom = FormatPrometheus(r);
        QVERIFY(prom.contains("vorkasta_check_status 2\n"));
        QVERIFY(
            prom.contains("vorkasta_device_up{kind=\"display\",slot=\"\",target=\"COM\\\"1\\\\\\n\"} 0\n"));
        QVERIFY(prom.contains(
            "vorkasta_device_check_seconds{kind=\"network\",slot=\"2\",target=\"10.0.0.5\"} 1.003\n"));
        QVERIFY(prom.contains("vorkasta_device_up{kind=\"printer\",slot=\"3\",target=\"a%1b%2\"} 1\n"));
        QVERIFY(prom.contains(
            "vorkasta_device_check_seconds{kind=\"printer\",slot=\"3\",target=\"a%1b%2\"} 0.007\n"));
        // Every line is either a # comment or a vorkasta_ sample; an unescaped newline in a label
        // would break this.
        for (const QString& line : prom.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith('#') || line.startsWith("vorkasta_"), qPrintable(line));

        const QStringList table = FormatTable(r).split('\n', Qt::SkipEmptyParts);
        // Six non-empty lines: the header, the four devices and a summary.
        QCOMPARE(table.size(), 6);
        // Row 3 is the display. Its message is trimmed, and the newline becomes ": ".
        QVERIFY2(table[3].contains("COM PORT AÇILAMADI: COM1 yok"), qPrintable(table[3]));
        // Columns line up: the target column starts at the same place on every line.
        const qsizetype at = table[0].indexOf("HEDEF");
        QCOMPARE(table[1].indexOf("mutfak"), at);
        QCOMPARE(table[2].indexOf("10.0.0.5"), at);
        // The summary starts with the overall word and counts devices, failures and warnings.
        QVERIFY(table[5].startsWith("HATA: 4 aygıt, 1 hata, 1 uyarı"));
    }
};

QTEST_GUILESS_MAIN(tst_checkparts)
#include "tst_checkparts.moc"
