// vorkasta --check, --drawer and --ports as an installer or a fleet runs them: the executable
// itself, in a till folder of its own, against a private CUPS server, socat ptys, loopback ping
// and receipt printers that answer status requests on loopback.
#include "settings/ayarmodul.h"
#include "support/childprocesses.h"
#include "support/cupsharness.h"
#include "support/executablefile.h"
#include "support/fakeescpos.h"
#include "support/fleetplaybook.h"
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/tillfolder.h"
#include "support/xserver.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

struct Outcome : ProgramRun
{
    Outcome(ProgramRun run = {}) : ProgramRun(std::move(run)) {}
    QJsonArray devices() const { return json().value("devices").toArray(); }
    // The entry of that kind and target.
    QJsonObject device(const QString& kind, const QString& target) const
    {
        for (const QJsonValue& d : devices())
            if (d["kind"].toString() == kind && d["target"].toString() == target)
                return d.toObject();
        return {};
    }
};

// A till's program folder: a copy of the executable (it finds its settings beside itself), the
// ping adapter, the settings file and ports/.
// The printer's causes as the check says them.
#define CAUSE_CHECK "Yazıcının açık olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin."
#define CAUSE_PAPER_OUT "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."
#define CAUSE_PAPER_LOW "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın."
#define CAUSE_COVER "Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin."
#define CAUSE_NOT_FOUND                                                                                      \
    "Bu adla kurulu bir yazıcı yok. YAZICI AYARLARI'nda kurulu yazıcılardan birini seçin (kurulu "      \
    "yazıcıları lpstat -p gösterir)."

class Till : public TillFolder
{
public:
    Till() : TillFolder(QStringLiteral(VORKASTA_EXE)) {}
    Outcome run(const QStringList& args, const QProcessEnvironment& env,
                const QStringList& wrapper = {}) const
    {
        return TillFolder::run(args, env, wrapper);
    }
};

// Receipt printers on loopback that answer DLE EOT 1 to 4 each in their own way, one address
// each, all on the same port (the check asks every printer on one port).
class StatusPrinters
{
public:
    bool listen(const QList<QPair<QString, FakeEscPos::State>>& printers)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_printers.clear();
            quint16 port = 0;
            bool all = true;
            for (const auto& [address, state] : printers) {
                auto printer = std::make_unique<FakeEscPos>(state);
                port = printer->listen(QHostAddress(address), port);
                m_printers.push_back(std::move(printer));
                if (port == 0) {
                    all = false;
                    break;
                }
            }
            if (all) {
                m_port = port;
                return true;
            }
        }
        return false;
    }
    quint16 port() const { return m_port; }

private:
    std::vector<std::unique_ptr<FakeEscPos>> m_printers;
    quint16 m_port = 0;
};

// A receipt printer on loopback with a cash drawer: the kick (ESC p) arrives as a raw job on its
// print port, and DLE EOT 1 reports the drawer sensor (pin 3) in bit 2, on its status port and,
// where it has a back channel, on its print port too. Its drawer opens on the kick, or, for a
// drawer without a sensor, never seems to: its pin reads low, or high, at rest and stays so.
class DrawerPrinter
{
public:
    enum Drawer
    {
        Opens,
        NoSensor,
        HighAtRest,
        StatusSilent
    };
    explicit DrawerPrinter(Drawer drawer,
                           FakeEscPos::BackChannel printBack = FakeEscPos::BackChannel::Answers)
        : m_printer(drawer == StatusSilent ? FakeEscPos::State::Silent : FakeEscPos::State::Ready)
    {
        m_printer.setDrawer(drawer == NoSensor     ? FakeEscPos::Drawer::NoSensor
                            : drawer == HighAtRest ? FakeEscPos::Drawer::HighAtRest
                                                   : FakeEscPos::Drawer::OpensOnKick);
        m_printPort = m_printer.listen(QHostAddress("127.0.0.7"), 0, printBack);
        m_statusPort = m_printer.listen(QHostAddress("127.0.0.7"));
    }
    bool listening() const { return m_printPort != 0 && m_statusPort != 0; }
    quint16 printPort() const { return m_printPort; }
    quint16 statusPort() const { return m_statusPort; }
    QByteArray job() const { return m_printer.printed; }

private:
    FakeEscPos m_printer;
    quint16 m_printPort = 0, m_statusPort = 0;
};

// The control characters of a text, by position; line ends only where `lineEnds` allows them.
QList<int> controlsIn(const QString& text, bool lineEnds)
{
    QList<int> at;
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((text[i].category() == QChar::Other_Control && !(lineEnds && text[i] == u'\n')) ||
            text[i] == QChar::LineSeparator || text[i] == QChar::ParagraphSeparator)
            at << int(i);
    return at;
}

QStringList deviceKinds(const Outcome& o)
{
    QStringList kinds;
    for (const QJsonValue& d : o.devices())
        kinds << d["kind"].toString() + QLatin1Char(':') + d["target"].toString();
    return kinds;
}

} // namespace

class tst_headless : public QObject
{
    Q_OBJECT
    std::unique_ptr<CupsServer> m_cups;
    PrinterListener m_printer;
    std::unique_ptr<QTemporaryDir> m_scratch;

