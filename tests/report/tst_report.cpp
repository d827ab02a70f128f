// The report formats that scripts and monitoring read, in process.
#include "devices/words.h"
#include "report/formats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace report;

// Each test builds Report and DeviceResult values by hand and compares the exact text the format
// functions return, so the expected strings are the Turkish words those functions produce.
class tst_report : public QObject
{
    Q_OBJECT
private slots:
    // One report grows device by device with its status checked after each step, then the same
    // four devices are checked in the JSON, Prometheus and table forms, and last a problem
    // overrides everything.
    void reportFormats()
    {
        // The fixed time lets the table's date and the Prometheus timestamp be compared against
        // r.time itself.
        Report r{.host = "kasa-1",
                 .time = QDateTime(QDate(2026, 12, 13), QTime(3, 10, 0)),
                 .version = "1.2",
                 .devices = {}};
        QCOMPARE(r.status(), Ok); // nothing configured is nothing wrong
        // An Ok printer leaves the status Ok; it becomes devices[0] in the JSON and row 2 of the
        // table.
        r.devices << DeviceResult{
            .kind = "printer", .slot = 1, .target = "mutfak", .state = devices::State::Ok, .ms = 12};
        // One warning lifts the whole report to Warning, so the status follows the worst device
        // seen so far; the two-line message comes back unchanged as the JSON reason.
        r.devices << DeviceResult{.kind = "network",
                                  .slot = 2,
                                  .target = "10.0.0.5",
                                  .state = devices::State::Warning,
                                  .ms = 1003,
                                  .message = "Bağlantı var\nKAĞIT AZALDI"};
        QCOMPARE(r.status(), Warning);
        // No state is given here, yet the report turns Critical, the JSON state reads HATA and the
        // summary counts one hata, so this device counts as failed; the quote, backslash and
        // newline in the target test escaping, and the leading space in the message is trimmed
        // from the reason.
        r.devices << DeviceResult{
            .kind = "display", .target = "COM\"1\\\n", .message = " COM PORT AÇILAMADI\nCOM1 yok"};
        QCOMPARE(r.status(), Critical);
        // A "%1" in a target is text like any other, never a placeholder of the format.
        // A printer's own names, those its device ID gave.
        r.devices << DeviceResult{.kind = "printer",
                                  .slot = 3,
                                  .target = "a%1b%2",
                                  .state = devices::State::Ok,
                                  .ms = 7,
                                  .make = "EPSON",
                                  .model = "TM-T20II"};
        // The whole report must be one line ending in a newline, so every newline inside a message
        // or target has to come out escaped.
        const QString json = FormatJson(r);
        QVERIFY(json.endsWith('\n') && json.count('\n') == 1);
        const QJsonObject doc = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(doc["host"].toString(), QString("kasa-1"));
        QCOMPARE(doc["version"].toString(), QString("1.2"));
        // The status is numeric: 2 for the Critical reached by adding the display, and 3 later
        // once a problem makes it Unknown.
        QCOMPARE(doc["status"].toInt(), 2);
        // Local time with its offset: the same instant.
        QCOMPARE(QDateTime::fromString(doc["time"].toString(), Qt::ISODate), r.time);
        // Devices keep their insertion order: printer, network, display, printer.
        const QJsonArray devices = doc["devices"].toArray();
        QCOMPARE(devices.size(), 4);
        QCOMPARE(devices[1]["reason"].toString(), QString("Bağlantı var\nKAĞIT AZALDI"));
        // Only the leading space is dropped; the line break inside the message stays.
        QCOMPARE(devices[2]["reason"].toString(), QString("COM PORT AÇILAMADI\nCOM1 yok"));
        QCOMPARE(devices[0]["reason"].toString(), QString());
        // The name and the state as people read them, beside the machine's keys.
        QCOMPARE(devices[1]["name"].toString(), QString("Ağ yazıcısı 2"));
        QCOMPARE(devices[1]["state"].toString(), QString("UYARI"));
        QCOMPARE(devices[2]["name"].toString(), QString("Müşteri ekranı"));
        QCOMPARE(devices[2]["state"].toString(), QString("HATA"));
        QCOMPARE(devices[0]["ms"].toInt(), 12);
        QCOMPARE(devices[1]["slot"].toInt(), 2);
        // A device without slot or ms still writes both keys as null; the loop below checks that
        // every key is present.
        QVERIFY(devices[2]["slot"].isNull() && devices[2]["ms"].isNull());
        QCOMPARE(devices[2]["target"].toString(), QString("COM\"1\\\n"));
        for (const char* key : {"kind", "slot", "target", "ok", "warning", "ms", "reason"})
            QVERIFY2(devices[2].toObject().contains(key), key);
        // Present only when known.
        QCOMPARE(devices[3]["make"].toString(), QString("EPSON"));
        QCOMPARE(devices[3]["model"].toString(), QString("TM-T20II"));
        // The make and model keys appear only for the device that has them, and serial, never set
        // here, is absent everywhere.
        for (const char* key : {"make", "model", "serial"})
            QVERIFY2(!devices[0].toObject().contains(key), key);
        QVERIFY(!devices[3].toObject().contains("serial"));

        // Label values escaped as the text format wants: one sample per line whatever the target.
        const QString prom = FormatPrometheus(r);
        // Same numbering as the JSON status.
        QVERIFY(prom.contains("vorkasta_check_status 2\n"));
        QVERIFY(
            prom.contains("vorkasta_device_up{kind=\"display\",slot=\"\",target=\"COM\\\"1\\\\\\n\"} 0\n"));
        // Seconds are ms divided by 1000: 1003 ms gives 1.003.
        QVERIFY(prom.contains(
            "vorkasta_device_check_seconds{kind=\"network\",slot=\"2\",target=\"10.0.0.5\"} 1.003\n"));
        // The "%1" and "%2" in the target must stay literal in the label, not be filled in by
        // QString::arg.
        QVERIFY(prom.contains("vorkasta_device_up{kind=\"printer\",slot=\"3\",target=\"a%1b%2\"} 1\n"));
        QVERIFY(prom.contains(
            "vorkasta_device_check_seconds{kind=\"printer\",slot=\"3\",target=\"a%1b%2\"} 0.007\n"));
        // An unescaped newline in a target would start a line that is neither a comment nor a
        // sample and fail here.
        for (const QString& line : prom.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith('#') || line.startsWith("vorkasta_"), qPrintable(line));

        // The leading "\n" makes sure the timestamp sample starts its own line; its value is
        // r.time in whole seconds since the epoch.
        QVERIFY(prom.contains("\nvorkasta_check_timestamp_seconds " +
                              QString::number(r.time.toSecsSinceEpoch()) + "\n"));

        // The plugin line first, then the table.
        const QStringList table = FormatTable(r).split('\n', Qt::SkipEmptyParts);
        // Seven lines: the plugin line, the header, four device rows and the summary.
        QCOMPARE(table.size(), 7);
        QCOMPARE(table[0], FormatPluginLine(r));
        // The first line and its cause read as sentences, never joined by a colon.
        QVERIFY2(table[4].contains("COM PORT AÇILAMADI. COM1 yok"), qPrintable(table[4]));
        // Columns line up: the target column starts at the same place on every line.
        QCOMPARE(table[1].split(' ', Qt::SkipEmptyParts), words::Headers());
        // The header's target column is the reference; the targets on rows 2 and 3 must start at
        // the same offset, so the cells are padded.
        const qsizetype at = table[1].indexOf("AD/ADRES");
        QCOMPARE(table[2].indexOf("mutfak"), at);
        QCOMPARE(table[3].indexOf("10.0.0.5"), at);
        // Durations and the date as people read them; ISO time only in the JSON.
        QVERIFY2(table[2].endsWith(" 12 ms") && table[3].contains(" 1 sn "), qPrintable(table.join('\n')));
        // The summary line has the status word, then the counts: two Ok printers, one warning, one
        // failed display, none not checked. Host and time follow in dd.MM.yyyy HH:mm.
        QCOMPARE(table[6], "HATA - 2 tamam, 1 uyarı, 1 hata, 0 test edilmedi (" + r.host + ", " +
                               r.time.toString("dd.MM.yyyy HH:mm") + ")");
        // Each device is named as the plugin line and the status window name it.
        Report named{.devices = {DeviceResult{.kind = "monitors", .state = devices::State::Ok},
                                 DeviceResult{.kind = "scanner", .state = devices::State::Ok}}};
        // Row 0 is the plugin line and row 1 the header, so rows 2 and 3 carry the monitors' and
        // scanner's names; this report has no host or time.
        const QStringList rows = FormatTable(named).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(rows[2].startsWith("Monitörler ") && rows[3].startsWith("Barkod okuyucu "),
                 qPrintable(rows.join('\n')));

        // A check that could not keep its result is Unknown in every format.
        r.problem = "Prometheus dosyası yazılamadı (/x.prom, izin yok). Klasöre bakın.";
        // A non-empty problem outranks the devices: the Critical report becomes Unknown, which is
        // 3 in both JSON and Prometheus.
        QCOMPARE(r.status(), Unknown);
        QCOMPARE(QJsonDocument::fromJson(FormatJson(r).toUtf8())["status"].toInt(), 3);
        QVERIFY(FormatPrometheus(r).contains("\nvorkasta_check_status 3\n"));
    }

