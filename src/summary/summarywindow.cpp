#include "summary/summarywindow.h"

#include "devices/printerask.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "devices/scanner.h"
#include "devices/words.h"
#include "platform/gui/xkeyboardlayout.h"
#include "platform/servicereceipt.h"
#include "report/formats.h"
#include "report/history.h"
#include "report/reason.h"
#include "summary/scalesearchdialog.h"
#include "summary/scaninput.h"
#include "summary/stripdelegate.h"
#include "summary/summarymodel.h"
#include "widgets/fonts.h"
#include "widgets/palette.h"
#include "widgets/wrapbutton.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QSysInfo>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace summary {

namespace {

// The report as the paper takes it: a line that fits stays as it is, aligned; a longer one is
// broken between words at the paper's columns instead of wherever the printer runs out.
QString paperLines(const QString& text, int columns)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << (line.size() <= columns ? QStringList{line} : escpos::Wrap(line, columns));
    return lines.join(QStringLiteral("\r\n"));
}

// The run's last word: its counts, or why it could not be made, as the check's status line says
// it ("BİLİNMİYOR - Ayar dosyası okunamıyor (…). …").
QString conclusion(const report::Report& r)
{
    if (!r.problem.isEmpty())
        return report::StatusWord(report::Unknown) + QStringLiteral(" - ") + r.problem;
    return report::CountsOf(r.devices);
}

} // namespace

SummaryWindow::SummaryWindow(Setup setup, QWidget* parent)
    : QMainWindow(parent), m_setup(std::move(setup)), m_printPool(new QThreadPool)
{
    setWindowTitle(QStringLiteral("Donanım Durumu"));
    setFont(LayoutFont(QStringLiteral("Arial"), 10));
    buildLayout();
    connectActions();
    buildRowMenu();
    connectScaleSearch();
    // Fits a 1024x768 till screen with the window frame and a panel.
    resize(1000, 680);
    refreshHistory();
    showStatus();
    // Opening the window is the first check.
    QTimer::singleShot(0, this, [this] { startCheck(false); });
}