    // What every run gets: this test's print server, no window system, no interpreter of
    // another test, and status requests to a port where nothing listens unless a test says.
    QProcessEnvironment environment(quint16 statusPort = 0) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ComSpec"})
            env.remove(QString::fromLatin1(name));
        env.insert("CUPS_SERVER", m_cups->socketPath());
        if (statusPort == 0) {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            statusPort = closed.serverPort(); // free again once closed
        }
        env.insert("VORKASTA_ESCPOS_PORT", QString::number(statusPort));
        return env;
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY2(m_cups->error().isEmpty(), qPrintable(m_cups->error()));
        QVERIFY(m_cups->addRawQueue("mutfak", m_printer.port()));
        QVERIFY(m_cups->addRawQueue("durdu", m_printer.port()));
        QVERIFY(m_cups->reject("durdu"));
    }
    void init()
    {
        m_printer.jobs.clear();
        m_scratch = std::make_unique<QTemporaryDir>();
    }

    // A healthy till: every device passes, nothing is printed or shown, the settings stay.
    void healthyTillChangesNothing()
    {
        StatusPrinters printers;
        QVERIFY(printers.listen(
            {{"127.0.0.2", FakeEscPos::State::Ready}, {"127.0.0.3", FakeEscPos::State::PaperNearEnd}}));
        PtyPair display;
        QVERIFY2(display.error().isEmpty(), qPrintable(display.error()));
        Till till;
        till.set("MUTFAK1", "mutfak");
        till.set("MUTFAK2", "YOK");
        till.set("MUTFAKip1", "127.0.0.2");
        till.set("teraziport", "1");
        till.set("terazihiz", "9600");
        QVERIFY(display.linkAs(till.path(), 1));
        const QByteArray before = till.settingsBytes();
        const int jobsBefore = m_cups->jobCount();
        QVERIFY(jobsBefore >= 0);
        const QStringList only{"--only", "printers,network,display"};

        const Outcome o = till.run(QStringList{"--check", "--json"} + only, environment(printers.port()));
        QCOMPARE(o.exit, 0);
        QVERIFY2(o.err.isEmpty(), o.err.constData());
        const QJsonObject doc = o.json();
        QCOMPARE(doc["status"].toInt(-1), 0);
        QVERIFY(!doc["host"].toString().isEmpty());
        QVERIFY(!doc["version"].toString().isEmpty());
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$")
                     .match(doc["time"].toString())
                     .hasMatch(),
                 qPrintable(doc["time"].toString()));
        QCOMPARE(deviceKinds(o), (QStringList{"printer:mutfak", "network:127.0.0.2", "display:COM1"}));
        for (const QJsonValue& d : o.devices()) {
            QVERIFY2(d["ok"].toBool() && !d["warning"].toBool(), o.out.constData());
            QCOMPARE(d["reason"].toString(), QString());
            QVERIFY(d["ms"].isDouble() && d["ms"].toDouble() == double(d["ms"].toInteger()));
        }
        QCOMPARE(o.device("printer", "mutfak")["slot"].toInt(), 1);
        QCOMPARE(o.device("network", "127.0.0.2")["slot"].toInt(), 1);
        QVERIFY(o.device("display", "COM1")["slot"].isNull());
        QCOMPARE(o.device("display", "COM1")["detail"].toString(), QStringLiteral("9600 bps, N,8,1"));

        // The plugin's status line, then the table in Turkish, one line per device, and a summary.
        const Outcome table = till.run(QStringList{"--check"} + only, environment(printers.port()));
        QCOMPARE(table.exit, 0);
        QVERIFY2(table.err.isEmpty(), table.err.constData());
        const QStringList lines = QString::fromUtf8(table.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QVERIFY2(QRegularExpression(
                     "^VORKASTA TAMAM - 3 tamam, 0 uyarı, 0 hata, 0 test edilmedi \\| printer_1=\\d+ms;;;0 "
                     "network_1=\\d+ms;;;0 display=\\d+ms;;;0 devices=3;;;0 failed=0;;;0 "
                     "warnings=0;;;0$")
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1].split(' ', Qt::SkipEmptyParts),
                 (QStringList{"AYGIT", "YUVA", "AD/ADRES", "SONUÇ", "SÜRE", "AÇIKLAMA"}));
        QVERIFY(lines[3].contains("Bağlantı var"));
        // The till's line: counts, host and the date as people read it, never the ISO time.
        QVERIFY2(QRegularExpression("^TAMAM - 3 tamam, 0 uyarı, 0 hata, 0 test edilmedi \\(.+, "
                                    "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\)$")
                     .match(lines[5])
                     .hasMatch(),
                 qPrintable(lines[5]));

        // A printer whose paper runs low only warns.
        till.set("MUTFAKip1", "127.0.0.3");
        const Outcome low = till.run(QStringList{"--check", "--json"} + only, environment(printers.port()));
        QCOMPARE(low.exit, 1);
        QCOMPARE(low.json()["status"].toInt(), 1);
        QCOMPARE(low.device("network", "127.0.0.3")["reason"].toString(),
                 QString("Bağlantı var\n%1").arg(CAUSE_PAPER_LOW));
        QVERIFY(low.device("network", "127.0.0.3")["ok"].toBool());
        till.set("MUTFAKip1", "127.0.0.2");

        QCOMPARE(till.settingsBytes(), before);
        // No job was ever made, finished or not, so none can reach the printer later.
        QCOMPARE(m_cups->jobCount(), jobsBefore);
        QVERIFY(m_printer.jobs.isEmpty());
        QCOMPARE(display.readAll(), QByteArray());
    }

    // Every kind of fault on one till, each on its own line, and the file for node-exporter.
    void faultsAreReportedPerDevice()
    {
        StatusPrinters printers;
        QVERIFY(printers.listen({{"127.0.0.2", FakeEscPos::State::Ready},
                                 {"127.0.0.4", FakeEscPos::State::CoverOpen},
                                 {"127.0.0.5", FakeEscPos::State::Silent}}));
        Till till;
        till.set("MUTFAK1", "mutfak");
        till.set("MUTFAK2", "kayip");
        till.set("MUTFAK3", "durdu");
        till.set("MUTFAKip1", "127.0.0.2");
        till.set("MUTFAKip2", "127.0.0.4");
        till.set("MUTFAKip3", "127.0.0.5");
        till.set("MUTFAKip4", "127.0.0.6"); // answers ping, nothing on the status port
        till.set("MUTFAKip5", "127.0.0.1;reboot");
        till.set("teraziport", "7"); // no such port
        till.set("terazihiz", "9600");
        QDir(till.path()).mkdir("ports");
        const QString prom = m_scratch->filePath("till.prom");

        const Outcome o =
            till.run({"--check", "--json", "--only", "printers,network,display", "--prometheus", prom},
                     environment(printers.port()));
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.json()["status"].toInt(), 2);
        QCOMPARE(deviceKinds(o),
                 (QStringList{"printer:mutfak", "printer:kayip", "printer:durdu", "network:127.0.0.2",
                              "network:127.0.0.4", "network:127.0.0.5", "network:127.0.0.6",
                              "network:127.0.0.1;reboot", "display:COM7"}));
        struct Expected
        {
            const char *kind, *target;
            bool ok, warning;
            const char* reason;
        };
        const Expected expected[] = {
            {"printer", "mutfak", true, false, ""},
            {"printer", "kayip", false, false, "kayip YAZICISI BULUNAMADI\n" CAUSE_NOT_FOUND},
            {"printer", "durdu", false, false,
             "durdu YAZICISI DURDURULMUŞ\nYazıcı yazdırma işi kabul etmiyor. Kuyruğu iş kabul eder hale "
             "getirin "
             "(cupsaccept durdu)."},
            {"network", "127.0.0.2", true, false, ""},
            {"network", "127.0.0.4", false, false, "Bağlantı var\n" CAUSE_COVER},
            {"network", "127.0.0.5", true, true,
             "Bağlantı var\nYazıcının durumu alınamadı. Yazıcı 1 sn içinde yanıt vermedi. " CAUSE_CHECK},
            {"network", "127.0.0.6", true, true,
             "Bağlantı var\nYazıcının durumu alınamadı. Yazıcı durum portunda bağlantı kabul "
             "etmiyor. " CAUSE_CHECK},
            {"network", "127.0.0.1;reboot", false, false,
             "127.0.0.1;reboot GEÇERSİZ IP ADRESİ\nIP numarası dört sayıdan oluşur (örneğin 192.168.1.50). "
             "YAZICI "
             "AYARLARI'nda yuvanın IP numarasını düzeltin."},
            {"display", "COM7", false, false,
             "COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ\nCOM7 diye bir port yok. Aygıtı takın ya da "
             "port "
             "numarasını düzeltin."},
        };
        for (const Expected& e : expected) {
            const QJsonObject d = o.device(e.kind, e.target);
            QVERIFY2(d["ok"].toBool() == e.ok && d["warning"].toBool() == e.warning, qPrintable(e.target));
            QCOMPARE(d["reason"].toString(), QString::fromUtf8(e.reason));
        }

        QFile f(prom);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString metrics = QString::fromUtf8(f.readAll());
        QVERIFY(metrics.contains("\nvorkasta_check_status 2\n"));
        const QRegularExpressionMatch stamp =
            QRegularExpression("\nvorkasta_check_timestamp_seconds (\\d+)\n").match(metrics);
        QVERIFY(stamp.hasMatch());
        QVERIFY(qAbs(stamp.captured(1).toLongLong() - QDateTime::currentSecsSinceEpoch()) < 120);
        QVERIFY2(PromtoolAccepts(prom), qPrintable(metrics));
        QVERIFY(metrics.contains("vorkasta_device_up{kind=\"printer\",slot=\"2\",target=\"kayip\"} 0\n"));
        QVERIFY(metrics.contains("vorkasta_device_up{kind=\"network\",slot=\"1\",target=\"127.0.0.2\"} 1\n"));
        QVERIFY(metrics.contains(
            "vorkasta_device_warning{kind=\"network\",slot=\"3\",target=\"127.0.0.5\"} 1\n"));
        QCOMPARE(QDir(m_scratch->path()).entryList(QDir::Files),
                 QStringList{"till.prom"}); // nothing half-written

        // A file that cannot be written leaves no stale file unnoticed: status 3, the reason on
        // the first line, the failing devices named after it, the table below.
        const QString unwritableFile = till.path() + "/no/x.prom";
        const Outcome unwritable = till.run({"--check", "--only", "printers", "--prometheus", unwritableFile},
                                            environment(printers.port()));
        QCOMPARE(unwritable.exit, 3);
        const QStringList said = QString::fromUtf8(unwritable.out).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(said.value(0).startsWith("VORKASTA BİLİNMİYOR - Prometheus dosyası yazılamadı (" +
                                          unwritableFile + ", "),
                 unwritable.out.constData());
        QVERIFY2(said.value(0).contains(
                     " olduğuna bakın. 1 tamam, 0 uyarı, 2 hata, 0 test edilmedi. Yazıcı 2 "
                     "kayip YAZICISI BULUNAMADI. " CAUSE_NOT_FOUND " Yazıcı 3 durdu YAZICISI DURDURULMUŞ. "),
                 qPrintable(said.value(0)));
        QVERIFY(said.value(0).contains(" | printer_1="));
        QVERIFY(said.value(3).contains("kayip YAZICISI BULUNAMADI"));
        QVERIFY2(unwritable.err.isEmpty(), unwritable.err.constData());
        const Outcome unwritableJson = till.run(
            {"--check", "--json", "--only", "printers", "--prometheus", unwritableFile}, environment());
        QCOMPARE(unwritableJson.exit, 3);
        QCOMPARE(unwritableJson.json()["status"].toInt(), 3);
        QCOMPARE(unwritableJson.devices().size(), 3);
        QCOMPARE(unwritableJson.err.count('\n'), 1);
        QVERIFY2(unwritableJson.err.startsWith("vorkasta: Prometheus dosyası yazılamadı ("),
                 unwritableJson.err.constData());

        const Outcome table =
            till.run({"--check", "--only", "printers,network,display"}, environment(printers.port()));
        QCOMPARE(table.exit, 2);
        const QStringList lines = QString::fromUtf8(table.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 1 + 9 + 1);
        // The failing devices first, then the warning ones, each by its slot and why.
        QVERIFY2(lines[0].startsWith(
                     "VORKASTA HATA - 2 tamam, 2 uyarı, 5 hata, 0 test edilmedi. Yazıcı 2 kayip "
                     "YAZICISI BULUNAMADI. " CAUSE_NOT_FOUND " Yazıcı 3 durdu YAZICISI DURDURULMUŞ. "),
                 qPrintable(lines[0]));
        qsizetype at = 0;
        for (const char* said :
             {"Ağ yazıcısı 2 (127.0.0.4) ", "Ağ yazıcısı 5 127.0.0.1;reboot GEÇERSİZ IP ADRESİ. ",
              "Müşteri ekranı COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ. ",
              "Ağ yazıcısı 3 (127.0.0.5) ", "Ağ yazıcısı 4 (127.0.0.6) "}) {
            const qsizetype next = lines[0].indexOf(QString::fromUtf8(said), at);
            QVERIFY2(next > at, qPrintable(QString::fromUtf8(said) + " in " + lines[0]));
            at = next;
        }
        // Headline and cause never joined by a colon on the line people read.
        QVERIFY2(!lines[0].section(" | ", 0, 0).contains("DURDURULMUŞ:"), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(" | printer_1=") &&
                     lines[0].endsWith(" devices=9;;;0 failed=5;;;0 warnings=2;;;0"),
                 qPrintable(lines[0]));
        QVERIFY2(lines.last().startsWith("HATA - 2 tamam, 2 uyarı, 5 hata, 0 test edilmedi ("),
                 qPrintable(lines.last()));
    }

    // Without a network every address fails, all of them in one run, and the rest still works.
    void noNetworkFailsEveryAddress()
    {
        Till till;
        till.set("MUTFAK1", "mutfak");
        for (int n = 1; n <= 10; ++n)
            till.set(QStringLiteral("MUTFAKip%1").arg(n), QStringLiteral("127.0.0.%1").arg(n));
        const Outcome o =
            till.run({"--check", "--json", "--only", "network,printers"}, environment(), {"unshare", "-n"});
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.devices().size(), 11);
        QVERIFY(o.device("printer", "mutfak")["ok"].toBool());
        for (int n = 1; n <= 10; ++n) {
            const QString address = QStringLiteral("127.0.0.%1").arg(n);
            const QJsonObject d = o.device("network", address);
            QVERIFY(!d["ok"].toBool());
            QCOMPARE(d["reason"].toString(), address +
                                                 " Nolu IP Bağlantı kurulamadı\nAdres ping'e yanıt vermedi. "
                                                 "Yazıcının açık ve ağa bağlı olduğuna, YAZICI "
                                                 "AYARLARI'ndaki IP numarasına bakın.");
            QCOMPARE(d["slot"].toInt(), n);
        }
    }

    // What the printer last reported, as the print server holds it for the queue: a reason ending
    // in "-warning" warns, one ending in "-error" fails, and so does a paused queue.
    void queueReasonsDecideTheStatus_data()
    {
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("reason"); // after the queue's name
        QTest::newRow("a report only") << QStringList{"cover-open-report"} << false << 0 << "";
        QTest::newRow("paper low") << QStringList{"media-low-warning"} << false << 1
                                   << " YAZICISI UYARI VERİYOR\n" CAUSE_PAPER_LOW;
        QTest::newRow("two warnings")
            << QStringList{"media-low-warning", "toner-low-warning"} << false << 1
            << " YAZICISI UYARI VERİYOR\n" CAUSE_PAPER_LOW " Toner azaldı. Yedek toner hazırlayın.";
        // The keyword itself goes to the detail, never to the reason line.
        QTest::newRow("unknown warning")
            << QStringList{"acme-ribbon-warning"} << false << 1
            << " YAZICISI UYARI VERİYOR\nYazıcı bilinmeyen bir durum bildiriyor. " CAUSE_CHECK;
        QTest::newRow("paper out") << QStringList{"media-empty-error"} << false << 2
                                   << " YAZICISI HAZIR DEĞİL\n" CAUSE_PAPER_OUT;
        QTest::newRow("error beside a warning") << QStringList{"media-low-warning", "cover-open-error"}
                                                << false << 2 << " YAZICISI HAZIR DEĞİL\n" CAUSE_COVER;
        QTest::newRow("paused")
            << QStringList{} << true << 2
            << " YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş. Kuyruğu açın (cupsenable QUEUE).";
        QTest::newRow("paused with a warning")
            << QStringList{"media-low-warning"} << true << 2
            << " YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş. Kuyruğu açın (cupsenable QUEUE). " CAUSE_PAPER_LOW;
    }
    void queueReasonsDecideTheStatus()
    {
        QFETCH(QStringList, reasons);
        QFETCH(bool, paused);
        QFETCH(int, exit);
        QFETCH(QString, reason);
        static int queues = 0;
        const QString queue = QStringLiteral("neden%1").arg(++queues);
        QVERIFY(m_cups->addRawQueue(queue, m_printer.port()));
        QVERIFY(m_cups->setReasons(queue, reasons));
        if (paused)
            QVERIFY(m_cups->disable(queue));
        Till till;
        till.set("MUTFAK2", queue);

        const Outcome o = till.run({"--check", "--json", "--only", "printers"}, environment());
        QCOMPARE(o.exit, exit);
        QCOMPARE(o.json()["status"].toInt(-1), exit);
        const QJsonObject d = o.device("printer", queue);
        QCOMPARE(d["slot"].toInt(), 2);
        QCOMPARE(d["ok"].toBool(), exit < 2);
        QCOMPARE(d["warning"].toBool(), exit == 1);
        QCOMPARE(d["reason"].toString(),
                 reason.isEmpty() ? QString() : queue + QString(reason).replace("QUEUE", queue));
        for (const QString& r : reasons)
            QVERIFY2(d["detail"].toString().contains(r), qPrintable(d["detail"].toString()));

        const Outcome line = till.run({"--check", "--only", "printers"}, environment());
        QCOMPARE(line.exit, exit);
        const char* word[] = {"TAMAM", "UYARI", "HATA"};
        QVERIFY2(line.out.startsWith(QByteArray("VORKASTA ") + word[exit] + " - "), line.out.constData());
        QVERIFY(m_cups->removeQueue(queue));
    }

    // --print: the sample receipt on each printer and the two lines on the display.
    void printPrintsReceiptAndDisplayLines()
    {
        PtyPair display;
        QVERIFY(display.error().isEmpty());
        Till till;
        till.set("MUTFAK2", "mutfak");
        till.set("teraziport", "2");
        till.set("terazihiz", "19200");
        QVERIFY(display.linkAs(till.path(), 2));
        const Outcome o =
            till.run({"--check", "--print", "--json", "--only", "printers,display"}, environment());
        QCOMPARE(o.exit, 0);
        QCOMPARE(deviceKinds(o), (QStringList{"printer:mutfak", "display:COM2"}));
        QCOMPARE(display.read(40), QByteArray("ULKER KEK 3,65 TL.  TOPLAM : 12,95 TL.  "));
        // The check waits for the job to complete, so the listener has it by now. A raw queue
        // gets ESC/POS in the Turkish code page (ü 0x81, ş 0x9F).
        QCOMPARE(m_printer.jobs.size(), 1);
        const QByteArray receipt = m_printer.jobs.first();
        QVERIFY(receipt.startsWith("\x1b@\x1bt\x0d"));
        QVERIFY(receipt.contains("MARKET ADI\r\n"));
        QVERIFY(receipt.contains(" M\x81\x9Fteri :  Pe\x9Fin M\x81\x9Fteri\r\n"));
    }

    // An unknown code page prints in PC857 all the same, and the check says so as a warning, with
    // the words the window uses.
    void printWithAnUnknownCodePageWarns()
    {
        QVERIFY(m_cups->addRawQueue("kodsuz", m_printer.port()));
        QVERIFY(m_cups->setOption("kodsuz", "vorkasta-encoding-default", "cp-9999"));
        Till till;
        till.set("MUTFAK4", "kodsuz");
        const qsizetype before = m_printer.jobs.size();
        const Outcome o = till.run({"--check", "--print", "--json", "--only", "printers"}, environment());
        QCOMPARE(o.exit, 1);
        const QJsonObject d = o.device("printer", "kodsuz");
        QVERIFY(d["warning"].toBool());
        QCOMPARE(d["reason"].toString(),
                 "kodsuz YAZICISI UYARI VERİYOR\nKuyruğun kod sayfası ayarı 'cp-9999' "
                 "bilinmiyor, PC857 kullanılıyor ve Türkçe harfler yanlış basılabilir. "
                 "Ayarı düzeltin (lpadmin -p kodsuz -o vorkasta-encoding-default=PC857).");
        QTRY_COMPARE(m_printer.jobs.size(), before + 1);
        QVERIFY(m_printer.jobs.last().startsWith("\x1b@\x1bt\x0d"));
        QVERIFY(m_cups->removeQueue("kodsuz"));
    }

    // --print on a printer that never takes the job (switched off): handed to the queue is not
    // printed, so the check fails instead of reporting the hand-off.
    void printOnAPrinterThatIsOffFails()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("kapali", off.port()));
        Till till;
        till.set("MUTFAK1", "kapali");
        const Outcome o =
            till.run({"--check", "--print", "--json", "--only", "printers", "--timeout", "4"}, environment());
        QCOMPARE(o.exit, 2);
        const QJsonObject d = o.device("printer", "kapali");
        QVERIFY(!d["ok"].toBool());
        const QString reason = d["reason"].toString();
        QCOMPARE(reason.section('\n', 0, 0), QString("kapali YAZICISI FİŞİ BASAMADI"));
        // Not printed within the check's own 4 seconds, rather than reported as handed over.
        QVERIFY2(QRegularExpression("^Fiş [0-4](,\\d)? saniyede basılmadı\\. Yazıcının açık olduğunu")
                     .match(reason.section('\n', 1))
                     .hasMatch(),
                 qPrintable(reason));
        // The receipt was handed over and then cancelled by the check itself: nothing waits in
        // the queue to come out when the printer is switched on. Asked before the queue goes,
        // which would delete its jobs.
        QCOMPARE(m_cups->jobCount("all", "kapali"), 1);
        QCOMPARE(m_cups->jobCount("not-completed", "kapali"), 0);
        QVERIFY(m_cups->removeQueue("kapali"));
    }

    // A receipt printer out of paper, on a socket queue and on a serial one, asked over the
    // queue's link: a look fails before the first customer, a printed receipt fails as not
    // printed, and the drawer gets no kick it would keep until paper is back. Paper is named.
    void printerOutOfPaperFailsOnEveryLink_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("headline"); // after the queue's name
        QTest::addColumn<bool>("printed");
        const QStringList check{"--check", "--json", "--only", "printers"};
        const QStringList print{"--check", "--print", "--json", "--only", "printers"};
        const QStringList drawer{"--drawer", "1", "--json"};
        for (const bool serial : {false, true}) {
            const char* link = serial ? "serial" : "socket";
            QTest::addRow("%s, --check", link) << serial << check << "printer"
                                               << " YAZICISI HAZIR DEĞİL" << false;
            QTest::addRow("%s, --check --print", link) << serial << print << "printer"
                                                       << " YAZICISI FİŞİ BASAMADI" << true;
            QTest::addRow("%s, --drawer", link) << serial << drawer << "drawer"
                                                << " YAZICISI HAZIR DEĞİL" << false;
        }
    }
    void printerOutOfPaperFailsOnEveryLink()
    {
        QFETCH(bool, serial);
        QFETCH(QStringList, args);
        QFETCH(QString, kind);
        QFETCH(QString, headline);
        QFETCH(bool, printed);
        FakeEscPos printer(FakeEscPos::State::PaperEnd);
        printer.setDrawer(FakeEscPos::Drawer::OpensOnKick);
        PtyPair pair;
        const QString queue = "kagitsiz";
        if (serial) {
            QVERIFY2(pair.error().isEmpty(), qPrintable(pair.error()));
            QVERIFY(printer.serve(pair));
            QVERIFY(m_cups->run("lpadmin",
                                {"-p", queue, "-v",
                                 "serial:" + pair.programDevice() + "?baud=9600+bits=8+parity=none+flow=none",
                                 "-m", "raw", "-E"}));
        } else {
            const quint16 port = printer.listen();
            QVERIFY(port);
            QVERIFY(m_cups->addRawQueue(queue, port));
        }
        Till till;
        till.set("MUTFAK1", queue); // no MUTFAKip1: the queue's own link is asked
        const Outcome o = till.run(args, environment());
        QCOMPARE(o.exit, 2);
        const QJsonObject d = o.device(kind, queue);
        QVERIFY2(!d["ok"].toBool(), o.out.constData());
        QCOMPARE(d["reason"].toString(), queue + headline + "\n" CAUSE_PAPER_OUT);
        QVERIFY2(d["detail"].toString().contains(serial ? CAUSE_PAPER_OUT " (seri " + pair.programDevice()
                                                        : QString(CAUSE_PAPER_OUT " (TCP 127.0.0.1:")),
                 qPrintable(d["detail"].toString()));
        QVERIFY(printer.statusRequests >= 4);
        if (printed)
            QVERIFY(printer.printed.startsWith("\x1b@"));
        else
            QCOMPARE(printer.printed, QByteArray()); // not a receipt, nor a kick
        QVERIFY(m_cups->removeQueue(queue));
    }

    // A printer that takes jobs and never answers a status request keeps the verdict it had,
    // with the reason its state is unknown; the limit ends the wait.
    void aPrinterThatNeverAnswersStillPasses()
    {
        FakeEscPos printer(FakeEscPos::State::Silent);
        const quint16 port = printer.listen();
        QVERIFY(port);
        QVERIFY(m_cups->addRawQueue("sessiz", port));
        Till till;
        till.set("MUTFAK1", "sessiz");
        till.set("MUTFAK2", "sessiz"); // one printer, asked once in the run
        const Outcome o = till.run({"--check", "--json", "--only", "printers"}, environment());
        QCOMPARE(o.exit, 0);
        QCOMPARE(o.devices().size(), 2);
        for (const QJsonValue& d : o.devices()) {
            QVERIFY(d["ok"].toBool() && !d["warning"].toBool());
            QCOMPARE(d["reason"].toString(), QString());
            QVERIFY2(
                d["detail"].toString().contains("Yazıcının durumu alınamadı. 500 ms içinde yanıt gelmedi."),
                qPrintable(d["detail"].toString()));
        }
        QCOMPARE(printer.statusRequests, 1);

        // Printed: each receipt asked after, and the receipt stands.
        const Outcome p = till.run({"--check", "--print", "--json", "--only", "printers"}, environment());
        QCOMPARE(p.exit, 0);
        QTRY_COMPARE(printer.jobs.size(), 2);
        QVERIFY(m_cups->removeQueue("sessiz"));
    }

    // --drawer N: the pulse as raw bytes through slot N's queue.
    void drawerSendsThePulse()
    {
        Till till;
        till.set("MUTFAK1", "mutfak");
        till.set("MUTFAK2", "kayip");
        const Outcome o = till.run({"--drawer", "1", "--json"}, environment());
        QCOMPARE(o.exit, 0);
        QCOMPARE(deviceKinds(o), QStringList{"drawer:mutfak"});
        QCOMPARE(o.devices().at(0)["slot"].toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 30000);
        QCOMPARE(m_printer.jobs.first(), QByteArray("\x1bp\x00\x19\xfa", 5));

        const Outcome missing = till.run({"--drawer", "2", "--json"}, environment());
        QCOMPARE(missing.exit, 2);
        QCOMPARE(missing.devices().at(0)["reason"].toString(),
                 QString("kayip YAZICISI BULUNAMADI\n" CAUSE_NOT_FOUND));
        QCOMPARE(missing.devices().at(0)["slot"].toInt(), 2);
        QCOMPARE(m_printer.jobs.size(), 1); // nothing more sent
    }

    // What cannot be checked at all: status 3 and one line, the plugin's status line on standard
    // output, or with --json on standard error (standard output holds JSON or nothing). The
    // metrics file, when the options name one, says status 3 for the alert; nothing else is written.
    void cannotRunSaysWhyInOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("settings"); // "missing", "folder", "fifo" or empty for a good file
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("metrics"); // whether the metrics file says status 3
        QTest::newRow("unknown option") << QStringList{"--check", "--chek"} << ""
                                        << "bilinmeyen seçenek: --chek" << false;
        QTest::newRow("unknown area") << QStringList{"--check", "--only", "printers,yazici"} << ""
                                      << "yazici" << false;
        QTest::newRow("slot 11") << QStringList{"--drawer", "11"} << ""
                                 << "1 ile 10" << false;
        QTest::newRow("slot never saved") << QStringList{"--drawer", "4"} << ""
                                          << "4. yuvada yazıcı yok" << true;
        QTest::newRow("slot without printer") << QStringList{"--drawer", "5"} << ""
                                              << "5. yuvada yazıcı yok" << true;
        QTest::newRow("no timeout") << QStringList{"--check", "--timeout", "0"} << ""
                                    << "--timeout" << false;
        QTest::newRow("no settings file") << QStringList{"--check"} << "missing"
                                          << "Ayar dosyası yok (" << true;
        QTest::newRow("settings a folder") << QStringList{"--check"} << "folder"
                                           << "Ayar dosyası düzenli bir dosya değil (" << true;
        QTest::newRow("settings a FIFO") << QStringList{"--check"} << "fifo"
                                         << "Ayar dosyası düzenli bir dosya değil (" << true;
    }
    // A user who may not read the settings is told which group gives the right, by name.
    void settingsRefusedNameTheGroup()
    {
        if (::geteuid() != 0)
            QSKIP("another user needs root");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        Till till;
        till.set("MUTFAK1", "mutfak");
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(till.path(), open));
        QVERIFY(QFile::setPermissions(till.exe(), open));
        QVERIFY(QFile::setPermissions(till.settings(), QFile::ReadOwner | QFile::WriteOwner));
        const Outcome o = till.run({"--check", "--only", "printers"}, environment(),
                                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        QCOMPARE(o.exit, 3);
        QVERIFY2(o.out.startsWith("VORKASTA BİLİNMİYOR - Ayar dosyası okunamıyor (" +
                                  till.settings().toUtf8() +
                                  "). Bu kullanıcının dosyayı okuma izni yok: nobody kullanıcısını vorkasta "
                                  "grubuna ekleyin (sudo adduser nobody vorkasta) ve oturumu yeniden açın."),
                 o.out + o.err);
    }
    void cannotRunSaysWhyInOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, settings);
        QFETCH(QString, said);
        QFETCH(bool, metrics);
        Till till;
        if (settings == "folder") {
            QVERIFY(QDir().mkdir(till.settings()));
        } else if (settings == "fifo") {
            // Nobody writes: opened as a file, it would hang the check for ever.
            QVERIFY(::mkfifo(QFile::encodeName(till.settings()).constData(), 0600) == 0);
        } else if (settings.isEmpty()) {
            till.set("MUTFAK1", "mutfak");
            till.set("MUTFAK5", "YOK");
        }
        const QByteArray before = till.settingsBytes();
        const int jobsBefore = m_cups->jobCount();
        QVERIFY(jobsBefore >= 0);
        const QString prom = m_scratch->filePath("x.prom");

        const Outcome o = till.run(args + QStringList{"--prometheus", prom}, environment());
        QCOMPARE(o.exit, 3);
        QVERIFY2(o.err.isEmpty(), o.err.constData());
        QCOMPARE(o.out.count('\n'), 1);
        QVERIFY2(o.out.startsWith("VORKASTA BİLİNMİYOR - ") && QString::fromUtf8(o.out).contains(said),
                 o.out.constData());
        QVERIFY(!o.out.contains('|'));

        QCOMPARE(QFile::exists(prom), metrics);
        if (metrics) {
            QFile f(prom);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray m = f.readAll();
            QVERIFY2(m.contains("\nvorkasta_check_status 3\n") &&
                         m.contains("\nvorkasta_check_timestamp_seconds "),
                     m.constData());
            QVERIFY(!m.contains("vorkasta_device_up{"));
            QVERIFY(PromtoolAccepts(prom));
            QVERIFY(QFile::remove(prom));
        }

        const Outcome json = till.run(args + QStringList{"--json", "--prometheus", prom}, environment());
        QCOMPARE(json.exit, 3);
        QCOMPARE(json.out, QByteArray());
        QCOMPARE(json.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(json.err).startsWith("vorkasta: ") &&
                     QString::fromUtf8(json.err).contains(said),
                 json.err.constData());
        QCOMPARE(QFile::exists(prom), metrics);

        QCOMPARE(till.settingsBytes(), before);
        QCOMPARE(QFile::exists(till.settings()), settings != "missing");
        // Refused before anything was sent: no job made, not even one cancelled at once.
        QCOMPARE(m_cups->jobCount(), jobsBefore);
        QVERIFY(m_printer.jobs.isEmpty());
    }

    // What comes from outside (a print server's message, in Turkish too; a value in the settings
    // file) reaches the terminal and the JSON as plain text: its ESC, BEL and the like would
    // recolour and retitle the support person's terminal. The server's words stay quoted.
    void outsideTextIsPlainText()
    {
        QVERIFY(m_cups->addRawQueue("kirli", m_printer.port()));
        QVERIFY(
            m_cups->disable("kirli", QStringLiteral("Kağıt \x1bp0\x19\x32 bitti \x1dV\x31 \x1b]0;x\x07")));
        Till till;
        till.set("MUTFAK1", "kirli");
        till.set("MUTFAK3", QStringLiteral("ka\x1b[2Jsa"));
        till.set("MUTFAKip9", QStringLiteral("127.0.0.1\x1b[31m"));
        // The server's message is its own words: in the detail, quoted and plain.
        const QString said = QStringLiteral(
            "kirli YAZICISI DURDURULMUŞ\nYazıcı durdurulmuş. Kuyruğu açın (cupsenable kirli).");
        const QString serverSaid = QStringLiteral("\"Kağıt ?p0?2 bitti ?V1 ?]0;x?\"");

        const Outcome text = till.run({"--check", "--only", "printers,network"}, environment());
        QCOMPARE(text.exit, 2);
        const QString out = QString::fromUtf8(text.out);
        QVERIFY2(controlsIn(out, true).isEmpty(), text.out.toPercentEncoding(" \n").constData());
        const QString plugin = out.section(u'\n', 0, 0);
        QVERIFY2(plugin.contains(QString(said).replace(u'\n', QStringLiteral(". "))), qPrintable(plugin));
        QVERIFY2(plugin.contains(QStringLiteral("ka?[2Jsa YAZICISI BULUNAMADI")), qPrintable(plugin));
        QVERIFY2(plugin.contains(QStringLiteral("127.0.0.1?[31m GEÇERSİZ IP ADRESİ")), qPrintable(plugin));

        const Outcome json = till.run({"--check", "--json", "--only", "printers,network"}, environment());
        QCOMPARE(json.exit, 2);
        QCOMPARE(json.device("printer", "kirli")["reason"].toString(), said);
        QVERIFY2(json.device("printer", "kirli")["detail"].toString().contains(serverSaid),
                 qPrintable(json.device("printer", "kirli")["detail"].toString()));
        QVERIFY(!json.device("printer", "ka?[2Jsa").isEmpty());
        QVERIFY(!json.device("network", "127.0.0.1?[31m").isEmpty());
        for (const QJsonValue& d : json.devices())
            for (const char* field : {"target", "reason", "detail"})
                QVERIFY2(controlsIn(d[field].toString(), QByteArray(field) == "reason").isEmpty(),
                         qPrintable(d[field].toString()));
        QVERIFY(m_cups->removeQueue("kirli"));
    }

    // A display saved with an empty port (a search that found none) is still a configured
    // display: it fails, saying no port is saved rather than that a port did not open.
    void displayWithoutASavedPort()
    {
        Till till;
        till.set("teraziport", "");
        till.set("terazihiz", "9600");
        const Outcome o = till.run({"--check", "--json", "--only", "display"}, environment());
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.devices().size(), 1);
        const QJsonObject d = o.devices().at(0).toObject();
        QCOMPARE(d["kind"].toString(), QStringLiteral("display"));
        QCOMPARE(d["reason"].toString(),
                 QStringLiteral("COM PORT KAYDEDİLMEMİŞ\nMüşteri ekranının portu (teraziport) "
                                "boş kaydedilmiş. MÜŞTERİ EKRAN AYARI penceresinde COM "
                                "PORT TARA ile ekranın portunu bulup KAYDET'e basın."));
    }

    // A settings file saved as UTF-8 without its mark (nano's way): the queue is not found under
    // the Windows-1254 reading, and the reason's second line says what UTF-8 reads.
    void utf8FileWithoutMarkIsHinted()
    {
        QVERIFY(m_cups->addRawQueue("Mutfak_Şube", m_printer.port()));
        Till till;
        QFile f(till.settings());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ayar]\nMUTFAK1=Mutfak_\xc5\x9e"
                "ube\n");
        f.close();
        const Outcome o = till.run({"--check", "--json", "--only", "printers"}, environment());
        QCOMPARE(o.exit, 2);
        const QStringList reason = o.devices().at(0)["reason"].toString().split('\n');
        QCOMPARE(reason.value(0), QStringLiteral("Mutfak_Å?ube YAZICISI BULUNAMADI"));
        QVERIFY2(reason.value(1).contains(QStringLiteral("UTF-8 okunsaydı ad \"Mutfak_Şube\" olurdu")),
                 qPrintable(reason.join('\n')));
        QVERIFY(m_cups->removeQueue("Mutfak_Şube"));
    }

    // The settings file the package installs is empty: a till that checks nothing warns rather
    // than shows green, in the plugin line, the JSON and the metrics alike.
    void nothingConfiguredWarns()
    {
        Till till;
        QFile empty(till.settings());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const QString prom = m_scratch->filePath("till.prom");
        const Outcome o = till.run({"--check", "--prometheus", prom}, environment());
        QCOMPARE(o.exit, 1);
        QVERIFY2(o.out.startsWith("VORKASTA UYARI - 0 tamam, 0 uyarı, 0 hata, 1 test edilmedi. TANIMLI AYGIT "
                                  "YOK | devices=1;;;0 failed=0;;;0 warnings=0;;;0\n"),
                 o.out.constData());
        QVERIFY2(o.err.isEmpty(), o.err.constData());
        QFile f(prom);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\nvorkasta_check_status 1\n"));

        const Outcome json = till.run({"--check", "--json"}, environment());
        QCOMPARE(json.exit, 1);
        QCOMPARE(json.json()["status"].toInt(), 1);
        QCOMPARE(deviceKinds(json), QStringList{"monitors:test edilmedi"});

        // A slot set to YOK is no device either; asking only for the monitors is no warning.
        till.set("MUTFAK1", "YOK");
        QCOMPARE(till.run({"--check", "--only", "printers,network,display"}, environment()).exit, 1);
        QCOMPARE(till.run({"--check", "--only", "monitors"}, environment()).exit, 0);
        till.set("MUTFAK1", "mutfak");
        QCOMPARE(till.run({"--check"}, environment()).exit, 0);
    }

    // Monitors need a window system: without one they are "not checked", not a failure; with
    // one they are counted with their bounds.
    void monitorsWithAndWithoutScreens()
    {
        Till till;
        till.set("MUTFAK1", "YOK");
        const QStringList monitors{"--check", "--json", "--only", "monitors"};
        const Outcome none = till.run(monitors, environment());
        QCOMPARE(none.exit, 0);
        QCOMPARE(deviceKinds(none), QStringList{"monitors:test edilmedi"});
        QVERIFY(none.devices().at(0)["ok"].toBool());

        QProcessEnvironment gone = environment();
        gone.insert("DISPLAY", ":4817"); // no such server
        const Outcome unreachable = till.run(monitors, gone);
        QCOMPARE(unreachable.exit, 0);
        QCOMPARE(deviceKinds(unreachable), QStringList{"monitors:test edilmedi"});

        XServer x;
        QVERIFY2(x.running(), qPrintable(x.error()));
        QVERIFY(
            x.setMonitors({{"LEFT", QRect(0, 0, 1920, 1080), true}, {"RIGHT", QRect(1920, 0, 1920, 1080)}}));
        QProcessEnvironment env = environment();
        env.insert("DISPLAY", x.display());
        // As over SSH or from cron: no runtime folder, or one that is not the user's own. Qt's
        // start says nothing on standard error all the same, and nothing is left in the temporary folder.
        const QString tmp = m_scratch->filePath("tmp");
        QVERIFY(QDir().mkdir(tmp));
        env.insert("TMPDIR", tmp);
        const QString shared = m_scratch->filePath("shared");
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
        for (const QString& runtime : {QString(), shared}) {
            if (runtime.isEmpty())
                env.remove("XDG_RUNTIME_DIR");
            else
                env.insert("XDG_RUNTIME_DIR", runtime);
            const Outcome two = till.run(monitors, env);
            QCOMPARE(two.exit, 0);
            QVERIFY2(two.err.isEmpty(), two.err.constData());
            QCOMPARE(deviceKinds(two), QStringList{"monitors:2"});
            const QString bounds = two.devices().at(0)["detail"].toString();
            QVERIFY2(bounds.contains("1920x1080+0+0") && bounds.contains("1920x1080+1920+0"),
                     qPrintable(bounds));
            QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
    }

    // --ports: each COM number with its device, and whether another program holds it.
    void portsListsWhatTheConsoleSees()
    {
        PtyPair free, held;
        QVERIFY(free.error().isEmpty() && held.error().isEmpty());
        Till till;
        QVERIFY(free.linkAs(till.path(), 1));
        QVERIFY(held.linkAs(till.path(), 3));
        PortHolder holder(held.programDevice());
        QCOMPARE(holder.said(), QByteArray("held"));
        const Outcome o = till.run({"--ports", "--json"}, environment());
        QCOMPARE(o.exit, 0);
        const QJsonArray ports = o.json()["ports"].toArray();
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[0]["com"].toInt(), 1);
        QCOMPARE(ports[0]["device"].toString(), free.programDevice());
        QVERIFY(!ports[0]["busy"].toBool());
        QCOMPARE(ports[1]["com"].toInt(), 3);
        QCOMPARE(ports[1]["device"].toString(), held.programDevice());
        QVERIFY(ports[1]["busy"].toBool());

        const Outcome table = till.run({"--ports"}, environment());
        QCOMPARE(table.exit, 0);
        // One line a port, in COM order: the free one "boş", the held one busy and why.
        const QStringList lines = QString::fromUtf8(table.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith("COM1  " + free.programDevice()) && lines[1].endsWith(" BOŞ"),
                 qPrintable(lines[1]));
        QVERIFY2(
            lines[2].startsWith("COM3  " + held.programDevice()) &&
                lines[2].endsWith(" KULLANIMDA. COM3 (" + held.programDevice() +
                                  ") başka bir program kullanıyor. O programı kapatıp yeniden test edin."),
            qPrintable(lines[2]));
    }

    // A ping that never ends is cut at --timeout and its process ended.
    void timeoutEndsAHangingPing()
    {
        Till till;
        till.set("MUTFAKip1", "127.0.0.1");
        const QString pidFile = m_scratch->filePath("pid");
        // The interpreter starts a child of its own, as it starts ping: both must go.
        const QString script = WriteExecutable(m_scratch->filePath("comspec"),
                                               "#!/bin/sh\nsleep 120 &\necho $! > \"$(dirname \"$0\")/pid\"\n"
                                               "echo $$ >> \"$(dirname \"$0\")/pid\"\nwait\n");
        QVERIFY(!script.isEmpty());
        QProcessEnvironment env = environment();
        env.insert("ComSpec", script);
        const Outcome o = till.run({"--check", "--json", "--only", "network", "--timeout", "2"}, env);
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.device("network", "127.0.0.1")["reason"].toString(),
                 QString("127.0.0.1 Nolu IP Bağlantı kurulamadı\nTest 2 sn içinde bitmedi. Aygıtın gücüne ve "
                         "kablosuna bakıp yeniden test edin."));
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = f.readAll().trimmed().split('\n');
        QCOMPARE(pids.size(), 2);
        for (const QByteArray& p : pids) {
            const qint64 pid = p.trimmed().toLongLong();
            QVERIFY(pid > 0);
            // Ended with the check, not left running (the sleep would go on for two minutes).
            QTRY_VERIFY2_WITH_TIMEOUT(!IsAlive(pid), p.constData(), 2000);
        }
    }

    // The fleet playbook on four tills that are all this machine: one healthy, one with a missing
    // printer beside a working one, one with nothing configured, one without the program. The
    // combined table lists the failing tills first, each row in its own device's colour.
    void fleetPlaybookPutsFailuresFirst()
    {
        Till healthy, missing, empty;
        healthy.set("MUTFAK1", "mutfak");
        missing.set("MUTFAK1", "kayip");
        missing.set("MUTFAK2", "mutfak");
        missing.set("MUTFAK3", "=1+2"); // a spreadsheet would compute it
        QFile emptySettings(empty.settings());
        QVERIFY(emptySettings.open(QIODevice::WriteOnly));
        emptySettings.close();
        const QString noProgram = m_scratch->filePath("yok/vorkasta");
        const FleetRun fleet = RunFleetPlaybook(
            QStringLiteral(FLEET_PLAYBOOK), m_scratch->path(),
            QStringLiteral("    vorkasta_args: [\"--only\", \"printers\"]\n"
                           "    vorkasta_environment: {CUPS_SERVER: \"%1\"}\n")
                .arg(m_cups->socketPath()),
            QStringLiteral("    kasa-saglam: {vorkasta_path: \"%1/vorkasta\"}\n"
                           "    kasa-eksik: {vorkasta_path: \"%2/vorkasta\"}\n"
                           "    kasa-bos: {vorkasta_path: \"%3/vorkasta\"}\n"
                           "    kasa-yok: {vorkasta_path: \"%4\"}\n"
                           // Python missing: the till answers nothing, as one switched off.
                           "    kasa-kapali: {ansible_python_interpreter: \"%5/python3\"}\n")
                .arg(healthy.path(), missing.path(), empty.path(), noProgram, m_scratch->filePath("yok")),
            environment());
        QVERIFY2(fleet.started, "ansible-playbook (Debian's ansible-core) is missing");
        const QString report = fleet.report;
        const QByteArray log = fleet.log;
        // The till that answered nothing makes the run fail; the report is written all the same.
        QVERIFY2(fleet.exit == 2, log.constData());

        QFile csv(report + "/fleet.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString unreached =
            "Kasaya ulaşılamadı. Kasanın açık ve ağa bağlı olduğuna bakıp yeniden test edin.";
        const QString noProgramSaid = "vorkasta programı bulunamadı (" + noProgram +
                                      "). Paketi kurun (sudo apt install vorkasta) ya da vorkasta_path "
                                      "ayarını düzeltin.";
        QStringList rows = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        // The times vary: the rest is exact.
        for (QString& row : rows)
            row.replace(QRegularExpression(",(true|false),(true|false),\\d+,"), ",\\1,\\2,MS,");
        QCOMPARE(rows,
                 (QStringList{
                     "host,till_status,kind,slot,target,ok,warning,ms,reason,name,state",
                     "\"kasa-kapali\",3,,,,,,,\"" + unreached + "\",,\"BİLİNMİYOR\"",
                     // A quoted field keeps the reason's second line.
                     "\"kasa-eksik\",2,\"printer\",1,\"kayip\",false,false,MS,\"kayip YAZICISI BULUNAMADI",
                     CAUSE_NOT_FOUND "\",\"Yazıcı 1\",\"HATA\"",
                     "\"kasa-eksik\",2,\"printer\",2,\"mutfak\",true,false,MS,\"\",\"Yazıcı 2\",\"TAMAM\"",
                     "\"kasa-eksik\",2,\"printer\",3,\"'=1+2\",false,false,MS,\"'=1+2 YAZICISI BULUNAMADI",
                     CAUSE_NOT_FOUND "\",\"Yazıcı 3\",\"HATA\"",
                     "\"kasa-yok\",3,,,,,,,\"" + noProgramSaid + "\",,\"BİLİNMİYOR\"",
                     "\"kasa-bos\",1,,,,,,,\"TANIMLI AYGIT YOK\",,\"UYARI\"",
                     "\"kasa-saglam\",0,\"printer\",1,\"mutfak\",true,false,MS,\"\",\"Yazıcı 1\",\"TAMAM\"",
                 }));
        QFile html(report + "/fleet.html");
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QVERIFY(page.indexOf("kasa-eksik") > 0 && page.indexOf("kasa-eksik") < page.indexOf("kasa-saglam"));
        QVERIFY(page.contains("kayip YAZICISI BULUNAMADI"));
        // A till's working printer is green, its missing one red, whatever the till's own state.
        QVERIFY2(page.contains("<tr class=\"s2\"><td>kasa-eksik</td><td>Yazıcı 1</td><td>1</td><td>kayip</td>"
                               "<td>HATA</td>"),
                 qPrintable(page));
        QVERIFY(page.contains(
            "<tr class=\"s0\"><td>kasa-eksik</td><td>Yazıcı 2</td><td>2</td><td>mutfak</td><td>TAMAM</td>"));
        QVERIFY(page.contains("<tr class=\"s1\"><td>kasa-bos</td><td></td><td></td><td></td><td>UYARI</td>"));
        QVERIFY(page.contains("<td>" + noProgramSaid + "</td>"));
        QVERIFY(page.contains(
            "<tr class=\"s3\"><td>kasa-kapali</td><td></td><td></td><td></td><td>BİLİNMİYOR</td>"
            "<td></td><td>" +
            unreached + "</td></tr>"));
        // Durations in Turkish form, never a bare number of milliseconds.
        QVERIFY2(QRegularExpression("<td>TAMAM</td><td>\\d+ ms</td>").match(page).hasMatch(),
                 qPrintable(page));
        QVERIFY(!page.contains("Errno"));
    }

    // The drawer's own sensor says whether it opened, where the printer answers status requests:
    // over the queue's own link, which needs no address, or else on the slot's address.
    void drawerSensorSaysWhetherItOpened_data()
    {
        QTest::addColumn<int>("drawer");
        QTest::addColumn<bool>("linkAnswers"); // the print port answers status requests
        QTest::addColumn<bool>("address");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message"); // the reason's first line, or the detail when all is well
        QTest::addColumn<bool>("statusPortAsked");
        QTest::newRow("opens") << int(DrawerPrinter::Opens) << true << true << 0 << "çekmece sensörü değişti"
                               << false;
        QTest::newRow("no sensor") << int(DrawerPrinter::NoSensor) << true << true << 1
                                   << "ÇEKMECENİN AÇILDIĞI GÖRÜLMEDİ" << false;
        QTest::newRow("pin high at rest and never changes")
            << int(DrawerPrinter::HighAtRest) << true << true << 1 << "ÇEKMECE ZATEN AÇIKTI" << false;
        QTest::newRow("silent on both ports")
            << int(DrawerPrinter::StatusSilent) << true << true << 1 << "ÇEKMECENİN DURUMU ALINAMADI" << true;
        QTest::newRow("over the queue's link, no address")
            << int(DrawerPrinter::Opens) << true << false << 0 << "çekmece sensörü değişti" << false;
        QTest::newRow("link without a back channel: the address's status port")
            << int(DrawerPrinter::Opens) << false << true << 0 << "çekmece sensörü değişti" << true;
        QTest::newRow("link without a back channel, no address")
            << int(DrawerPrinter::Opens) << false << false << 0
            << "Çekmece sensörü okunmadı. Yazıcının durumu alınamadı. 500 ms içinde yanıt gelmedi. Yuvanın "
               "IP "
               "numarası yok, durum portu sorulamadı."
            << false;
    }
    void drawerSensorSaysWhetherItOpened()
    {
        QFETCH(int, drawer);
        QFETCH(bool, linkAnswers);
        QFETCH(bool, address);
        QFETCH(int, exit);
        QFETCH(QString, message);
        QFETCH(bool, statusPortAsked);
        DrawerPrinter printer{DrawerPrinter::Drawer(drawer),
                              linkAnswers ? FakeEscPos::BackChannel::Answers : FakeEscPos::BackChannel::None};
        QVERIFY(printer.listening());
        static int queues = 0;
        const QString queue = QStringLiteral("cekmece%1").arg(++queues);
        QVERIFY(m_cups->addRawQueue(queue, printer.printPort(), "127.0.0.7"));
        Till till;
        till.set("MUTFAK3", queue);
        if (address)
            till.set("MUTFAKip3", "127.0.0.7");
        // Where the link is to be asked, the address's status port is another printer's, which
        // must hear nothing.
        FakeEscPos elsewhere;
        const quint16 statusPort =
            statusPortAsked ? printer.statusPort() : elsewhere.listen(QHostAddress("127.0.0.7"));
        QVERIFY(statusPort);
        const Outcome o = till.run({"--drawer", "3", "--json"}, environment(statusPort));
        QCOMPARE(o.exit, exit);
        const QJsonObject d = o.device("drawer", queue);
        QCOMPARE(d["slot"].toInt(), 3);
        if (exit == 0)
            QCOMPARE(d["detail"].toString(), message);
        else
            QCOMPARE(d["reason"].toString().section('\n', 0, 0), message);
        QCOMPARE(printer.job(), QByteArray("\x1bp\x00\x19\xfa", 5));
        QCOMPARE(elsewhere.statusRequests, 0);
        QVERIFY(m_cups->removeQueue(queue));
    }

    // A sensor address that the system refuses at once, before any packet leaves (a link-local
    // address without its interface; a till whose network is down): the kick still goes, and the
    // sensor is said to be unknown, well before the check's time is up.
    void drawerKicksWhenTheSensorFailsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("wrapper");
        QTest::newRow("link-local without its interface") << "fe80::1" << QStringList{};
        QTest::newRow("network down") << "127.0.0.1" << QStringList{"unshare", "-n"};
    }
    void drawerKicksWhenTheSensorFailsAtOnce()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, wrapper);
        Till till;
        till.set("MUTFAK1", "mutfak");
        till.set("MUTFAKip1", address);
        const qsizetype before = m_printer.jobs.size();
        const Outcome o = till.run({"--drawer", "1", "--json", "--timeout", "8"}, environment(), wrapper);
        QVERIFY2(o.exit == 1, o.out + o.err);
        const QString reason = o.device("drawer", "mutfak")["reason"].toString();
        QCOMPARE(reason.section('\n', 0, 0), QString("ÇEKMECENİN DURUMU ALINAMADI"));
        // The printer's why is for the detail; the reason says what each outcome means.
        QVERIFY2(reason.contains("açılmadıysa çekmecenin yazıcıya giden kablosunu"), qPrintable(reason));
        const QString detail = o.device("drawer", "mutfak")["detail"].toString();
        QVERIFY2(detail.contains("Yazıcı durum portunda bağlantı kabul etmiyor") ||
                     detail.contains("Ağa ulaşılamıyor"),
                 qPrintable(detail));
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), before + 1, 30000);
        QCOMPARE(m_printer.jobs.last(), QByteArray("\x1bp\x00\x19\xfa", 5));
    }

    // A slow print server holds the receipt's Create-Job until shortly before the request limit,
    // and its document past the check's end, for a printer that is off. The job the server
    // numbered is cancelled before the program ends: the document that reaches the server later
    // prints nothing.
    void receiptHandedOverAsTheCheckEndsIsCancelled()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("yavas", off.port()));
        // --timeout 10: each request may take 8 s.
        SlowCupsProxy proxy(*m_cups, std::chrono::milliseconds(7000), std::chrono::milliseconds(6000));
        QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
        Till till;
        till.set("MUTFAK1", "yavas");
        QProcessEnvironment env = environment();
        env.insert("CUPS_SERVER", proxy.socketPath());
        env.insert("XDG_STATE_HOME", m_scratch->path());
        const Outcome o =
            till.run({"--check", "--print", "--json", "--only", "printers", "--timeout", "10"}, env);
        QCOMPARE(o.exit, 2);
        QVERIFY2(o.device("printer", "yavas")["reason"].toString().startsWith("yavas YAZICISI"),
                 o.out.constData());
        QVERIFY2(o.err.isEmpty(), o.err.constData()); // the cancel got through: nothing to say
        QCOMPARE(m_cups->jobCount("all", "yavas"), 1);
        QCOMPARE(m_cups->jobCount("not-completed", "yavas"), 0);
        // The held document reaches the server after the program: still nothing to print.
        QVERIFY(proxy.drained(std::chrono::seconds(20)));
        QCOMPARE(proxy.held(), 2);
        QTest::qWait(500);
        QCOMPARE(m_cups->jobCount("not-completed", "yavas"), 0);
        QVERIFY(m_cups->removeQueue("yavas"));
    }

    // A print server that takes the receipt but never answers its cancel: the job may still
    // print, and the program says so, naming it, instead of claiming the cancel. Stopped by a
    // signal, it says the same, and only after the cancel was tried.
    void aCancelTheServerDoesNotTakeIsSaid()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue("inatci", off.port()));
        SlowCupsProxy proxy(*m_cups, std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                            std::chrono::seconds(60));
        QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
        Till till;
        till.set("MUTFAK1", "inatci");
        QProcessEnvironment env = environment();
        env.insert("CUPS_SERVER", proxy.socketPath());
        env.insert("XDG_STATE_HOME", m_scratch->path());
        const QRegularExpression said(
            "Yazdırma işi inatci #(\\d+) iptal edilemedi; sonradan basılabilir\\. Yazdırma sunucusu "
            "\\(CUPS\\) "
            "yanıt vermiyor\\. CUPS'u başlatın \\(sudo systemctl start cups\\) ve yeniden test edin\\. Sonra "
            "işleri iptal edin \\(cancel inatci-\\1\\)\\.\n$");

        const Outcome o =
            till.run({"--check", "--print", "--json", "--only", "printers", "--timeout", "3"}, env);
        QCOMPARE(o.exit, 2);
        QVERIFY2(o.err.startsWith("vorkasta: ") && said.match(QString::fromUtf8(o.err)).hasMatch(),
                 o.err.constData());
        QCOMPARE(m_cups->jobCount("not-completed", "inatci"), 1);

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(till.path() + "/vorkasta", {"--check", "--print", "--only", "printers", "--timeout", "6"});
        QVERIFY(p.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount("not-completed", "inatci"), 2, 20000);
        p.terminate();
        QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith("vorkasta: durduruldu; Yazdırma işi inatci #") && said.match(err).hasMatch(),
                 qPrintable(err));
        QVERIFY(!err.contains("gönderilen işler iptal edildi"));
        QCOMPARE(m_cups->jobCount("not-completed", "inatci"), 2);
        QVERIFY(m_cups->run("cancel", {"-a", "inatci"}));
        QVERIFY(m_cups->removeQueue("inatci"));
    }

    // --check --print ends the receipt with the scanner's test code as a CODE128 barcode.
    void printedReceiptEndsWithTheTestBarcode()
    {
        Till till;
        till.set("MUTFAK1", "mutfak");
        const Outcome o = till.run({"--check", "--print", "--json", "--only", "printers"}, environment());
        QCOMPARE(o.exit, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer.jobs.size(), 1, 30000);
        // GS k 73, 12 bytes: "{B" and the code; its text below (GS H 2); then the feeds and the cut.
        QVERIFY2(m_printer.jobs.first().endsWith(
                     QByteArrayLiteral("\x1d\x48\x02\x1d\x66\x00\x1d\x6b\x49\x0c{BVK-0123.i/"
                                       "\x1b\x61\x00\n\n\n\n\x1dV\x01")),
                 m_printer.jobs.first().right(60).toHex(' ').constData());
    }
};

QTEST_GUILESS_MAIN(tst_headless)
#include "tst_headless.moc"
