// The device rows' menu: what can be done with one device beyond checking it. Each entry is a
// small function of its own, added for the rows it applies to.
#include "devices/servicereceipt.h"
#include "platform/usbprinters.h"
#include "report/reason.h"
#include "summary/summarymodel.h"
#include "summary/summarywindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <functional>

namespace summary {

namespace {

const QString ServiceEntry = QStringLiteral("SERVİS FİŞİ BAS");
constexpr auto ServiceKey = Qt::Key_F9;

// Hands the table's context menu requests on: from the mouse on its viewport, from the keyboard
// (the Menu key, as the window system sends it) on the table itself.
class ContextMenuRelay final : public QObject
{
public:
    ContextMenuRelay(QObject* parent, std::function<void(const QContextMenuEvent&)> open)
        : QObject(parent), m_open(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        m_open(*static_cast<QContextMenuEvent*>(event));
        event->accept();
        return true;
    }

private:
    std::function<void(const QContextMenuEvent&)> m_open;
};

} // namespace

void SummaryWindow::buildRowMenu()
{
    m_rowMenu = new QMenu(this);
    m_rowMenu->setAccessibleName(QStringLiteral("Aygıt menüsü"));
    // The mouse asks for the row under it; the keyboard for the selected row, wherever the
    // pointer is (the window system puts the pointer's position in the request).
    const auto onSelectedRow = [this] {
        const QModelIndex index = m_table->currentIndex();
        if (index.isValid())
            openRowMenu(index, m_table->viewport()->mapToGlobal(m_table->visualRect(index).bottomLeft()));
    };
    auto* relay = new ContextMenuRelay(this, [this, onSelectedRow](const QContextMenuEvent& request) {
        if (request.reason() != QContextMenuEvent::Mouse) {
            onSelectedRow();
            return;
        }
        const QPoint at = m_table->viewport()->mapFromGlobal(request.globalPos());
        openRowMenu(m_table->indexAt(at), request.globalPos());
    });
    m_table->installEventFilter(relay);
    m_table->viewport()->installEventFilter(relay);
    // Shift+F10, as other desktops have it, where the window system makes no request of it.
    auto* shiftF10 =
        new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shiftF10, &QShortcut::activated, this, onSelectedRow);
    // Straight to the service receipt on the selected printer.
    connect(new QShortcut(QKeySequence(ServiceKey), this), &QShortcut::activated, this, [this] {
        const QModelIndex index = m_table->currentIndex();
        if (index.isValid() && canPrintService(index.row()))
            printService(index.row());
    });
}

void SummaryWindow::openRowMenu(const QModelIndex& index, const QPoint& at)
{
    if (!index.isValid())
        return;
    m_rowMenu->clear();
    addServiceEntry(*m_rowMenu, index.row());
    addScaleSearchEntry(*m_rowMenu, index.row());
    if (m_rowMenu->isEmpty())
        return;
    m_rowMenu->popup(at);
    m_rowMenu->setActiveAction(m_rowMenu->actions().constFirst());
}

// A printer's row: its service receipt, on a raw queue, as `--print --service N` prints it.
void SummaryWindow::addServiceEntry(QMenu& menu, int row)
{
    const devices::Verdict v = m_model->verdict(row);
    if (v.kind != QLatin1String("printer") || !v.slot)
        return;
    QAction* entry = menu.addAction(ServiceEntry);
    entry->setShortcut(QKeySequence(ServiceKey));
    entry->setShortcutContext(Qt::WidgetShortcut); // the window's own F9 does it outside the menu
    entry->setToolTip(
        QStringLiteral("%1 kuyruğuna servis fişi basar (ham ESC/POS kuyruğu ister)").arg(v.target));
    entry->setEnabled(canPrintService(row));
    connect(entry, &QAction::triggered, this, [this, row] {
        if (canPrintService(row))
            printService(row);
    });
}

// One receipt at a time, and not while a check asks the same queues.
bool SummaryWindow::canPrintService(int row) const
{
    if (m_service || m_run || !m_setup.platform.printing || row < 0 || row >= m_model->deviceRows())
        return false;
    const devices::Verdict v = m_model->verdict(row);
    return v.kind == QLatin1String("printer") && v.slot.has_value() && !v.target.isEmpty();
}

void SummaryWindow::printService(int row)
{
    const devices::Verdict v = m_model->verdict(row);
    devices::ServiceReceiptTest::Setup setup;
    setup.slot = *v.slot;
    setup.queue = v.target;
    setup.askOver = devices::PrinterLinks{m_setup.platform.serial, m_setup.platform.usb};
    setup.followLimit = m_setup.reportFollowLimit;
    auto* service = new devices::ServiceReceiptTest(*m_setup.platform.printing, setup, this);
    m_service = service;
    connect(service, &devices::ServiceReceiptTest::finished, this, &SummaryWindow::serviceEnded);
    m_note = QStringLiteral("servis fişi basılıyor: ") + setup.queue;
    showStatus();
    // After the menu has closed: the print server's calls wait on a nested event loop.
    QTimer::singleShot(0, service, &devices::ServiceReceiptTest::start);
}

// A print, not a check: its outcome goes to the status line, never into the rows or the history.
void SummaryWindow::serviceEnded()
{
    if (!m_service)
        return;
    const devices::Verdict v = m_service->verdict();
    m_service->deleteLater();
    m_service = nullptr;
    const QString reason = report::ReasonLine(v);
    if (v.ok())
        m_note = QStringLiteral("servis fişi basıldı (") + v.target + QLatin1Char(')') +
                 (reason.isEmpty() ? QString() : QStringLiteral(". ") + reason);
    else
        m_note = QStringLiteral("servis fişi basılamadı: ") + reason;
    showStatus();
    emit servicePrinted(v.ok());
}

// The way out: a receipt still followed is cancelled with the run's jobs.
void SummaryWindow::stopService()
{
    if (!m_service)
        return;
    m_service->disconnect(this);
    m_service->giveUp();
}

} // namespace summary