void SummaryWindow::buildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 4);

    auto* heading = new QLabel(QStringLiteral("DONANIM DURUMU"), central);
    heading->setFont(LayoutFont(QStringLiteral("Tahoma"), 16, true));
    heading->setAutoFillBackground(true);
    QPalette headingColours = heading->palette();
    headingColours.setColor(QPalette::Window, Qt::black);
    headingColours.setColor(QPalette::WindowText, palette::LightGrey);
    heading->setPalette(headingColours);
    heading->setAlignment(Qt::AlignCenter);
    heading->setMinimumHeight(36);
    layout->addWidget(heading);

    buildTable(central);
    layout->addWidget(m_table, 1);

    m_progress = new QProgressBar(central);
    m_progress->setFormat(QStringLiteral("%v / %m aygıt"));
    m_progress->setAccessibleName(QStringLiteral("Test edilen aygıtlar"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    buildScanRow(central);
    layout->addWidget(m_scanRow);
    layout->addLayout(buildButtons(central));
    setCentralWidget(central);

    // The status line is a label whose accessible name is the line itself: a screen reader
    // reads out the run's conclusion, and hears it change.
    m_status = new QLabel(statusBar());
    statusBar()->setAccessibleName(QStringLiteral("Durum"));
    statusBar()->addWidget(m_status, 1);
}

void SummaryWindow::buildTable(QWidget* central)
{
    m_model = new SummaryModel(this);
    m_table = new QTableView(central);
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Aygıtlar"));
    m_table->setItemDelegateForColumn(DaysColumn, new StripDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->setTabKeyNavigation(false); // Tab goes on to the buttons; the arrows move in the table
    m_table->setIconSize(QSize(16, 16));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = m_table->horizontalHeader();
    header->setFont(LayoutFont(QStringLiteral("Arial"), 10, true));
    const int widths[ColumnCount] = {130, 150, 150,
                                     70,  0,   8 + DaysShown * (StripDelegate::Square + StripDelegate::Gap)};
    for (int c = 0; c < ColumnCount; ++c)
        if (widths[c] > 0)
            header->resizeSection(c, widths[c]);
    header->setSectionResizeMode(ReasonColumn, QHeaderView::Stretch);
}

void SummaryWindow::buildScanRow(QWidget* central)
{
    m_scanRow = new QWidget(central);
    auto* scanLayout = new QHBoxLayout(m_scanRow);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    m_scanPrompt = new QLabel(words::ScannerPrompt(scanner::TestCode()), m_scanRow);
    m_scanPrompt->setFont(LayoutFont(QStringLiteral("Arial"), 12, true));
    m_scanInput = new ScanInput(m_scanRow);
    m_scanInput->setFont(LayoutFont(QStringLiteral("Arial"), 12));
    m_scanInput->setAccessibleName(QStringLiteral("Test barkodu"));
    m_scanPrompt->setBuddy(m_scanInput);
    scanLayout->addWidget(m_scanPrompt);
    scanLayout->addWidget(m_scanInput, 1);
    m_scanRow->hide();
}

QHBoxLayout* SummaryWindow::buildButtons(QWidget* central)
{
    auto* buttons = new QHBoxLayout;
    const QFont buttonFont = LayoutFont(QStringLiteral("Arial"), 10, true);
    const auto button = [&](const QString& caption, const QColor& colour) {
        auto* b = new WrapButton(caption, colour, central);
        b->setFont(buttonFont);
        b->setAccessibleName(caption);
        b->setAutoDefault(true); // Enter presses the button that has the focus
        b->setMinimumHeight(52);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
        return b;
    };
    m_again = button(QStringLiteral("TEKRAR TEST ET"), palette::LightGreen);
    m_printTest = button(QStringLiteral("FİŞLE TEST ET"), palette::PaleYellow);
    m_scan = button(QStringLiteral("BARKOD OKUT"), palette::Lavender);
    m_copy = button(QStringLiteral("RAPORU KOPYALA"), palette::Orange);
    m_printReport = button(QStringLiteral("RAPORU YAZDIR"), palette::Orange);
    m_close = button(QStringLiteral("KAPAT"), palette::LightRed);
    return buttons;
}

void SummaryWindow::connectActions()
{
    connect(m_again, &QPushButton::clicked, this, [this] { startCheck(false); });
    connect(m_printTest, &QPushButton::clicked, this, [this] { startCheck(true); });
    connect(m_scan, &QPushButton::clicked, this, &SummaryWindow::startScan);
    connect(m_copy, &QPushButton::clicked, this, &SummaryWindow::copyReport);
    connect(m_printReport, &QPushButton::clicked, this, &SummaryWindow::printReport);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] {
        if (m_again->isEnabled())
            startCheck(false);
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    connect(m_scanInput, &ScanInput::read, this,
            [this](const QList<scanner::KeyText>& keys, scanner::Suffix suffix) {
                const XKeyboardLayout windowSystem;
                const std::optional<scanner::Keymap> computer =
                    m_setup.keymap ? m_setup.keymap() : scanner::CurrentKeymap(&windowSystem);
                scanned(scanner::ScanVerdict(keys, suffix, computer));
            });
    connect(m_scanInput, &ScanInput::nothingRead, this, [this](qint64 waited) {
        scanned(scanner::NothingRead(waited));
        endScan();
    });
    // Keys straight after a reading are its own: the field keeps the focus until they are in.
    connect(m_scanInput, &ScanInput::settled, this, &SummaryWindow::endScan);
}

namespace {

const QKeySequence ScaleSearchKey(Qt::CTRL | Qt::Key_T);

} // namespace

// The scale search has no button of its own: Ctrl+T opens it anywhere in the window, and the row
// menu offers it (addScaleSearchEntry).
void SummaryWindow::connectScaleSearch()
{
    connect(new QShortcut(ScaleSearchKey, this), &QShortcut::activated, this,
            &SummaryWindow::openScaleSearch);
}

// The Terazi row's menu. A till without a scale yet has no such row: Ctrl+T is its way in.
void SummaryWindow::addScaleSearchEntry(QMenu& menu, int row)
{
    if (m_model->verdict(row).kind != QLatin1String("scale"))
        return;
    QAction* entry = menu.addAction(QStringLiteral("Teraziyi ara…"), this, &SummaryWindow::openScaleSearch);
    entry->setShortcut(ScaleSearchKey);
    entry->setShortcutContext(Qt::WidgetShortcut); // the window's own Ctrl+T does it outside the menu
}

ScaleSearchDialog* SummaryWindow::scaleSearch() const
{
    return m_scaleSearch;
}

void SummaryWindow::openScaleSearch()
{
    if (m_scaleSearch) {
        m_scaleSearch->raise();
        m_scaleSearch->activateWindow();
        return;
    }
    ScaleSearchDialog::Setup setup;
    setup.serial = m_setup.platform.serial;
    setup.printing = m_setup.platform.printing;
    setup.settings = m_setup.settings;
    setup.windowMs = m_setup.scaleWindowMs;
    auto* dialog = new ScaleSearchDialog(std::move(setup), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_scaleSearch = dialog;
    // A scale saved is checked at once: its row shows the weight read at the new settings.
    connect(dialog, &ScaleSearchDialog::saved, this, [this] {
        if (!m_run)
            startCheck(false);
    });
    dialog->open();
}

SummaryWindow::~SummaryWindow()
{
    // Whatever is still blocked on a hung server is left to the end of the process.
    shutDown(0);
    for (auto& run : m_ended)
        if (!run->workersIdleWithin(0))
            (void)run.release();
    if (m_printPool->waitForDone(0))
        delete m_printPool;
}

QString SummaryWindow::statusText() const
{
    return m_status->text();
}

void SummaryWindow::setBusy(bool busy)
{
    m_again->setEnabled(!busy);
    m_printTest->setEnabled(!busy);
    m_scan->setEnabled(!busy && !m_scanInput->reading());
    m_printReport->setEnabled(!busy && !m_reportGoing);
}

void SummaryWindow::startCheck(bool print)
{
    if (m_run)
        return;
    m_model->clearRun();
    m_note.clear();
    check::Plan plan;
    plan.areas = check::AllAreas();
    plan.print = print;
    plan.timeoutMs = m_setup.timeoutMs;
    plan.statusPort = m_setup.statusPort;
    plan.receipt = m_setup.receipt;
    plan.displayLines = m_setup.displayLines;
    m_lastTime = QDateTime::currentDateTime();
    // One reading for the whole run, as the check makes it.
    const ayarmodul::DeviceSettings settings = m_setup.settings();
    m_settingsProblem = settings.problem;
    if (!m_settingsProblem.isEmpty()) {
        // Nothing can be checked, as with --check: said with its words and kept in the history
        // as a run that could not be made, never shown as a till that is well.
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
        keep(report());
        showStatus();
        // Told after the caller's own code has run, as a run's end is.
        QTimer::singleShot(0, this, [this] {
            if (!m_run)
                emit runFinished();
        });
        return;
    }
    m_run = std::make_unique<check::CheckRun>(m_setup.platform, plan);
    connect(m_run.get(), &check::CheckRun::deviceDone, this, &SummaryWindow::deviceDone);
    connect(m_run.get(), &check::CheckRun::finished, this, &SummaryWindow::checkEnded);
    setBusy(true);
    m_run->start(settings);
    m_progress->setRange(0, std::max<int>(1, int(m_run->results().size())));
    m_progress->setValue(0);
    showStatus();
}

void SummaryWindow::deviceDone(int order, const devices::Verdict& verdict)
{
    m_model->setResult(order, verdict);
    m_progress->setValue(m_model->deviceRows());
}

void SummaryWindow::checkEnded()
{
    check::CheckRun* run = m_run.get();
    run->disconnect(this);
    m_progress->setValue(m_progress->maximum());
    // Its results are all in; a worker still blocked on a hung server keeps it until the end.
    if (run->workersIdleWithin(0))
        m_run.release()->deleteLater();
    else
        m_ended.push_back(std::move(m_run));
    m_run.reset();
    keep(report());
    setBusy(false);
    showStatus();
    emit runFinished();
}

report::Report SummaryWindow::report() const
{
    report::Report r;
    r.host = QSysInfo::machineHostName();
    r.time = m_lastTime.isValid() ? m_lastTime : QDateTime::currentDateTime();
    r.version = m_setup.version;
    r.devices = m_model->verdicts(); // without the scanner: its reading has a line of its own
    r.expectsDevices = true;
    r.problem = m_settingsProblem;
    return r;
}

void SummaryWindow::keep(const report::Report& r)
{
    if (const auto failed = history::AppendRun(r, m_setup.historyPath))
        m_historyProblem = *failed;
    else
        m_historyProblem.clear();
    refreshHistory();
}

void SummaryWindow::refreshHistory()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_model->setHistory(history::Read(now.addDays(-DaysShown), m_setup.historyPath), now.date());
}

void SummaryWindow::showStatus()
{
    QString text;
    if (m_run)
        text = QStringLiteral("Test ediliyor…");
    else if (!m_lastTime.isValid())
        text = QStringLiteral("Henüz test yapılmadı");
    else
        text = QStringLiteral("Son test: %1 — %2").arg(words::DateTime(m_lastTime), conclusion(report()));
    if (!m_historyProblem.isEmpty())
        text += QStringLiteral("; geçmiş yazılamadı: ") + m_historyProblem;
    if (!m_note.isEmpty())
        text += QStringLiteral("; ") + m_note;
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

void SummaryWindow::startScan()
{
    // No button takes Return while the scanner is read: a CR that comes late, or the Return a
    // person adds, must not press BARKOD OKUT again.
    setAutoDefault(false);
    m_scanRow->show();
    m_scan->setEnabled(false);
    m_scanInput->begin(m_setup.scanWaitMs);
}

void SummaryWindow::endScan()
{
    if (m_scanInput->reading())
        return; // a new reading began meanwhile
    m_scanRow->hide();
    setAutoDefault(true);
    m_scan->setFocus(Qt::OtherFocusReason);
}

void SummaryWindow::setAutoDefault(bool on)
{
    for (WrapButton* b : {m_again, m_printTest, m_scan, m_copy, m_printReport, m_close})
        b->setAutoDefault(on);
}

void SummaryWindow::scanned(const devices::Verdict& verdict)
{
    m_model->setScanner(verdict);
    m_scanTime = QDateTime::currentDateTime();
    setBusy(m_run != nullptr);
    // The reading is a test of its own: the history gets its line now, once, at its own time.
    report::Report r;
    r.host = QSysInfo::machineHostName();
    r.time = m_scanTime;
    r.version = m_setup.version;
    r.devices << verdict;
    if (const auto failed = history::AppendRun(r, m_setup.historyPath))
        m_historyProblem = *failed;
    refreshHistory();
    m_note =
        words::DeviceName(verdict.kind, verdict.slot) + QLatin1Char(' ') + words::StateWord(verdict.state);
    showStatus();
    emit scanFinished();
}

QString SummaryWindow::reportText() const
{
    const report::Report r = report();
    QString out = QStringLiteral("Donanım Durumu\n");
    out += QStringLiteral("Bilgisayar: %1\n").arg(r.host);
    out += QStringLiteral("Zaman: %1\n")
               .arg(m_lastTime.isValid() ? words::DateTime(r.time) : QStringLiteral("test yapılmadı"));
    out += QStringLiteral("Sürüm: vorkasta %1\n").arg(r.version);
    QList<QStringList> rows{{words::Header(words::Column::Device), words::Header(words::Column::Target),
                             words::Header(words::Column::State), words::Header(words::Column::Time),
                             words::Header(words::Column::Reason)}};
    for (const devices::Verdict& v : r.devices) {
        QStringList row{words::DeviceName(v.kind, v.slot), v.target, words::StateWord(v.state),
                        v.ms ? words::Duration(*v.ms) : QStringLiteral("-"), report::ReasonLine(v)};
        for (QString& cell : row)
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
        rows << row;
    }
    out += report::AlignedRows(rows);
    out += conclusion(r) + QLatin1Char('\n');
    // The scanner's last reading, with its own time: it may be older than the run.
    if (const auto scan = m_model->scannerReading()) {
        const QString reason = report::ReasonLine(*scan);
        out += QStringLiteral("%1 %2%3 (okundu %4)\n")
                   .arg(words::DeviceName(scan->kind, scan->slot), words::StateWord(scan->state),
                        reason.isEmpty() ? QString() : QStringLiteral(" - ") + reason,
                        words::DateTime(m_scanTime));
    }
    return out;
}

void SummaryWindow::copyReport()
{
    QGuiApplication::clipboard()->setText(reportText());
    m_note = QStringLiteral("rapor panoya kopyalandı");
    showStatus();
}

void SummaryWindow::printReport()
{
    // The first slot whose printer passed, by the print server and by its own word when it gave
    // one: the report goes where a receipt just went, never to a printer out of paper.
    QString queue;
    for (const devices::Verdict& v : m_model->verdicts())
        if (v.kind == QLatin1String("printer") &&
            (v.state == devices::State::Ok || v.state == devices::State::Warning)) {
            queue = v.target;
            break;
        }
    if (queue.isEmpty() || !m_setup.platform.printing) {
        m_note = QStringLiteral("raporu yazdıracak sağlam yazıcı yok");
        showStatus();
        emit reportPrinted(false);
        return;
    }
    const QString text = reportText();
    m_reportGoing = true;
    m_printReport->setEnabled(false);
    m_note = QStringLiteral("rapor yazdırılıyor: ") + queue;
    showStatus();
    Printing* printing = m_setup.platform.printing;
    QPointer<SummaryWindow> self(this);
    // The print server answers blocking calls only: never on the window's thread. A window gone
    // meanwhile leaves the job to the way out, which cancels it.
    m_printPool->start([printing, queue, text, self] {
        // As wide as the receipt: the head's dots as the queue names them, in the normal font.
        const int dots = escpos::DotsNamed(printing->queueState(queue).dots).value_or(escpos::DefaultDots);
        const PrintResult printed =
            printercheck::HandOff(*printing, queue, paperLines(text, escpos::Columns(dots, escpos::Font::A)));
        QMetaObject::invokeMethod(qApp, [self, queue, printed] {
            if (!self)
                return;
            if (printed && printed.job > 0) {
                self->followReport(queue, printed.job);
                return;
            }
            self->m_reportGoing = false;
            self->m_note =
                QStringLiteral("rapor yazdırılamadı (%1). %2").arg(queue, words::OneLine(printed.reason));
            self->m_printReport->setEnabled(!self->m_run);
            self->showStatus();
            emit self->reportPrinted(false);
        });
    });
}

// In the queue is not yet on paper: the report is followed as a receipt is, and a report that
// did not print is cancelled, so it does not come out when the printer is back.
void SummaryWindow::followReport(const QString& queue, int job)
{
    auto* follower =
        new PrintFollower(*m_setup.platform.printing, queue, job, m_setup.reportFollowLimit, this);
    m_reportFollower = follower;
    connect(
        follower, &PrintFollower::finished, this,
        [this, follower, queue, job](bool printed, const QString& reason) {
            follower->deleteLater();
            if (!printed) {
                reportEnded(
                    false, QStringLiteral("rapor yazdırılamadı (%1). %2").arg(queue, words::OneLine(reason)));
                return;
            }
            // Taken by the printer is not yet on paper: the printer itself says whether it had any.
            const Platform& p = m_setup.platform;
            auto* ask = new devices::PrinterAsk(*p.printing, queue, job, {p.serial, p.usb},
                                                devices::PrinterAsk::DefaultLimit, this);
            connect(ask, &devices::PrinterAsk::finished, this, [this, ask, queue, job] {
                ask->deleteLater();
                const devices::Verdict v = printercheck::WithOwnWord(
                    printercheck::Followed(0, queue, true, {}), ask->word(), printercheck::Use::Print);
                if (v.ok())
                    reportEnded(true, QStringLiteral("rapor yazdırıldı: %1 (iş %2)").arg(queue).arg(job));
                else
                    reportEnded(
                        false,
                        QStringLiteral("rapor yazdırılamadı (%1). %2").arg(queue, words::OneLine(v.cause())));
            });
        });
}

void SummaryWindow::reportEnded(bool printed, const QString& note)
{
    m_reportGoing = false;
    m_note = note;
    m_printReport->setEnabled(!m_run);
    showStatus();
    emit reportPrinted(printed);
}

void SummaryWindow::closeEvent(QCloseEvent* event)
{
    // Closes at once: a run still going is ended by shutDown(), never waited for here.
    m_scanInput->cancel();
    if (m_scaleSearch)
        m_scaleSearch->close(); // stops its search
    event->accept();
}

QString SummaryWindow::leave()
{
    shutDown(0);
    if (m_reportFollower)
        m_reportFollower->stop(); // its job is cancelled below with the others
    if (!m_setup.platform.printing)
        return {};
    return words::JobsLeftBehind(m_setup.platform.printing->endJobs());
}

bool SummaryWindow::shutDown(int waitMs)
{
    m_scanInput->cancel();
    stopService();
    if (m_run) {
        m_run->disconnect(this);
        m_run->abort(QStringLiteral("pencere kapatıldı"));
        m_ended.push_back(std::move(m_run));
    }
    // One budget for all: each wait takes only what the ones before it left.
    const QDeadlineTimer deadline(waitMs);
    bool idle = m_printPool->waitForDone(int(deadline.remainingTime()));
    for (auto& run : m_ended)
        idle = run->workersIdleWithin(int(deadline.remainingTime())) && idle;
    return idle;
}

} // namespace summary