    // The first line as Nagios, Icinga and Zabbix show it: status, the failing and warning
    // devices by name, and performance data in the plugin guidelines' syntax.
    void pluginLine()
    {
        const DeviceResult printerOk{
            .kind = "printer", .slot = 1, .target = "mutfak", .state = devices::State::Ok, .ms = 12};
        // With no state this printer counts as failed, and its ms still shows up as printer_2=3ms
        // in the performance data.
        const DeviceResult printerMissing{.kind = "printer",
                                          .slot = 2,
                                          .target = "Hayalet",
                                          .ms = 3,
                                          .message = "Hayalet YAZICISI BULUNAMADI"};
        // Also failed for lack of a state; its two message lines are joined with ". " after the
        // name and the target in parentheses.
        const DeviceResult coverOpen{.kind = "network",
                                     .slot = 3,
                                     .target = "127.0.0.3",
                                     .ms = 40,
                                     .message = "Bağlantı var\nKAPAK AÇIK"};
        const DeviceResult paperLow{.kind = "network",
                                    .slot = 4,
                                    .target = "127.0.0.4",
                                    .state = devices::State::Warning,
                                    .ms = 1003,
                                    .message = "Bağlantı var\nKAĞIT AZALDI"};
        // Without a slot the performance label is plain "display"; the leading space is trimmed,
        // but the double space inside the message is kept.
        const DeviceResult displayGone{.kind = "display",
                                       .target = "COM7",
                                       .ms = 0,
                                       .message =
                                           " COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ\nCOM7 yok"};
        // Not checked and without ms: it has no performance item but is still counted in
        // devices=N.
        const DeviceResult notCounted{.kind = "monitors",
                                      .target = "denetlenmedi",
                                      .state = devices::State::NotChecked,
                                      .message = "TEST EDİLMEDİ\nEkran sunucusu yok (DISPLAY boş)."};
        // Bars in the target and message are shown as "¦", so the only "|" left is the separator
        // before the performance data.
        const DeviceResult oddNames{
            .kind = "network", .slot = 5, .target = "127.0.0.1|x", .ms = 2, .message = "ilk\nikinci | son"};
        // A carriage return becomes a blank ("Paper jam Open cover"), while the line break becomes
        // ". ".
        const DeviceResult serverSaid{.kind = "printer",
                                      .slot = 6,
                                      .target = "kasa",
                                      .ms = 5,
                                      .message = "kasa YAZICISI FİŞİ BASAMADI\nPaper jam\rOpen cover"};
        // One expected plugin line for one set of devices and settings.
        struct Case
        {
            // Printed with any failure, to tell the cases apart.
            const char* name;
            QList<DeviceResult> devices;
            // With only not-checked devices, true gives UYARI with "TANIMLI AYGIT YOK" and false
            // gives TAMAM.
            bool expectsDevices;
            // Non-empty makes the status BİLİNMİYOR and puts this text right after the dash.
            QString problem;
            QString line;
        };
        // The expected lines show that failures are listed before warnings whatever the input
        // order: the display comes after paperLow in the input but before it in the line. They
        // also show that devices=N counts not-checked devices while failed and warnings do not.
        const Case cases[] = {
            // Monitors that could not be checked are not counted as well.
            {"all well",
             {printerOk, notCounted},
             true,
             {},
             "VORKASTA TAMAM - 1 tamam, 0 uyarı, 0 hata, 1 test edilmedi | printer_1=12ms;;;0 devices=2;;;0 "
             "failed=0;;;0 "
             "warnings=0;;;0"},
            {"all well, all checked",
             {printerOk},
             true,
             {},
             "VORKASTA TAMAM - 1 tamam, 0 uyarı, 0 hata, 0 test edilmedi | printer_1=12ms;;;0 devices=1;;;0 "
             "failed=0;;;0 warnings=0;;;0"},
            {"failures, then warnings, each device named",
             {printerOk, printerMissing, coverOpen, paperLow, displayGone},
             true,
             {},
             "VORKASTA HATA - 1 tamam, 1 uyarı, 3 hata, 0 test edilmedi. Yazıcı 2 Hayalet YAZICISI "
             "BULUNAMADI. Ağ yazıcısı 3 (127.0.0.3) Bağlantı var. KAPAK AÇIK. Müşteri ekranı COM PORT "
             "AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ. COM7 yok. Ağ yazıcısı 4 (127.0.0.4) Bağlantı var. "
             "KAĞIT AZALDI | printer_1=12ms;;;0 "
             "printer_2=3ms;;;0 network_3=40ms;;;0 network_4=1003ms;;;0 display=0ms;;;0 devices=5;;;0 "
             "failed=3;;;0 warnings=1;;;0"},
            {"a failure before a warning",
             {printerMissing, paperLow},
             true,
             {},
             "VORKASTA HATA - 0 tamam, 1 uyarı, 1 hata, 0 test edilmedi. Yazıcı 2 Hayalet YAZICISI "
             "BULUNAMADI. Ağ yazıcısı 4 (127.0.0.4) Bağlantı var. KAĞIT AZALDI | printer_2=3ms;;;0 "
             "network_4=1003ms;;;0 devices=2;;;0 failed=1;;;0 "
             "warnings=1;;;0"},
            {"nothing configured warns",
             {notCounted},
             true,
             {},
             "VORKASTA UYARI - 0 tamam, 0 uyarı, 0 hata, 1 test edilmedi. TANIMLI AYGIT YOK | devices=1;;;0 "
             "failed=0;;;0 warnings=0;;;0"},
            {"only the monitors asked for",
             {notCounted},
             false,
             {},
             "VORKASTA TAMAM - 0 tamam, 0 uyarı, 0 hata, 1 test edilmedi | devices=1;;;0 failed=0;;;0 "
             "warnings=0;;;0"},
            {"could not run",
             {},
             true,
             "ayar dosyası yok: /opt/vorkasta/vorkasta.dll",
             "VORKASTA BİLİNMİYOR - ayar dosyası yok: /opt/vorkasta/vorkasta.dll"},
            // Still status 3, but the failing and warning devices are named after the reason.
            {"ran, but its result could not be kept",
             {printerOk, printerMissing, paperLow},
             true,
             "Prometheus dosyası yazılamadı (/x.prom, izin yok). Klasöre bakın.",
             "VORKASTA BİLİNMİYOR - Prometheus dosyası yazılamadı (/x.prom, izin yok). Klasöre bakın. 1 "
             "tamam, 1 uyarı, 1 "
             "hata, 0 test edilmedi. Yazıcı 2 Hayalet YAZICISI BULUNAMADI. Ağ yazıcısı 4 (127.0.0.4) "
             "Bağlantı var. KAĞIT AZALDI | "
             "printer_1=12ms;;;0 printer_2=3ms;;;0 network_4=1003ms;;;0 devices=3;;;0 failed=1;;;0 "
             "warnings=1;;;0"},
            {"ran well, but its result could not be kept",
             {printerOk},
             true,
             "Prometheus dosyası yazılamadı (/x.prom, izin yok). Klasöre bakın.",
             "VORKASTA BİLİNMİYOR - Prometheus dosyası yazılamadı (/x.prom, izin yok). Klasöre bakın. 1 "
             "tamam, 0 uyarı, 0 "
             "hata, 0 test edilmedi | "
             "printer_1=12ms;;;0 devices=1;;;0 failed=0;;;0 warnings=0;;;0"},
            {"line breaks and bars in names",
             {oddNames},
             true,
             {},
             "VORKASTA HATA - 0 tamam, 0 uyarı, 1 hata, 0 test edilmedi. Ağ yazıcısı 5 (127.0.0.1¦x) ilk. "
             "ikinci ¦ son | network_5=2ms;;;0 devices=1;;;0 "
             "failed=1;;;0 warnings=0;;;0"},
            {"a carriage return inside the server's message",
             {serverSaid},
             true,
             {},
             "VORKASTA HATA - 0 tamam, 0 uyarı, 1 hata, 0 test edilmedi. Yazıcı 6 kasa YAZICISI FİŞİ "
             "BASAMADI. Paper jam Open cover | "
             "printer_6=5ms;;;0 devices=1;;;0 failed=1;;;0 warnings=0;;;0"},
        };
        // label=value[UOM];[warn];[crit];[min];[max], blank-separated.
        const QRegularExpression perfItem(
            "^('[^'=]+'|[^'= ]+)=(-?[0-9.]+|U)(us|ms|s|%|B|KB|MB|TB|c)?(;(-?[0-9.:~@]*)){0,4}$");
        // The time changes on every run, but the plugin line contains no time, so an exact
        // comparison still works.
        for (const Case& c : cases) {
            const Report r{.host = "kasa-1",
                           .time = QDateTime::currentDateTime(),
                           .version = "1.2",
                           .devices = c.devices,
                           .expectsDevices = c.expectsDevices,
                           .problem = c.problem};
            const QString line = FormatPluginLine(r);
            QVERIFY2(line == c.line, qPrintable(QString(c.name) + ": " + line));
            // A second bar would split the text from the performance data in the wrong place.
            QVERIFY2(line.count('|') <= 1, c.name);
            // Everything after the first " | " is split into items, and each must match perfItem;
            // with no separator, as in "could not run", the section is empty and nothing is
            // checked.
            for (const QString& item : line.section(" | ", 1).split(' ', Qt::SkipEmptyParts))
                QVERIFY2(perfItem.match(item).hasMatch(), qPrintable(item));
            const QStringList table = FormatTable(r).split('\n', Qt::SkipEmptyParts);
            // The table always starts with the plugin line.
            QCOMPARE(table.first(), line);
            // Only the performance data's own bar, whatever a stored name holds.
            QVERIFY2(FormatTable(r).count('|') == line.count('|'), c.name);
            // With a problem and no devices there is no header, row or summary.
            if (!c.problem.isEmpty() && c.devices.isEmpty())
                QCOMPARE(table.size(), 1); // one line, nothing else
        }
    }

