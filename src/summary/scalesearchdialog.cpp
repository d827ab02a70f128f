/*
 * Builds the scale search window and runs the search on a QThread, which hands each progress
 * report and the final result back to the dialog's thread through queued calls. The only state the
 * worker and the window share is m_stopFlag, which the stop button, closing and the destructor set
 * and the search reads. m_searching is true from start until ended, and progressed ignores reports
 * that arrive outside that span. Once ended has filled the list, saveRow writes the row's scale to
 * the settings file and emits saved.
 */
#include "summary/scalesearchdialog.h"

#include "base/plaintext.h"
#include "devices/words.h"
#include "settings/ayarmodul.h"
#include "settings/scalesettings.h"
#include "widgets/fonts.h"
#include "widgets/palette.h"
#include "widgets/wrapbutton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace summary {

namespace {

QString seconds(qint64 ms)
{
    // Rounds milliseconds up to whole seconds: 0 gives "0", 1 and 1000 give "1", 1001 gives "2".
    return QString::number((ms + 999) / 1000);
}

} // namespace

ScaleSearchDialog::ScaleSearchDialog(Setup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup))
{
    setWindowTitle(QStringLiteral("Terazi Arama"));
    setFont(LayoutFont(QStringLiteral("Arial"), 10));
    auto* layout = new QVBoxLayout(this);

    m_heading = new QLabel(QStringLiteral("Terazi aranıyor…"), this);
    m_heading->setFont(LayoutFont(QStringLiteral("Arial"), 12, true));
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);

    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("Arama"));
    // Stays at 0 of 1 until the first progress report sets the real number of steps.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    m_list = new QTableWidget(0, 6, this);
    m_list->setAccessibleName(QStringLiteral("Bulunan teraziler"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("PORT"), QStringLiteral("HIZ"),
                                       QStringLiteral("ÇERÇEVE"), QStringLiteral("PROTOKOL"),
                                       QStringLiteral("AĞIRLIK"), QStringLiteral("AYGIT")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setFont(LayoutFont(QStringLiteral("Arial"), 10, true));
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& caption, const QColor& colour) {
        auto* b = new WrapButton(caption, colour, this);
        b->setFont(LayoutFont(QStringLiteral("Arial"), 10, true));
        b->setAccessibleName(caption);
        // With autoDefault off, a focused button does not become the dialog's default, so Enter
        // does not fire it.
        b->setAutoDefault(false);
        b->setMinimumHeight(44);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
        return b;
    };
    m_stop = button(QStringLiteral("DURDUR"), palette::PaleYellow);
    m_save = button(QStringLiteral("SEÇİLENİ KAYDET"), palette::LightGreen);
    m_close = button(QStringLiteral("KAPAT"), palette::LightRed);
    layout->addLayout(buttons);
    // Stays off until a row is selected; the selection handler below turns it on and off.
    m_save->setEnabled(false);

    connect(m_stop, &QPushButton::clicked, this, &ScaleSearchDialog::stopNow);
    // currentRow is -1 when no row is current, and saveRow then returns false.
    connect(m_save, &QPushButton::clicked, this, [this] { saveRow(m_list->currentRow()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_list, &QTableWidget::itemSelectionChanged, this,
            [this] { m_save->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { saveRow(row); });

    resize(640, 400);
    // The search starts while the dialog is being built, before it is shown.
    start();
}

ScaleSearchDialog::~ScaleSearchDialog()
{
    // The search reads in slices: a stop ends it within one of them.
    m_stopFlag = true;
    // m_worker is set only by start; wait blocks until the search has returned and the worker's
    // last queued call has been posted.
    if (m_worker)
        m_worker->wait();
}

QString ScaleSearchDialog::statusText() const
{
    return m_status->text();
}

void ScaleSearchDialog::start()
{
    // Settings are read on the dialog's thread, and the options built from them are copied into
    // the worker's lambda.
    const ayarmodul::DeviceSettings settings = m_setup.settings();
    devices::ScaleSearchOptions options = devices::SearchOptionsFor(settings);
    // A positive windowMs replaces both the listen and the answer window; 0 keeps the values
    // SearchOptionsFor gave.
    if (m_setup.windowMs > 0)
        options.listenMs = options.answerMs = m_setup.windowMs;
    m_searching = true;
    m_stop->setEnabled(true);
    SerialPorts* serial = m_setup.serial;
    Printing* printing = m_setup.printing;
    // The worker uses only the copied pointers, the copied options, m_stopFlag and this as the
    // target of its queued calls.
    m_worker.reset(QThread::create([this, serial, printing, options]() mutable {
        // The print server is asked now: a queue added since the window opened counts.
        QString printersProblem;
        if (printing) {
            const devices::PrinterPorts printers = devices::SerialPrinterPorts(*printing);
            printersProblem = printers.problem;
            // The serial lines the print server reports for receipt printers go into
            // options.avoid; its problem text is carried to ended for the status notes.
            options.avoid = printers.devices;
        }
        const devices::ScaleSearchResult result = devices::SearchScales(
            *serial, options, m_stopFlag, [this](const devices::ScaleSearchProgress& p) {
                QMetaObject::invokeMethod(
                    this, [this, p] { progressed(p); }, Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(
            this, [this, result, printersProblem] { ended(result, printersProblem); }, Qt::QueuedConnection);
    }));
    m_worker->start();
}

void ScaleSearchDialog::progressed(const devices::ScaleSearchProgress& p)
{
    // Reports still queued when ended has already run are dropped.
    if (!m_searching)
        return;
    // max keeps a total of 0 from giving a 0 to 0 range, which QProgressBar shows as a busy bar.
    m_progress->setRange(0, std::max(1, p.total));
    m_progress->setValue(p.done);
    m_progress->setFormat(QStringLiteral("%v / %m adım — en geç %1 sn").arg(seconds(p.limitMs)));
    // Elapsed seconds are cut down while the limit is rounded up: 2900 ms of a 10001 ms limit
    // reads "2 / en geç 11 sn".
    m_heading->setText(
        QStringLiteral("Terazi aranıyor: %1 / en geç %2 sn").arg(p.elapsedMs / 1000).arg(seconds(p.limitMs)));
    m_status->setText(plaintext::Plain(p.step));
}

void ScaleSearchDialog::ended(const devices::ScaleSearchResult& result, const QString& printersProblem)
{
    // This call was posted as the worker's last step, so the wait returns once the thread
    // finishes.
    m_worker->wait();
    m_searching = false;
    m_result = result;
    m_stop->setEnabled(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(1);
    // A stopped search reads as stopped even when its time also ran out.
    m_progress->setFormat(result.stopped    ? QStringLiteral("durduruldu")
                          : result.timedOut ? QStringLiteral("süre doldu")
                                            : QStringLiteral("bitti"));
    // Every cell item is handed to the table, which owns it from then on.
    m_list->setRowCount(int(result.found.size()));
    for (int r = 0; r < result.found.size(); ++r) {
        const devices::FoundScale& f = result.found[r];
        const QStringList cells{
            f.site.port(),         QString::number(f.site.speed), devices::FramingName(f.site.framing),
            f.site.protocolWord(), f.frame.turkishWeight(),       plaintext::Plain(f.site.device)};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selecting the first row fires the selection handler, so the save button is on as soon as
    // results show.
    if (!result.found.isEmpty())
        m_list->selectRow(0);
    m_heading->setText(
        result.found.isEmpty()
            ? QStringLiteral("Terazi bulunamadı (%1 port, %2 sn). Terazinin açık ve takılı olduğunu kontrol "
                             "edip yeniden arayın.")
                  .arg(result.searchedPorts)
                  .arg(seconds(result.elapsedMs))
            : QStringLiteral("%1 terazi bulundu: kaydedilecek olanı seçin").arg(result.found.size()));
    // One note per skipped port, then the printer lookup's problem if it had one, each on its own
    // line.
    QStringList notes;
    for (const devices::SkippedPort& s : result.skipped)
        notes << words::ScaleSearchSkipped(s.com, plaintext::Plain(s.device), plaintext::Plain(s.why));
    if (!printersProblem.isEmpty())
        notes << words::ScaleSearchPrinterPortsUnknown(plaintext::Plain(printersProblem));
    m_status->setText(notes.join(QLatin1Char('\n')));
    emit searchFinished();
}

void ScaleSearchDialog::stopNow()
{
    // Only asks the worker to stop; the list and the progress bar change when ended runs.
    m_stopFlag = true;
    m_stop->setEnabled(false);
    m_heading->setText(QStringLiteral("Durduruluyor…"));
}

bool ScaleSearchDialog::saveRow(int row)
{
    // Rejects -1 and any row beyond the last result, including every row while a search is still
    // running and m_result is empty.
    if (row < 0 || row >= m_result.found.size())
        return false;
    const devices::ScaleSite& site = m_result.found[row].site;
    // An empty settingsFile in Setup means the path SettingsPath gives.
    const QString file = m_setup.settingsFile.isEmpty() ? ayarmodul::SettingsPath() : m_setup.settingsFile;
    const Result r = scalesettings::Save(site.com, site.speed, site.protocolWord(), file);
    if (!r) {
        // The short reason goes in the text and the full detail in the tooltip.
        m_status->setText(QStringLiteral("KAYIT YAPILAMADI\n") + words::SettingsNotSaved(r));
        m_status->setToolTip(r.detail);
        return false;
    }
    // Clears a tooltip left by an earlier failed save.
    m_status->setToolTip(QString());
    m_status->setText(QStringLiteral("Kaydedildi: tartiport %1, tartihiz %2, tartiprotokol %3")
                          .arg(site.com)
                          .arg(site.speed)
                          .arg(site.protocolWord()));
    emit saved(site);
    return true;
}

void ScaleSearchDialog::closeEvent(QCloseEvent* event)
{
    // Closing stops the search; the worker is waited for when the dialog goes.
    m_stopFlag = true;
    // Only sets the stop flag; waiting for the worker is left to the destructor.
    event->accept();
}

} // namespace summary
