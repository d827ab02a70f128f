// The "Donanım Durumu" window against the till's real peers: a private cupsd with a working raw
// queue and a missing one, loopback ping with a receipt printer answering status requests, a
// pty as the customer display; and the executable's --check runs that share its history.
#include "base/programfolder.h"
#include "devices/samples.h"
#include "devices/scanner.h"
#include "devices/words.h"
#include "platform/cups/cupsprinting.h"
#include "platform/escpos.h"
#include "platform/gui/qtscreens.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "report/history.h"
#include "summary/scaninput.h"
#include "summary/summarymodel.h"
#include "summary/summarywindow.h"
#include "support/cupsharness.h"
#include "support/escposreader.h"
#include "support/fakeescpos.h"
#include "support/fakeusbnodes.h"
#include "support/fleetplaybook.h"
#include "support/heldlock.h"
#include "support/historyfiles.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"
#include "support/xserver.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cups/cups.h>

using devices::State;
using summary::SummaryModel;
using summary::SummaryWindow;

namespace {

QList<QByteArray> historyLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The control characters of a text but its line ends.
QList<int> controlsIn(const QString& text)
{
    QList<int> at;
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((text[i].category() == QChar::Other_Control && text[i] != u'\n') ||
            text[i] == QChar::LineSeparator || text[i] == QChar::ParagraphSeparator)
            at << int(i);
    return at;
}

QString rowsOf(SummaryModel& m)
{
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r)
        rows << m.index(r, summary::DeviceColumn).data().toString() + QLatin1Char('|') +
                    m.index(r, summary::TargetColumn).data().toString() + QLatin1Char('|') +
                    m.index(r, summary::StateColumn).data().toString();
    return rows.join(QLatin1Char('\n'));
}

QList<WrapButton*> buttonsOf(QWidget& w)
{
    return w.findChildren<WrapButton*>();
}

// The row of the device of that kind and target, -1 when there is none.
int rowOf(SummaryWindow& w, const QString& kind, const QString& target)
{
    for (int row = 0; row < w.model().deviceRows(); ++row)
        if (w.model().verdict(row).kind == kind && w.model().verdict(row).target == target)
            return row;
    return -1;
}

WrapButton* button(QWidget& w, const QString& caption)
{
    for (WrapButton* b : buttonsOf(w))
        if (b->text() == caption)
            return b;
    return nullptr;
}

// A key as a scanner or a person types it, with the window system's time.
void typeKey(QWidget* to, const QString& text, quint64 ms, int key = 0)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    press.setTimestamp(ms);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    release.setTimestamp(ms + 1);
    QApplication::sendEvent(to, &release);
}

// libcups of this process, and of every thread it starts, talks to the proxy until the object goes.
class ThroughProxy
{
public:
    ThroughProxy(const SlowCupsProxy& proxy, const CupsServer& server) : m_server(server)
    {
        qputenv("CUPS_SERVER", QFile::encodeName(proxy.socketPath()));
        cupsSetServer(QFile::encodeName(proxy.socketPath()).constData());
    }
    ~ThroughProxy() { m_server.use(); }

private:
    const CupsServer& m_server;
};

} // namespace