    // Numbers, dates and joined lines as people read them, one form for every front-end.
    // The alert rules are rendered by Prometheus, not by the program: they must still name every
    // device and state with the words table's words.
    void alertRulesSpeakTheWordsTable()
    {
        // The rules file path comes from the ALERT_RULES macro; the test reads the file as
        // shipped, not the program's output.
        QFile f(QStringLiteral(ALERT_RULES));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString rules = QString::fromUtf8(f.readAll());
        // Only summary lines that branch on $labels.kind are kept.
        const QStringList summaries =
            rules.split('\n').filter(QRegularExpression("^\\s*summary: .*\\$labels.kind"));
        // Two such summaries, one for failed devices and one for warnings, as the endsWith checks
        // below confirm.
        QCOMPARE(summaries.size(), 2);
        for (const QString& summary : summaries) {
            QStringList named;
            // Each match takes a kind and the text up to the next "{{", e.g. `eq $labels.kind
            // \"display\" }}Müşteri ekranı{{` gives display and Müşteri ekranı; the \\" matches
            // the escaped quote inside the double-quoted string.
            auto it = QRegularExpression(R"re(eq \$labels\.kind \\"(\w+)\\" \}\}([^{]+)\{\{)re")
                          .globalMatch(summary);
            while (it.hasNext()) {
                const auto m = it.next();
                // Rule labels carry no slot, so the name is compared with the slotless form.
                QCOMPARE(m.captured(2), words::DeviceName(m.captured(1), std::nullopt));
                named << m.captured(1);
            }
            // Both summaries must name all seven kinds, in this order.
            QCOMPARE(named, (QStringList{"printer", "network", "display", "monitors", "scanner", "drawer",
                                         "scale"}));
        }
        QVERIFY(summaries[0].endsWith(" " + words::StateWord(devices::State::Failed) + "\""));
        QVERIFY(summaries[1].endsWith(" " + words::StateWord(devices::State::Warning) + "\""));
        // The Unknown state word must appear in the rules as a phrase between ": " and ", ".
        QVERIFY(rules.contains(": " + words::TillStateWord(Unknown) + ", "));
        // A report that expects devices but has none; its warning() text must be a rule's entire
        // summary after the instance.
        Report empty{.host = "kasa", .expectsDevices = true};
        QVERIFY(rules.contains("summary: \"{{ $labels.instance }}: " + empty.warning() + "\""));
    }

    void wordsForPeople()
    {
        // Below 1000 ms durations stay in ms, and above that they are in seconds with a decimal
        // comma: 1250 gives 1,25, 14549 gives 14,5, 123456 gives 123,5, and 1000 drops its zeros
        // to "1 sn".
        const QList<std::pair<qint64, QString>> durations{
            {0, "0 ms"},       {850, "850 ms"},    {999, "999 ms"},    {1000, "1 sn"},
            {1250, "1,25 sn"}, {14500, "14,5 sn"}, {14549, "14,5 sn"}, {123456, "123,5 sn"},
        };
        for (const auto& [ms, said] : durations)
            QCOMPARE(words::Duration(ms), said);
        // Limits under a second stay in seconds, as the texts that name a limit say them.
        QCOMPARE(words::Seconds(500), QString("0,5 sn"));
        QCOMPARE(words::Seconds(250), QString("0,25 sn"));
        // Seconds are dropped, not rounded: 06:05:59 shows as 06:05.
        QCOMPARE(words::DateTime(QDateTime(QDate(2026, 12, 3), QTime(6, 5, 59))),
                 QString("03.12.2026 06:05"));
        // The argument order is ok, warning, failed, not checked, the same order as the text.
        QCOMPARE(words::Counts(3, 1, 0, 1), QString("3 tamam, 1 uyarı, 0 hata, 1 test edilmedi"));
        // OneLine trims each line, drops empty ones and joins the rest with ". ", except after a
        // line ending in "?" where only a blank is added; empty input gives empty output.
        const QList<std::pair<QString, QString>> lines{
            {"Kasa YAZICISI HAZIR DEĞİL\nKağıt bitti. Yazıcıya kağıt takıp yeniden test edin.",
             "Kasa YAZICISI HAZIR DEĞİL. Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."},
            {" BAŞLIK \n\n  neden  \n", "BAŞLIK. neden"},
            {"Soru mu?\nEvet.", "Soru mu? Evet."},
            {"TEK SATIR", "TEK SATIR"},
            {"", ""},
        };
        for (const auto& [message, said] : lines)
            QCOMPARE(words::OneLine(message), said);
        // StatusWord names the whole report's status, while StateWord names a single device's
        // state.
        QCOMPARE(StatusWord(Unknown), QString("BİLİNMİYOR"));
        QCOMPARE(words::StateWord(devices::State::NotChecked), QString("TEST EDİLMEDİ"));
    }