class tst_summary : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    std::unique_ptr<PrinterListener> m_printer;
    std::unique_ptr<FakeEscPos> m_status; // a status port on 127.0.0.1: all well
    quint16 m_statusPort = 0;
    std::unique_ptr<SettingsFolder> m_folder;
    std::unique_ptr<PtyPair> m_display;
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<CupsPrinting> m_printing;
    PosixProcesses m_processes;
    MSCommPorts m_serial;
    QtScreens m_screens;

    QString historyPath() const { return m_state->filePath(QStringLiteral("vorkasta/history.jsonl")); }

    SummaryWindow::Setup setup(std::optional<QString> layout = QStringLiteral("us")) const
    {
        SummaryWindow::Setup s;
        s.platform = Platform{.screens = const_cast<QtScreens*>(&m_screens),
                              .processes = const_cast<PosixProcesses*>(&m_processes),
                              .printing = m_printing.get(),
                              .serial = const_cast<MSCommPorts*>(&m_serial)};
        s.version = QStringLiteral("9.9.9");
        s.historyPath = historyPath();
        s.statusPort = m_statusPort;
        s.receipt = samples::Receipt();
        s.displayLines = samples::DisplayLines();
        if (layout)
            s.keymap = [l = *layout] { return scanner::Keymap::fromNames(l); };
        return s;
    }

    // Opens the window as the menu does and waits for its first check to end.
    // A till of its own: the program, its ping adapter and this test's settings side by side.
    // The program's path, empty when the folder could not be made.
    QString tillProgramIn(const QTemporaryDir& till) const
    {
        const QString exe = till.filePath(QStringLiteral("vorkasta"));
        const bool made =
            QFile::copy(QStringLiteral(VORKASTA_EXE), exe) &&
            QFile::link(QStringLiteral(PING_ADAPTER_DIR), till.filePath(QStringLiteral("adapters"))) &&
            QFile::copy(m_folder->file(), ayarmodul::SettingsPathIn(till.path()));
        return made ? exe : QString();
    }

    std::unique_ptr<SummaryWindow> opened(SummaryWindow::Setup s)
    {
        auto w = std::make_unique<SummaryWindow>(std::move(s));
        w->show();
        QSignalSpy done(w.get(), &SummaryWindow::runFinished);
        if (!done.wait(60000))
            qWarning("the first check did not end");
        return w;
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY2(m_cups->error().isEmpty(), qPrintable(m_cups->error()));
        m_printer = std::make_unique<PrinterListener>();
        QVERIFY(m_cups->addRawQueue(QStringLiteral("mutfak"), m_printer->port()));
        m_status = std::make_unique<FakeEscPos>();
        m_statusPort = m_status->listen();
        QVERIFY(m_statusPort);
        PrependToPath(QStringLiteral(PING_ADAPTER_DIR));
        // Long enough that a worker blocked on a frozen server stays blocked while KAPAT is tried.
        m_printing = std::make_unique<CupsPrinting>(std::chrono::seconds(20));
    }

    void init()
    {
        m_printer->jobs.clear();
        m_folder = std::make_unique<SettingsFolder>();
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("mutfak"));
        m_folder->set(QStringLiteral("MUTFAK2"), QStringLiteral("kayip")); // no such queue
        m_folder->set(QStringLiteral("MUTFAKip1"), QStringLiteral("127.0.0.1"));
        m_folder->set(QStringLiteral("MUTFAKip2"), QStringLiteral("127.0.0.2")); // no status port there
        m_folder->set(QStringLiteral("teraziport"), QStringLiteral("1"));
        m_folder->set(QStringLiteral("terazihiz"), QStringLiteral("9600"));
        m_display = std::make_unique<PtyPair>();
        QVERIFY2(m_display->error().isEmpty(), qPrintable(m_display->error()));
        QVERIFY(m_display->linkAs(m_folder->path(), 1));
        m_state = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_display.reset();
        m_folder.reset();
    }

    // Opening checks every device without paper: each verdict a row as it comes, in the
    // settings' order, the scanner last and untested, and the run in the history.
    void rowsSettleWithoutPaper()
    {
        auto w = std::make_unique<SummaryWindow>(setup());
        QCOMPARE(w->windowTitle(), QStringLiteral("Donanım Durumu"));
        int rowsWhileRunning = 0;
        bool buttonsOffWhileRunning = true;
        connect(&w->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (!w->running())
                return;
            ++rowsWhileRunning;
            buttonsOffWhileRunning &= !button(*w, QStringLiteral("TEKRAR TEST ET"))->isEnabled() &&
                                      !button(*w, QStringLiteral("FİŞLE TEST ET"))->isEnabled() &&
                                      button(*w, QStringLiteral("KAPAT"))->isEnabled();
        });
        // What the window shows while its event loop runs: some rows while others still wait
        // (a ping takes a second), not all of them at the end.
        QSet<int> shownWhileRunning;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (w->running())
                shownWhileRunning << w->model().rowCount() - 1;
        });
        sampler.start(20);
        w->show();
        QSignalSpy done(w.get(), &SummaryWindow::runFinished);
        QVERIFY(done.wait(60000));
        sampler.stop();
        QVERIFY2(std::any_of(shownWhileRunning.begin(), shownWhileRunning.end(),
                             [](int n) { return n > 0 && n < 6; }),
                 qPrintable(QString::number(shownWhileRunning.size())));

        QCOMPARE(rowsOf(w->model()), QStringLiteral("Yazıcı 1|mutfak|TAMAM\n"
                                                    "Yazıcı 2|kayip|HATA\n"
                                                    "Ağ yazıcısı 1|127.0.0.1|TAMAM\n"
                                                    "Ağ yazıcısı 2|127.0.0.2|UYARI\n"
                                                    "Müşteri ekranı|COM1|TAMAM\n"
                                                    "Monitörler|1|TAMAM\n"
                                                    "Barkod okuyucu||TEST EDİLMEDİ"));
        QVERIFY(rowsWhileRunning >= 1);
        QVERIFY(buttonsOffWhileRunning);
        QVERIFY(button(*w, QStringLiteral("TEKRAR TEST ET"))->isEnabled());
        QCOMPARE(w->progress()->value(), 6);
        QCOMPARE(w->progress()->maximum(), 6);
        QVERIFY(w->model().index(1, summary::ReasonColumn).data().toString().contains("BULUNAMADI"));
        // State is never colour alone: a word and an icon besides.
        QVERIFY(!w->model().index(1, summary::StateColumn).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(w->statusText().startsWith(QStringLiteral("Son test: ")));
        QVERIFY2(w->statusText().endsWith(QStringLiteral(" — 4 tamam, 1 uyarı, 1 hata, 0 test edilmedi")),
                 qPrintable(w->statusText()));
        // Today's square of each device holds its state; the days before it were not checked.
        const QVariantList days =
            w->model().index(1, summary::DaysColumn).data(SummaryModel::DaysRole).toList();
        QCOMPARE(days.size(), summary::DaysShown);
        QCOMPARE(days.last().toInt(), int(State::Failed));
        QCOMPARE(days.first().toInt(), -1);

        const QList<QByteArray> lines = historyLines(historyPath());
        QCOMPARE(lines.size(), 1);
        const QJsonObject run = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(run["status"].toInt(), 2);
        QCOMPARE(run["devices"].toArray().size(), 6); // the untested scanner is not a result

        QTest::qWait(300);
        QVERIFY(m_printer->jobs.isEmpty());
        QCOMPARE(m_display->readAll(), QByteArray());

        // Again, with F5: the same rows, a second line.
        QSignalSpy again(w.get(), &SummaryWindow::runFinished);
        QTest::keyClick(w.get(), Qt::Key_F5);
        QVERIFY(again.wait(60000));
        QCOMPARE(w->model().rowCount(), 7);
        QCOMPARE(historyLines(historyPath()).size(), 2);
    }

    void printTestPrintsAndWritesTheDisplay()
    {
        auto w = opened(setup());
        QSignalSpy done(w.get(), &SummaryWindow::runFinished);
        button(*w, QStringLiteral("FİŞLE TEST ET"))->click();
        QVERIFY(!button(*w, QStringLiteral("FİŞLE TEST ET"))->isEnabled());
        QVERIFY(done.wait(60000));
        QCOMPARE(w->model().index(0, summary::StateColumn).data().toString(), QStringLiteral("TAMAM"));
        QVERIFY(QTest::qWaitFor([&] { return m_printer->jobs.size() == 1; }, 10000));
        QVERIFY(m_printer->jobs[0].contains("\r\n"));
        QVERIFY2(m_printer->jobs[0].size() > 100, m_printer->jobs[0].constData());
        const QByteArray shown = m_display->readAll();
        QVERIFY2(shown.contains(samples::DisplayLine1().trimmed().toLatin1().left(8)), shown.constData());
    }

    // Receipt printers out of paper on a socket, a serial and a USB queue, each asked over its
    // queue's link: their rows fail with paper named when looked at (opening, TEKRAR TEST ET) and
    // printed on (FİŞLE TEST ET), and the report goes to the printer that has paper.
    void printersOutOfPaperFail()
    {
        FakeEscPos tcpPrinter(FakeEscPos::State::PaperEnd), serialPrinter(FakeEscPos::State::PaperEnd);
        const quint16 port = tcpPrinter.listen();
        QVERIFY(port);
        QVERIFY(m_cups->addRawQueue(QStringLiteral("tcpkagit"), port));
        PtyPair pair;
        QVERIFY2(pair.error().isEmpty(), qPrintable(pair.error()));
        QVERIFY(serialPrinter.serve(pair));
        QVERIFY(m_cups->run("lpadmin",
                            {"-p", "serikagit", "-v",
                             "serial:" + pair.programDevice() + "?baud=9600+bits=8+parity=none+flow=none",
                             "-m", "raw", "-E"}));
        QVERIFY(m_cups->run("lpadmin",
                            {"-p", "usbkagit", "-v", "usb://EPSON/TM-T20II?serial=A1", "-m", "raw", "-E"}));
        FakeNode usbPrinter;
        usbPrinter.id = "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;SN:A1;";
        usbPrinter.answers = QByteArray("\x1a\x32\x12\x72", 4); // off line, stopped by paper end
        QTemporaryDir sysfs;
        QVERIFY(makeSysfs(sysfs.path(), {usbPrinter}));
        auto nodes = std::make_shared<FakeNodes>(sysfs.path());
        nodes->nodes.insert(QStringLiteral("/dev/usb/lp0"), usbPrinter);
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("tcpkagit"));
        m_folder->set(QStringLiteral("MUTFAK2"), QStringLiteral("serikagit"));
        m_folder->set(QStringLiteral("MUTFAK3"), QStringLiteral("usbkagit"));
        m_folder->set(QStringLiteral("MUTFAK4"), QStringLiteral("mutfak"));
        SummaryWindow::Setup s = setup();
        s.platform.usb = nodes;
        auto w = opened(s);

        const auto printerRows = [&] {
            QStringList rows;
            for (int r = 0; r < 4; ++r)
                rows << w->model().index(r, summary::StateColumn).data().toString() + QLatin1Char(' ') +
                            w->model().index(r, summary::ReasonColumn).data().toString();
            return rows;
        };
        const QString paperOut = QStringLiteral("Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.");
        const QStringList notReady{"HATA tcpkagit YAZICISI HAZIR DEĞİL. " + paperOut,
                                   "HATA serikagit YAZICISI HAZIR DEĞİL. " + paperOut,
                                   "HATA usbkagit YAZICISI HAZIR DEĞİL. " + paperOut, "TAMAM "};
        QCOMPARE(printerRows(), notReady);
        // Who answered, where its device ID tells: in the row's tooltip, the layout as it was.
        const QString usbTip = w->model().index(2, summary::TargetColumn).data(Qt::ToolTipRole).toString();
        QVERIFY2(usbTip.contains(QStringLiteral("EPSON TM-T20II, seri no A1")), qPrintable(usbTip));
        QVERIFY(tcpPrinter.printed.isEmpty() && serialPrinter.printed.isEmpty()); // only looked at

        QSignalSpy again(w.get(), &SummaryWindow::runFinished);
        button(*w, QStringLiteral("TEKRAR TEST ET"))->click();
        QVERIFY(again.wait(60000));
        QCOMPARE(printerRows(), notReady);

        // The report passes over the printers out of paper.
        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        button(*w, QStringLiteral("RAPORU YAZDIR"))->click();
        QVERIFY(printed.wait(30000));
        QCOMPARE(printed.first().first().toBool(), true);
        QVERIFY2(w->statusText().contains(QStringLiteral("rapor yazdırıldı: mutfak")),
                 qPrintable(w->statusText()));
        QVERIFY(tcpPrinter.jobs.isEmpty() && serialPrinter.printed.isEmpty());

        // Receipts on the socket and serial printers: handed over and completed by the server,
        // not printed by the printers. (The server's USB backend would wait for a printer that
        // is not there.)
        m_folder->set(QStringLiteral("MUTFAK3"), QStringLiteral("YOK"));
        QSignalSpy receipts(w.get(), &SummaryWindow::runFinished);
        button(*w, QStringLiteral("FİŞLE TEST ET"))->click();
        QVERIFY(receipts.wait(60000));
        QCOMPARE(printerRows().mid(0, 2),
                 (QStringList{"HATA tcpkagit YAZICISI FİŞİ BASAMADI. " + paperOut,
                              "HATA serikagit YAZICISI FİŞİ BASAMADI. " + paperOut}));
        QVERIFY(tcpPrinter.printed.startsWith("\x1b@") && serialPrinter.printed.startsWith("\x1b@"));
        w.reset();
        for (const char* queue : {"tcpkagit", "serikagit", "usbkagit"})
            QVERIFY(m_cups->removeQueue(QString::fromLatin1(queue)));
    }

    // RAPORU YAZDIR on a printer that takes the report and then says it is out of paper: not
    // claimed as printed.
    void reportOnAPrinterOutOfPaperIsNotClaimed()
    {
        FakeEscPos printer;
        const quint16 port = printer.listen();
        QVERIFY(port);
        QVERIFY(m_cups->addRawQueue(QStringLiteral("biten"), port));
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("biten"));
        auto w = opened(setup());
        QCOMPARE(w->model().index(0, summary::StateColumn).data().toString(), QStringLiteral("TAMAM"));
        printer.setState(FakeEscPos::State::PaperEnd); // the paper ran out since
        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        button(*w, QStringLiteral("RAPORU YAZDIR"))->click();
        QVERIFY(printed.wait(30000));
        QVERIFY2(!printed.first().first().toBool(), qPrintable(w->statusText()));
        QVERIFY2(w->statusText().contains(
                     QStringLiteral("rapor yazdırılamadı (biten). Kağıt bitti. Yazıcıya kağıt takıp")),
                 qPrintable(w->statusText()));
        w.reset();
        QVERIFY(m_cups->removeQueue(QStringLiteral("biten")));
    }

    // The report: on the clipboard, and printed on the first printer that passed.
    void reportIsCopiedAndPrinted()
    {
        auto w = opened(setup());
        button(*w, QStringLiteral("RAPORU KOPYALA"))->click();
        const QString copied = QGuiApplication::clipboard()->text();
        const QStringList lines = copied.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 10, qPrintable(copied));
        QCOMPARE(lines[0], QStringLiteral("Donanım Durumu"));
        QVERIFY(lines[1].contains(QSysInfo::machineHostName()));
        // The date as people read it ("13.12.2026 16:23"), the columns under the one set of headers.
        QVERIFY2(QRegularExpression("^Zaman: \\d\\d\\.\\d\\d\\.20\\d\\d \\d\\d:\\d\\d$")
                     .match(lines[2])
                     .hasMatch(),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("Sürüm: vorkasta 9.9.9"));
        QCOMPARE(lines[4].split(' ', Qt::SkipEmptyParts),
                 (QStringList{"AYGIT", "AD/ADRES", "SONUÇ", "SÜRE", "AÇIKLAMA"}));
        QVERIFY2(lines[6].startsWith(QStringLiteral("Yazıcı 2")) &&
                     lines[6].contains(QStringLiteral("HATA")) &&
                     lines[6].contains(QStringLiteral("BULUNAMADI")),
                 qPrintable(lines[6]));
        QVERIFY(lines[8].contains(QStringLiteral("UYARI")) &&
                lines[8].contains(QStringLiteral("Yazıcının durumu alınamadı.")));
        QCOMPARE(lines.last(), QStringLiteral("4 tamam, 1 uyarı, 1 hata, 0 test edilmedi"));

        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        button(*w, QStringLiteral("RAPORU YAZDIR"))->click();
        QVERIFY(printed.wait(30000));
        QCOMPARE(printed.first().first().toBool(), true);
        QVERIFY(QTest::qWaitFor([&] { return m_printer->jobs.size() == 1; }, 10000));
        QVERIFY2(m_printer->jobs[0].contains("Durumu\r\n") && m_printer->jobs[0].contains("mutfak"),
                 m_printer->jobs[0].constData());
        // Through the receipt's path: the raw queue gets the Turkish letters in code page 857.
        QVERIFY(m_printer->jobs[0].contains("Donan\x8Dm Durumu\r\n"));
        QVERIFY(w->statusText().contains(QStringLiteral("rapor yazdırıldı: mutfak")));
    }

    // RAPORU YAZDIR keeps every line of the report within the receipt's width: the columns of
    // font A on the head the queue names (vorkasta-dots-default), 576 dots when it names none.
    void printedReportFitsThePaper_data()
    {
        QTest::addColumn<QString>("dots");
        QTest::addColumn<int>("columns");
        QTest::newRow("80 mm, unset") << "" << 48;
        QTest::newRow("80 mm, 512 dots") << "512" << 42;
        QTest::newRow("58 mm") << "384" << 32;
    }
    void printedReportFitsThePaper()
    {
        QFETCH(QString, dots);
        QFETCH(int, columns);
        QVERIFY(m_cups->addRawQueue(QStringLiteral("rapor"), m_printer->port()));
        if (!dots.isEmpty())
            QVERIFY(
                m_cups->setOption(QStringLiteral("rapor"), QStringLiteral("vorkasta-dots-default"), dots));
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("rapor"));
        auto w = opened(setup());
        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        button(*w, QStringLiteral("RAPORU YAZDIR"))->click();
        QVERIFY(printed.wait(30000));
        QVERIFY(QTest::qWaitFor([&] { return m_printer->jobs.size() == 1; }, 10000));
        const QByteArray head("\x1b@\x1bt\x0d"),
            tail(escpos::Code128(scanner::TestCode()).value_or(QByteArray()) + "\n\n\n\n\x1dV\x01");
        const QByteArray job = m_printer->jobs[0];
        QVERIFY(job.startsWith(head) && job.endsWith(tail));
        const QList<QByteArray> lines =
            job.mid(head.size(), job.size() - head.size() - tail.size()).split('\n');
        qsizetype widest = 0;
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            QVERIFY2(line.size() <= columns, line.constData()); // one byte a character in PC857
            widest = std::max(widest, line.size());
        }
        QVERIFY2(widest > columns - 10, qPrintable(QString::number(widest))); // broken at the edge
        // Broken between words: the missing printer's line is all there.
        QVERIFY2(lines.join(' ').simplified().contains("kayip YAZICISI BULUNAMADI"), job.constData());
        QVERIFY(m_cups->removeQueue(QStringLiteral("rapor")));
    }

    // RAPORU YAZDIR on a printer that passed the check but is switched off: the report's job is
    // followed as a receipt is, its outcome said and the job cancelled; a report still followed
    // when the window closes is cancelled on the way out.
    void reportOnAPrinterThatIsOffIsNotClaimed()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue(QStringLiteral("kapali"), off.port()));
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("kapali"));
        CupsPrinting printing(std::chrono::seconds(5)); // this window's way out ends it
        SummaryWindow::Setup s = setup();
        s.platform.printing = &printing;
        s.reportFollowLimit = std::chrono::seconds(2);
        auto w = opened(s);
        QCOMPARE(w->model().index(0, summary::StateColumn).data().toString(), QStringLiteral("TAMAM"));

        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        WrapButton* print = button(*w, QStringLiteral("RAPORU YAZDIR"));
        print->click();
        QVERIFY(!print->isEnabled()); // one report at a time
        QVERIFY(printed.wait(30000));
        QCOMPARE(printed.first().first().toBool(), false);
        QVERIFY2(w->statusText().contains(
                     QStringLiteral("rapor yazdırılamadı (kapali). Fiş 2 saniyede basılmadı")),
                 qPrintable(w->statusText()));
        QVERIFY(print->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")),
                                  0, 10000);

        // Again, and the window closes while the report is followed.
        const int jobs = m_cups->jobCount(QStringLiteral("all"), QStringLiteral("kapali"));
        print->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount(QStringLiteral("all"), QStringLiteral("kapali")), jobs + 1,
                                  10000);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QCOMPARE(w->leave(), QString());
        QCOMPARE(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")), 0);
        QVERIFY(m_cups->removeQueue(QStringLiteral("kapali")));
    }

    // FİŞLE TEST ET on a printer that is off, through a print server that holds the receipt's
    // document, then Escape: the program's way out cuts the hand-off short and cancels the job
    // the server numbered. The document that reaches the server afterwards prints nothing.
    void printTestClosedDuringTheHandOffIsCancelled()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue(QStringLiteral("kapali"), off.port()));
        m_folder->set(QStringLiteral("MUTFAK1"), QStringLiteral("kapali"));
        SlowCupsProxy proxy(*m_cups, std::chrono::milliseconds(0), std::chrono::milliseconds(5000));
        QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
        const ThroughProxy through(proxy, *m_cups);
        CupsPrinting printing(std::chrono::seconds(13)); // the window's own limit
        SummaryWindow::Setup s = setup();
        s.platform.printing = &printing;
        auto w = opened(s);
        button(*w, QStringLiteral("FİŞLE TEST ET"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(proxy.held(), 1, 20000);
        QCOMPARE(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")), 1);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->leave(), QString());
        QCOMPARE(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")), 0);
        QVERIFY(proxy.drained(std::chrono::seconds(20)));
        QTest::qWait(500);
        QCOMPARE(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")), 0);
        QVERIFY(m_cups->removeQueue(QStringLiteral("kapali")));
    }

    // One till through every front-end: the check's JSON, its table and status line, this window
    // and the fleet report rendered by the playbook. Each names the devices, their states and
    // the columns in the same words, the words table's.
    void everyFrontEndSpeaksTheSameWords()
    {
        QTemporaryDir till;
        const QString exe = tillProgramIn(till);
        QVERIFY(!exe.isEmpty());
        // As over SSH: no window system, so the monitors are not tested.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CUPS_SERVER"), m_cups->socketPath());
        env.insert(QStringLiteral("VORKASTA_ESCPOS_PORT"), QString::number(m_statusPort));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
        const auto run = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(exe, args);
            if (!p.waitForStarted(10000) ||
                !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
                return QByteArray();
            return p.readAllStandardOutput();
        };

        // name -> state word, in each front-end's own words.
        using Said = QMap<QString, QString>;
        const QStringList states{words::StateWord(State::Ok), words::StateWord(State::Warning),
                                 words::StateWord(State::Failed), words::StateWord(State::NotChecked)};

        const QJsonObject json =
            QJsonDocument::fromJson(run({QStringLiteral("--check"), QStringLiteral("--json")})).object();
        const QJsonArray devices = json[u"devices"].toArray();
        QVERIFY2(devices.size() >= 5, qPrintable(QJsonDocument(json).toJson()));
        Said fromJson;
        int ok = 0, warned = 0, failed = 0, untested = 0;
        for (const QJsonValue& d : devices) {
            const std::optional<int> slot =
                d[u"slot"].isNull() ? std::nullopt : std::optional<int>(d[u"slot"].toInt());
            QCOMPARE(d[u"name"].toString(), words::DeviceName(d[u"kind"].toString(), slot));
            fromJson.insert(d[u"name"].toString(), d[u"state"].toString());
            const QString state = d[u"state"].toString();
            ok += state == states[0];
            warned += state == states[1];
            failed += state == states[2];
            untested += state == states[3];
        }
        QVERIFY2(states.contains(fromJson.value(QStringLiteral("Yazıcı 1"))),
                 qPrintable(fromJson.value("Yazıcı 1")));
        QCOMPARE(fromJson.value(QStringLiteral("Yazıcı 2")), words::StateWord(State::Failed));
        QCOMPARE(fromJson.value(QStringLiteral("Ağ yazıcısı 2")), words::StateWord(State::Warning));
        QCOMPARE(fromJson.value(QStringLiteral("Monitörler")), words::StateWord(State::NotChecked));

        // The table: its headers, and each row's name and state under them.
        const QStringList lines =
            QString::fromUtf8(run({QStringLiteral("--check")})).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == devices.size() + 3, qPrintable(lines.join('\n')));
        QCOMPARE(lines[1].split(QLatin1Char(' '), Qt::SkipEmptyParts), words::Headers());
        const auto cell = [&](const QString& row, words::Column c) {
            const qsizetype from = lines[1].indexOf(words::Header(c));
            const qsizetype to = c == words::Column::Reason
                                     ? row.size()
                                     : lines[1].indexOf(words::Header(words::Column(int(c) + 1)));
            return row.mid(from, to - from).trimmed();
        };
        Said fromTable;
        for (const QString& row : lines.mid(2, devices.size()))
            fromTable.insert(cell(row, words::Column::Device), cell(row, words::Column::State));
        QCOMPARE(fromTable, fromJson);
        // The status line and the table's last line count the same states in the same words.
        const QString counts = words::Counts(ok, warned, failed, untested);
        QVERIFY2(lines[0].startsWith(QStringLiteral("VORKASTA ") + words::TillStateWord(2) + " - " + counts +
                                     ". "),
                 qPrintable(lines[0]));
        for (const QString& name : fromJson.keys())
            if (fromJson[name] == states[1] || fromJson[name] == states[2])
                QVERIFY2(lines[0].contains(name + QLatin1Char(' ')), qPrintable(name));
        QVERIFY2(lines.last().startsWith(words::TillStateWord(2) + " - " + counts + " ("),
                 qPrintable(lines.last()));

        // The window: the same names and states for the same devices (its monitors can be
        // tested here), the scanner not tested, and its headers the same words in the same order.
        auto w = opened(setup());
        Said fromWindow;
        for (int r = 0; r < w->model().rowCount(); ++r)
            fromWindow.insert(w->model().index(r, summary::DeviceColumn).data().toString(),
                              w->model().index(r, summary::StateColumn).data().toString());
        QCOMPARE(fromWindow.value(QStringLiteral("Barkod okuyucu")), words::StateWord(State::NotChecked));
        for (const QString& name : fromJson.keys())
            if (name != QStringLiteral("Monitörler"))
                QVERIFY2(fromWindow.value(name) == fromJson[name],
                         qPrintable(name + ": " + fromWindow.value(name) + " / " + fromJson[name]));
        QVERIFY(fromWindow.contains(QStringLiteral("Monitörler")));
        for (const QString& state : fromWindow)
            QVERIFY2(states.contains(state), qPrintable(state));
        QStringList windowHeaders;
        for (int c = 0; c < summary::DaysColumn; ++c)
            windowHeaders << w->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QStringList shared = words::Headers();
        shared.removeAll(words::Header(words::Column::Slot)); // the name holds the slot here
        QCOMPARE(windowHeaders, shared);
        w.reset();

        // The fleet report as the playbook renders it for this till.
        const FleetRun fleet =
            RunFleetPlaybook(QStringLiteral(FLEET_PLAYBOOK), till.path(), {},
                             QStringLiteral("    kasa-1: {vorkasta_path: \"%1\"}\n").arg(exe), env);
        QVERIFY2(fleet.started, "ansible-playbook (Debian's ansible-core) is missing");
        QVERIFY2(fleet.exit == 0, fleet.log.constData());
        const QString report = fleet.report;
        QFile html(report + QStringLiteral("/fleet.html"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QStringList fleetHeaders;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<th>([^<]*)</th>")).globalMatch(page))
            fleetHeaders << m.captured(1);
        QCOMPARE(fleetHeaders, QStringList{QStringLiteral("KASA")} + words::Headers());
        Said fromFleet;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<tr "
                                               "class=\"[^\"]*\"><td>kasa-1</td><td>([^<]+)</td><td>[^<]*</"
                                               "td><td>[^<]*</td><td>([^<]*)</td>"))
                 .globalMatch(page))
            fromFleet.insert(m.captured(1), m.captured(2));
        QCOMPARE(fromFleet, fromJson);
    }

    // Two checks from the command line and one opening of the window: three lines, each a
    // whole --json document; a history that cannot be written fails no check.
    void checksAndWindowShareTheHistory()
    {
        QTemporaryDir till;
        const QString exe = tillProgramIn(till);
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CUPS_SERVER"), m_cups->socketPath());
        env.insert(QStringLiteral("VORKASTA_ESCPOS_PORT"), QString::number(m_statusPort));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
        const auto check = [&](const QProcessEnvironment& e, QByteArray* err) {
            QProcess p;
            p.setProcessEnvironment(e);
            p.start(exe, {QStringLiteral("--check"), QStringLiteral("--only"),
                          QStringLiteral("printers,network")});
            if (!p.waitForStarted(10000) ||
                !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
                return -1;
            *err = p.readAllStandardError();
            return p.exitCode();
        };
        QByteArray err;
        QCOMPARE(check(env, &err), 2);
        QVERIFY2(err.isEmpty(), err.constData());
        QCOMPARE(check(env, &err), 2);
        auto w = opened(setup());
        const QList<QByteArray> lines = historyLines(historyPath());
        QCOMPARE(lines.size(), 3);
        for (const QByteArray& line : lines) {
            const QJsonObject run = QJsonDocument::fromJson(line).object();
            QVERIFY2(run["devices"].toArray().size() >= 4 && run["status"].toInt() == 2, line.constData());
        }
        // Both checks' days show in the window.
        QCOMPARE(
            w->model().index(0, summary::DaysColumn).data(SummaryModel::DaysRole).toList().last().toInt(),
            int(State::Ok));

        // A file where the state folder should be: said once, the status stays 2.
        QFile blocker(m_state->filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        env.insert(QStringLiteral("XDG_STATE_HOME"), blocker.fileName());
        QCOMPARE(check(env, &err), 2);
        QCOMPARE(err.count("geçmiş yazılamadı"), 1);
        QCOMPARE(err.count('\n'), 1);
        // The window says it in its status line and shows its rows all the same.
        SummaryWindow::Setup blocked = setup();
        blocked.historyPath = blocker.fileName() + QStringLiteral("/vorkasta/history.jsonl");
        auto unkept = opened(blocked);
        QVERIFY2(unkept->statusText().contains(QStringLiteral("geçmiş yazılamadı: ")),
                 qPrintable(unkept->statusText()));
        QCOMPARE(unkept->model().rowCount(), 7);
    }

    // Another run stopped while it held the history's lock: the window's run ends all the same
    // and says why it kept nothing.
    void historyLockedByAnotherRun()
    {
        const QString path = historyPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, runLine(101));
        HeldLock lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.held());
        SummaryWindow::Setup s = setup();
        s.historyPath = path;
        auto w = opened(s);
        QVERIFY2(w->statusText().contains(QStringLiteral("; geçmiş yazılamadı: ") + path +
                                          QStringLiteral(".lock: başka bir çalışma kilidi")),
                 qPrintable(w->statusText()));
        QCOMPARE(linesIn(path), 1);
    }

    // Escape closes; KAPAT closes at once while the print server is frozen, and what still
    // waits on it is left to the end of the process.
    void closesWithoutWaiting()
    {
        {
            auto w = opened(setup());
            QVERIFY(w->isVisible());
            QTest::keyClick(w.get(), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
            QVERIFY(w->shutDown(5000));
        }
        auto w = std::make_unique<SummaryWindow>(setup());
        {
            PausedServer frozen(*m_cups, std::chrono::seconds(30));
            w->show();
            // The network rows come; the printers' stay out while the server is frozen.
            QVERIFY(QTest::qWaitFor([&] { return w->model().rowCount() >= 5; }, 20000));
            QVERIFY(w->running());
            button(*w, QStringLiteral("KAPAT"))->click();
            QVERIFY(!w->isVisible());
            QVERIFY(!w->shutDown(0)); // the workers are still blocked: closing did not wait for them
        }
        QVERIFY(w->shutDown(30000));
        QCOMPARE(historyLines(historyPath()).size(), 1); // the cut-short run is not history
    }

    // The program as the menu entry starts it, on a real X server: Escape ends the process at
    // once while the print server is frozen and the window's first check still waits on it.
    void programEndsWhileThePrintServerHangs()
    {
        XServer x;
        QVERIFY2(x.running(), qPrintable(x.error()));
        QVERIFY(x.startWindowManager());
        QTemporaryDir till;
        const QString exe = tillProgramIn(till);
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = x.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("CUPS_SERVER"), m_cups->socketPath());
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
        PausedServer frozen(*m_cups, std::chrono::seconds(60));
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(exe, {QStringLiteral("--summary")});
        QVERIFY(window.waitForStarted(10000));
        QByteArray id;
        QVERIFY(x.run(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Donanım Durumu$")},
                      &id));
        id = id.trimmed().split('\n').first();
        QVERIFY(!id.isEmpty());
        QTest::qWait(1500); // the pings end; the printers' queues wait on the frozen server
        QCOMPARE(window.state(), QProcess::Running);
        QVERIFY(x.run(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(id)}));
        QVERIFY(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
        // Well before the server wakes: nothing waited for it.
        QVERIFY(window.waitForFinished(15000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(historyLines(historyPath()).isEmpty()); // a check cut short is not history
    }

    // Settings that cannot be read: the window says it with the check's own words, checks
    // nothing and keeps the run as one that could not be made (status 3). Made unreadable in ways
    // that hold for root too: a folder in the file's place, a link to itself.
    void unreadableSettingsAreSaidAsTheCheckSaysThem_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "folder"
                                  << "Ayar dosyası düzenli bir dosya değil (";
        QTest::newRow("a link to itself") << "loop"
                                          << "Ayar dosyası okunamıyor (";
    }
    void unreadableSettingsAreSaidAsTheCheckSaysThem()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, said);
        const QString file = m_folder->file();
        m_folder->remove();
        if (obstacle == "folder")
            QVERIFY(QDir().mkdir(file));
        else
            QVERIFY(QFile::link(QStringLiteral("vorkasta.dll"), file));
        // The check, run from the same folder, says why it cannot run.
        const QString exe = QDir(m_folder->path()).filePath(QStringLiteral("vorkasta"));
        QVERIFY(QFile::copy(QStringLiteral(VORKASTA_EXE), exe));
        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
        check.setProcessEnvironment(env);
        check.start(exe, {QStringLiteral("--check"), QStringLiteral("--only"), QStringLiteral("printers")});
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 3);
        const QString line = QString::fromUtf8(check.readAllStandardOutput()).trimmed();
        QVERIFY2(line.startsWith(QStringLiteral("VORKASTA BİLİNMİYOR - ") + said + file), qPrintable(line));
        const QString problem = line.mid(line.indexOf(QStringLiteral("BİLİNMİYOR - ")));

        auto w = opened(setup());
        QVERIFY2(w->statusText().endsWith(QStringLiteral(" — ") + problem), qPrintable(w->statusText()));
        QCOMPARE(rowsOf(w->model()), QStringLiteral("Barkod okuyucu||TEST EDİLMEDİ"));
        QVERIFY(w->reportText().endsWith(problem + QLatin1Char('\n')));
        const QList<QByteArray> lines = historyLines(historyPath());
        QCOMPARE(lines.size(), 1);
        const QJsonObject run = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(run["status"].toInt(), 3);
        QCOMPARE(run["devices"].toArray().size(), 0);
        QVERIFY(m_printer->jobs.isEmpty());
    }

    // What comes from outside reaches the window, the clipboard and the printed report as plain
    // text: a print server's message (in Turkish, so not ours) holding a drawer kick and a cut,
    // and a settings value holding a terminal's colour. The printer gets letters and line ends.
    void outsideTextIsPlainInTheReport()
    {
        QVERIFY(m_cups->addRawQueue(QStringLiteral("kirli"), m_printer->port()));
        QVERIFY(
            m_cups->disable(QStringLiteral("kirli"), QStringLiteral("Kağıt \x1bp0\x19\x32 bitti \x1dV\x31")));
        m_folder->set(QStringLiteral("MUTFAK2"), QStringLiteral("kirli"));
        m_folder->set(QStringLiteral("MUTFAKip3"), QStringLiteral("127.0.0.1\x1b[31m"));
        auto w = opened(setup());
        // The server's own words: in the detail, quoted.
        const QString quoted = QStringLiteral("\"Kağıt ?p0?2 bitti ?V1\"");
        for (int r = 0; r < w->model().rowCount(); ++r)
            for (int c = 0; c < w->model().columnCount(); ++c)
                QVERIFY(controlsIn(w->model().index(r, c).data().toString()).isEmpty());
        QVERIFY2(w->model().verdict(1).detail.contains(quoted), qPrintable(w->model().verdict(1).detail));
        QCOMPARE(w->model().verdict(4).target, QStringLiteral("127.0.0.1?[31m"));

        button(*w, QStringLiteral("RAPORU KOPYALA"))->click();
        const QString copied = QGuiApplication::clipboard()->text();
        // The report gives reasons, not details: the server's words stay out of it, the settings value in.
        QVERIFY2(controlsIn(copied).isEmpty() && copied.contains("127.0.0.1?[31m"), qPrintable(copied));

        QSignalSpy printed(w.get(), &SummaryWindow::reportPrinted);
        button(*w, QStringLiteral("RAPORU YAZDIR"))->click();
        QVERIFY(printed.wait(30000));
        QVERIFY(QTest::qWaitFor([&] { return m_printer->jobs.size() == 1; }, 10000));
        const QByteArray job = m_printer->jobs[0];
        // The program's own commands around the report: initialise and code page, then the test
        // barcode, the feeds and the cut.
        const QByteArray head("\x1b@\x1bt\x0d"),
            tail(escpos::Code128(scanner::TestCode()).value_or(QByteArray()) + "\n\n\n\n\x1dV\x01");
        QVERIFY(job.startsWith(head) && job.endsWith(tail));
        const QByteArray body = job.mid(head.size(), job.size() - head.size() - tail.size());
        // Read across the lines the paper's width broke it into.
        QVERIFY2(QByteArray(body).replace("\r\n", " ").contains("127.0.0.1?[31m"), body.constData());
        for (const char c : body)
            QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n', body.toPercentEncoding(" \r\n").constData());
        QVERIFY(m_cups->removeQueue(QStringLiteral("kirli")));
    }

    // The test barcode read from key events with their times, against a layout given by name.
    void scannerRow_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reasonHas");
        QTest::newRow("scanner, same layout") << "us" << scanner::TestCode() << 8 << int(State::Ok) << "";
        QTest::newRow("typed by hand")
            << "us" << scanner::TestCode() << 120 << int(State::Warning) << "KOD ELLE YAZILDI";
        QTest::newRow("US scanner on Turkish Q")
            << "tr" << QStringLiteral("VK*0123çı.") << 8 << int(State::Failed) << "klavye düzeni";
        QTest::newRow("another barcode")
            << "us" << QStringLiteral("8690504012345") << 8 << int(State::Warning) << "8690504012345";
    }

    void scannerRow()
    {
        QFETCH(QString, layout);
        QFETCH(QString, typed);
        QFETCH(int, gapMs);
        QFETCH(int, state);
        QFETCH(QString, reasonHas);
        auto w = opened(setup(layout));
        const int scannerRow = w->model().rowCount() - 1;
        QCOMPARE(w->model().index(scannerRow, summary::StateColumn).data().toString(),
                 QStringLiteral("TEST EDİLMEDİ"));
        button(*w, QStringLiteral("BARKOD OKUT"))->click();
        QVERIFY(w->scanInput()->isVisible() && w->scanInput()->reading());
        QSignalSpy read(w.get(), &SummaryWindow::scanFinished);
        quint64 ms = 5000;
        for (const QChar c : typed)
            typeKey(w->scanInput(), QString(c), ms += gapMs);
        typeKey(w->scanInput(), QStringLiteral("\r"), ms += gapMs, Qt::Key_Return);
        QVERIFY(!read.isEmpty() || read.wait(5000)); // Enter ends the reading there and then
        const devices::Verdict v = w->model().verdict(scannerRow);
        QCOMPARE(v.kind, QStringLiteral("scanner"));
        QCOMPARE(int(v.state), state);
        QVERIFY2(v.message.contains(reasonHas), qPrintable(v.message));
        QTRY_VERIFY(!w->scanInput()->isVisible());

        // The reading is in the history once, at its own time, and in the report with that time.
        const QList<QByteArray> lines = historyLines(historyPath());
        QCOMPARE(lines.size(), 2);
        const QJsonArray devices = QJsonDocument::fromJson(lines[1]).object()["devices"].toArray();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0]["kind"].toString(), QStringLiteral("scanner"));
        QVERIFY2(w->reportText().contains(QStringLiteral("Barkod okuyucu ") + words::StateWord(State(state))),
                 qPrintable(w->reportText()));
        QVERIFY(w->reportText().contains(QStringLiteral(" (okundu ")));
        // A later run shows the last reading in its row, and records only its own devices.
        QSignalSpy again(w.get(), &SummaryWindow::runFinished);
        button(*w, QStringLiteral("TEKRAR TEST ET"))->click();
        QVERIFY(again.wait(60000));
        QCOMPARE(int(w->model().verdict(w->model().rowCount() - 1).state), state);
        const QJsonArray later =
            QJsonDocument::fromJson(historyLines(historyPath()).last()).object()["devices"].toArray();
        QCOMPARE(later.size(), 6);
        for (const QJsonValue& d : later)
            QVERIFY(d["kind"].toString() != QStringLiteral("scanner"));
        QCOMPARE(historyLines(historyPath()).size(), 3);
    }

    // A till with nothing configured: a reading of the scanner does not make a later run a
    // till with devices. That run warns "TANIMLI AYGIT YOK" and counts only its own devices.
    void scanDoesNotDecideALaterRun()
    {
        for (const char* key : {"MUTFAK1", "MUTFAK2"})
            m_folder->set(QString::fromLatin1(key), QStringLiteral("YOK"));
        for (const char* key : {"MUTFAKip1", "MUTFAKip2", "teraziport", "terazihiz"})
            m_folder->set(QString::fromLatin1(key), QString());
        auto w = opened(setup());
        QSignalSpy read(w.get(), &SummaryWindow::scanFinished);
        button(*w, QStringLiteral("BARKOD OKUT"))->click();
        quint64 ms = 5000;
        for (const QChar c : scanner::TestCode())
            typeKey(w->scanInput(), QString(c), ms += 8);
        typeKey(w->scanInput(), QStringLiteral("\r"), ms += 8, Qt::Key_Return);
        QVERIFY(!read.isEmpty() || read.wait(5000));
        QCOMPARE(w->model().verdict(w->model().rowCount() - 1).state, State::Ok);

        QSignalSpy again(w.get(), &SummaryWindow::runFinished);
        button(*w, QStringLiteral("TEKRAR TEST ET"))->click();
        QVERIFY(again.wait(60000));
        const QJsonObject run = QJsonDocument::fromJson(historyLines(historyPath()).last()).object();
        QCOMPARE(run["status"].toInt(), 1);
        QCOMPARE(run["devices"].toArray().size(), 1); // the monitors alone
        QVERIFY2(w->statusText().contains(QStringLiteral(" — 1 tamam, 0 uyarı, 0 hata, 0 test edilmedi")),
                 qPrintable(w->statusText()));
    }

    void scannerSendsNothing()
    {
        SummaryWindow::Setup s = setup();
        s.scanWaitMs = 300;
        auto w = opened(s);
        QSignalSpy read(w.get(), &SummaryWindow::scanFinished);
        button(*w, QStringLiteral("BARKOD OKUT"))->click();
        QVERIFY(read.wait(5000));
        const devices::Verdict v = w->model().verdict(w->model().rowCount() - 1);
        QCOMPARE(v.state, State::Failed);
        QCOMPARE(v.headline(), scanner::NothingRead(300).headline());
    }

    // A person types the code by hand, a key every 1.3 s, as the keyboard sends it to whatever
    // has the focus: one reading, typed by hand, ended by their Return or by the waiting time.
    void slowHandTypingIsOneReading_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("ended by Return") << true << 30000;
        QTest::newRow("ended by the waiting time") << false << 5000;
    }
    void slowHandTypingIsOneReading()
    {
        QFETCH(bool, enter);
        QFETCH(int, waitMs);
        SummaryWindow::Setup s = setup();
        s.scanWaitMs = waitMs;
        auto w = opened(s);
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QSignalSpy read(w.get(), &SummaryWindow::scanFinished);
        button(*w, QStringLiteral("BARKOD OKUT"))->click();
        const QString typed = QStringLiteral("VK-");
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0)
                QTest::qWait(1300);
            QTest::keyClick(QApplication::focusWidget(), typed[i].toLatin1());
        }
        if (enter) {
            QTest::qWait(1300);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QVERIFY(!read.isEmpty() || read.wait(waitMs + 5000));
        QTRY_VERIFY(!w->scanInput()->isVisible());
        QCOMPARE(read.size(), 1);
        QVERIFY(!w->scanInput()->reading());
        const devices::Verdict v = w->model().verdict(w->model().rowCount() - 1);
        QCOMPARE(v.state, State::Warning);
        QCOMPARE(v.headline(), QStringLiteral("KOD ELLE YAZILDI"));
        QVERIFY2(v.detail.startsWith(QStringLiteral("okunan: VK-;")), qPrintable(v.detail));
        QVERIFY2(v.detail.contains(enter ? QStringLiteral("son ek: Enter") : QStringLiteral("son ek yok")),
                 qPrintable(v.detail));
    }

    // Keys straight after a reading are its own: a scanner that sends CR CR, or a Return after a
    // reading a pause ended, never presses BARKOD OKUT again. The focus is back on it after.
    void keysAfterAReadingBelongToIt_data()
    {
        QTest::addColumn<QList<int>>("suffix"); // keys sent at once after the code
        QTest::addColumn<QList<int>>("after");  // keys sent once the reading has ended
        QTest::newRow("scanner sends CR CR") << QList<int>{Qt::Key_Return, Qt::Key_Return} << QList<int>{};
        QTest::newRow("Return after a pause ended it") << QList<int>{} << QList<int>{Qt::Key_Return};
        QTest::newRow("CR then a stray key and Enter")
            << QList<int>{Qt::Key_Return} << QList<int>{Qt::Key_A, Qt::Key_Enter};
    }
    void keysAfterAReadingBelongToIt()
    {
        QFETCH(QList<int>, suffix);
        QFETCH(QList<int>, after);
        auto w = opened(setup());
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QSignalSpy read(w.get(), &SummaryWindow::scanFinished);
        WrapButton* scan = button(*w, QStringLiteral("BARKOD OKUT"));
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Return);
        QVERIFY(w->scanInput()->reading());
        for (const QChar c : scanner::TestCode())
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        for (int key : suffix)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!read.isEmpty() || read.wait(5000));
        for (int key : after)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(scan));
        QVERIFY(!w->scanInput()->isVisible());
        QVERIFY(!w->scanInput()->reading());
        QCOMPARE(read.size(), 1);
        QCOMPARE(w->model().verdict(w->model().rowCount() - 1).state, State::Ok);
        QCOMPARE(historyLines(historyPath()).size(), 2); // the opening's run and the one reading
        // Enter presses the button with the focus again once the reading is over.
        QTest::keyClick(scan, Qt::Key_Return);
        QVERIFY(w->scanInput()->reading());
    }

    // Tab reaches every button and the buttons speak their captions; every caption fits.
    void keyboardAndCaptions()
    {
        auto w = opened(setup());
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QSet<QString> reached;
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Tab);
            if (auto* b = qobject_cast<WrapButton*>(QApplication::focusWidget()))
                reached << b->text();
        }
        const QList<WrapButton*> all = buttonsOf(*w);
        QCOMPARE(all.size(), 6);
        for (WrapButton* b : all) {
            QVERIFY2(reached.contains(b->text()), qPrintable(b->text()));
            QCOMPARE(b->accessibleName(), b->text());
            QVERIFY2(b->captionFits(), qPrintable(b->text()));
        }
        // Enter presses the button with the focus.
        WrapButton* copy = button(*w, QStringLiteral("RAPORU KOPYALA"));
        QGuiApplication::clipboard()->clear();
        copy->setFocus();
        QTest::keyClick(copy, Qt::Key_Return);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Donanım Durumu")));
        QVERIFY(w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768);
    }

    // The service receipt from a printer's row: its menu opened by a right click on the row, or
    // on the selected row by the Menu key (the window system's request from the keyboard, the
    // pointer wherever it is) or Shift+F10, and Enter takes the entry; F9 skips the menu. Its
    // outcome goes to the status line once the job has ended; it is a print, not a check, so
    // the rows and the history stay as they were.
    void serviceReceiptFromARowsMenu_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("status");
        const QString printed = QStringLiteral("servis fişi basıldı (mutfak)");
        QTest::newRow("right click") << "mutfak"
                                     << "right click" << printed;
        QTest::newRow("Menu key") << "mutfak"
                                  << "Menu key" << printed;
        QTest::newRow("Shift+F10") << "mutfak"
                                   << "Shift+F10" << printed;
        QTest::newRow("F9") << "mutfak"
                            << "F9" << printed;
        QTest::newRow("missing queue")
            << "kayip"
            << "Menu key"
            << "servis fişi basılamadı: kayip YAZICISI BULUNAMADI. " +
                   QStringLiteral("Bu adla kurulu bir yazıcı yok. YAZICI AYARLARI'nda kurulu yazıcılardan "
                                  "birini seçin (kurulu yazıcıları lpstat -p gösterir).");
    }
    void serviceReceiptFromARowsMenu()
    {
        QFETCH(QString, queue);
        QFETCH(QString, way);
        QFETCH(QString, status);
        auto w = opened(setup());
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QList<history::Entry> before =
            history::Read(QDateTime::currentDateTime().addDays(-1), historyPath());
        const QList<devices::Verdict> rows = w->model().verdicts();
        QTableView* table = w->table();
        const QModelIndex network =
            w->model().index(rowOf(*w, QStringLiteral("network"), QStringLiteral("127.0.0.1")), 0);
        const QModelIndex printer = w->model().index(rowOf(*w, QStringLiteral("printer"), queue), 0);
        const auto request = [&](QContextMenuEvent::Reason reason, QWidget* to, const QModelIndex& pointer) {
            const QPoint at = table->visualRect(pointer).center();
            QContextMenuEvent e(reason, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(to, &e);
        };

        // A row that is no printer has nothing to offer.
        table->setFocus();
        table->setCurrentIndex(network);
        request(QContextMenuEvent::Keyboard, table, network);
        QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(!w->rowMenu() || !w->rowMenu()->isVisible());

        QSignalSpy done(w.get(), &SummaryWindow::servicePrinted);
        if (way == QLatin1String("right click")) {
            request(QContextMenuEvent::Mouse, table->viewport(), printer); // the selected row is another
        } else {
            table->setCurrentIndex(printer);
            if (way == QLatin1String("Menu key"))
                request(QContextMenuEvent::Keyboard, table, network); // the pointer over another row
            else if (way == QLatin1String("Shift+F10"))
                QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
            else
                QTest::keyClick(table, Qt::Key_F9);
        }
        if (way != QLatin1String("F9")) {
            QTRY_VERIFY(w->rowMenu()->isVisible());
            const QList<QAction*> entries = w->rowMenu()->actions();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0]->text(), QStringLiteral("SERVİS FİŞİ BAS"));
            QVERIFY(entries[0]->isEnabled());
            QTest::keyClick(w->rowMenu(), Qt::Key_Return);
        }
        QVERIFY(done.wait(60000));
        QCOMPARE(done.size(), 1);
        const bool printed = status.startsWith(QStringLiteral("servis fişi basıldı"));
        QCOMPARE(done.first().first().toBool(), printed);
        QCOMPARE(w->statusText().section(QStringLiteral("; "), -1), status);
        if (printed) {
            QTRY_COMPARE_WITH_TIMEOUT(m_printer->jobs.size(), 1, 10000);
            const escposreader::Reading r = escposreader::Read(m_printer->jobs[0], {576, false});
            QVERIFY2(r.ok(), qPrintable(r.error));
            QVERIFY(r.lines().contains("Kuyruk: mutfak"));
        } else {
            QVERIFY(m_printer->jobs.isEmpty());
        }
        QCOMPARE(w->model().verdicts().size(), rows.size());
        QCOMPARE(history::Read(QDateTime::currentDateTime().addDays(-1), historyPath()).size(),
                 before.size());
    }

    // A receipt still followed when the window closes is cancelled on the way out, and the
    // menu offers no second one meanwhile.
    void serviceReceiptStillFollowedIsCancelledOnClose()
    {
        DeadPort off;
        QVERIFY(m_cups->addRawQueue(QStringLiteral("kapali"), off.port()));
        m_folder->set(QStringLiteral("MUTFAK3"), QStringLiteral("kapali"));
        auto w = opened(setup());
        const int row = rowOf(*w, QStringLiteral("printer"), QStringLiteral("kapali"));
        w->table()->setFocus();
        w->table()->setCurrentIndex(w->model().index(row, 0));
        QTest::keyClick(w->table(), Qt::Key_F9);
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")),
                                  1, 20000);
        QVERIFY(w->statusText().endsWith(QStringLiteral("servis fişi basılıyor: kapali")));
        QTest::keyClick(w->table(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(w->rowMenu()->isVisible());
        QVERIFY(!w->rowMenu()->actions().constFirst()->isEnabled());
        w->rowMenu()->close();

        w->close();
        QCOMPARE(w->leave(), QString());
        QCOMPARE(m_cups->jobCount(QStringLiteral("all"), QStringLiteral("kapali")), 1);
        QCOMPARE(m_cups->jobCount(QStringLiteral("not-completed"), QStringLiteral("kapali")), 0);
        w.reset();
        QVERIFY(m_cups->removeQueue(QStringLiteral("kapali")));
    }
};

QTEST_MAIN(tst_summary)
#include "tst_summary.moc"