    // One long value must not push the table's columns across the screen: the cell is cut with
    // "…", the JSON keeps it whole.
    void longCellsAreCut()
    {
        // Far longer than the column allows.
        const QString longQueue = QString(254, 'k');
        // A letter outside the first plane, straddling the cut: dropped whole, never half of it.
        const QString wideLetter = QString(38, 'e') + QString::fromUtf8("\xf0\x9f\x96\xa8") + "yazici";
        const Report r{
            .devices = {
                DeviceResult{
                    .kind = "printer", .slot = 1, .target = longQueue, .state = devices::State::Ok, .ms = 12},
                DeviceResult{
                    .kind = "printer", .slot = 2, .target = wideLetter, .state = devices::State::Ok, .ms = 5},
                DeviceResult{.kind = "network",
                             .slot = 3,
                             .target = "127.0.0.3",
                             .state = devices::State::Ok,
                             .ms = 40}}};
        const QStringList table = FormatTable(r).split('\n', Qt::SkipEmptyParts);
        const qsizetype target = table[1].indexOf("AD/ADRES"), state = table[1].indexOf("SONUÇ");
        // The target column stays at most 42 wide however long a target is.
        QVERIFY2(state - target <= 42, qPrintable(table[1]));
        // 254 k become 39 k and "…", 40 characters in all.
        QCOMPARE(table[2].mid(target, state - target).trimmed(), QString(39, 'k') + "…");
        // Only one unit is left before the "…", so the whole two-unit letter goes: 38 e and "…".
        QCOMPARE(table[3].mid(target, state - target).trimmed(), QString(38, 'e') + "…");
        // The row after the long cells is still aligned on the state column.
        QCOMPARE(table[4].indexOf("TAMAM"), state);
        // The JSON keeps both targets whole.
        const QJsonArray devices = QJsonDocument::fromJson(FormatJson(r).toUtf8())["devices"].toArray();
        QCOMPARE(devices[0]["target"].toString(), longQueue);
        QCOMPARE(devices[1]["target"].toString(), wideLetter);
    }
};

// Runs the test slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_report)
#include "tst_report.moc"
