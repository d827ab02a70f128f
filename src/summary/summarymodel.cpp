/*
 * Holds the results table: one row per device verdict, kept sorted by an order number, with the
 * scanner's row present from construction and kept last because its order is INT_MAX. setResult
 * inserts or replaces a row by order, clearRun drops every row but the scanner's, and setScanner
 * marks the scanner as tested. setHistory rebuilds a per-device map of the worst state on each
 * recent day, which data serves as a list for the strip delegate and as a counted sentence for
 * screen readers.
 */
#include "summary/summarymodel.h"

#include "devices/words.h"
#include "report/reason.h"
#include "widgets/palette.h"

#include <QApplication>
#include <QStyle>
#include <climits>

namespace summary {

namespace {

// The scanner comes after every device of a run.
constexpr int ScannerOrder = INT_MAX;

// A history or verdict key: kind with slot 2 gives "kind/2", and kind with no slot is the kind
// alone, as "scanner" is.
QString keyOf(const QString& kind, std::optional<int> slot)
{
    return slot ? kind + QLatin1Char('/') + QString::number(*slot) : kind;
}

// Ranks states so setHistory keeps a day's worst; any other value, including the -1 of an empty
// day, ranks 0 and is replaced by any recorded state.
int severity(int state)
{
    switch (state) {
    case int(devices::State::Failed):
        return 3;
    case int(devices::State::Warning):
        return 2;
    case int(devices::State::Ok):
        return 1;
    default:
        return 0;
    }
}

devices::Verdict untestedScanner()
{
    devices::Verdict v;
    v.kind = QStringLiteral("scanner");
    v.state = devices::State::NotChecked;
    v.message = words::ScannerNotTested();
    return v;
}

QColor stateColour(devices::State s)
{
    switch (s) {
    case devices::State::Ok:
        return palette::LightGreen;
    case devices::State::Warning:
        return palette::Orange;
    case devices::State::Failed:
        return palette::LightRed;
    case devices::State::NotChecked:
        break;
    }
    return palette::LightGrey;
}

QIcon stateIcon(devices::State s)
{
    QStyle* style = QApplication::style();
    switch (s) {
    case devices::State::Ok:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case devices::State::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case devices::State::Failed:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case devices::State::NotChecked:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxQuestion);
}

} // namespace

SummaryModel::SummaryModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The scanner row exists from the start, so m_rows is never empty, and clearRun and
    // scannerReading rely on its last entry.
    m_rows << Row{ScannerOrder, untestedScanner()};
}

int SummaryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SummaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QList<int> SummaryModel::daysOf(const devices::Verdict& v) const
{
    // A device without history gets DaysShown days of -1, all painted grey.
    return m_days.value(keyOf(v.kind, v.slot), QList<int>(DaysShown, -1));
}

QVariant SummaryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const devices::Verdict& v = m_rows[index.row()].verdict;
    const int column = index.column();
    // StateRole answers the same for every column of a row.
    if (role == StateRole)
        return int(v.state);
    if (role == DaysRole && column == DaysColumn) {
        QVariantList days;
        for (int d : daysOf(v))
            days << d;
        return days;
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
        case DeviceColumn:
            return words::DeviceName(v.kind, v.slot);
        case TargetColumn:
            return v.target;
        case StateColumn:
            return words::StateWord(v.state);
        case TimeColumn:
            return v.ms ? words::Duration(*v.ms) : QString();
        case ReasonColumn:
            // A weight read is what the staff look for on the scale's row.
            return v.weight && v.state == devices::State::Ok ? v.headline() : report::ReasonLine(v);
        case DaysColumn: {
            // Read out instead of the squares the delegate paints.
            int failed = 0, warned = 0, passed = 0;
            // Days of -1 are counted in none of the three, so the counts may add up to less than
            // DaysShown.
            for (int d : daysOf(v)) {
                failed += d == int(devices::State::Failed);
                warned += d == int(devices::State::Warning);
                passed += d == int(devices::State::Ok);
            }
            return QStringLiteral("%1 gün: %2 tamam, %3 uyarı, %4 hata")
                .arg(DaysShown)
                .arg(passed)
                .arg(warned)
                .arg(failed);
        }
        }
    }
    if (role == Qt::DecorationRole && column == StateColumn)
        return stateIcon(v.state);
    if (role == Qt::BackgroundRole && column == StateColumn)
        return stateColour(v.state);
    if (role == Qt::TextAlignmentRole && column == TimeColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Message and detail, joined by a newline; an empty text when both are empty.
    if (role == Qt::ToolTipRole && (column == ReasonColumn || column == TargetColumn)) {
        QStringList said;
        if (!v.message.isEmpty())
            said << v.message;
        if (!v.detail.isEmpty())
            said << v.detail;
        return said.join(QLatin1Char('\n'));
    }
    return {};
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DeviceColumn:
        return words::Header(words::Column::Device);
    case TargetColumn:
        return words::Header(words::Column::Target);
    case StateColumn:
        return words::Header(words::Column::State);
    case TimeColumn:
        return words::Header(words::Column::Time);
    case ReasonColumn:
        return words::Header(words::Column::Reason);
    case DaysColumn:
        return QStringLiteral("SON %1 GÜN").arg(DaysShown);
    }
    return {};
}

void SummaryModel::clearRun()
{
    // With only the scanner row left there is nothing to remove.
    if (m_rows.size() <= 1)
        return;
    // Removes rows 0 to size - 2, which is all but the scanner row: with 5 rows, rows 0 to 3 go.
    beginRemoveRows({}, 0, int(m_rows.size()) - 2);
    m_rows.erase(m_rows.begin(), m_rows.end() - 1);
    endRemoveRows();
}

void SummaryModel::setResult(int order, const devices::Verdict& verdict)
{
    int row = 0;
    // Finds the first row whose order is not below the new one: with orders 1, 3 and INT_MAX,
    // order 2 stops at row 1 and is inserted there, while order 3 stops at row 1 too but replaces
    // it.
    while (row < m_rows.size() && m_rows[row].order < order)
        ++row;
    if (row < m_rows.size() && m_rows[row].order == order) {
        m_rows[row].verdict = verdict;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
    beginInsertRows({}, row, row);
    m_rows.insert(row, Row{order, verdict});
    endInsertRows();
}

void SummaryModel::setScanner(const devices::Verdict& verdict)
{
    // Set before setResult, so scannerReading reports this verdict from now on.
    m_scannerTested = true;
    setResult(ScannerOrder, verdict);
}

void SummaryModel::setHistory(const QList<history::Entry>& entries, const QDate& today)
{
    m_days.clear();
    for (const history::Entry& e : entries) {
        // Whole calendar days between the entry's local date and today: 0 for today, 1 for
        // yesterday.
        const qint64 ago = e.time.toLocalTime().date().daysTo(today);
        // Entries dated after today, and those DaysShown or more days old, are skipped.
        if (ago < 0 || ago >= DaysShown)
            continue;
        QList<int>& days = m_days[keyOf(e.kind, e.slot)];
        if (days.isEmpty())
            days = QList<int>(DaysShown, -1);
        // Today goes last and older days to the left: 0 days ago fills index DaysShown - 1, 1 day
        // ago fills DaysShown - 2.
        int& day = days[DaysShown - 1 - int(ago)];
        if (severity(int(e.state)) > severity(day))
            day = int(e.state);
    }
    // Only the days column depends on history, so only it is reported as changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, DaysColumn), index(int(m_rows.size()) - 1, DaysColumn));
}

QList<devices::Verdict> SummaryModel::verdicts() const
{
    QList<devices::Verdict> out;
    for (const Row& r : m_rows)
        if (r.order != ScannerOrder)
            out << r.verdict;
    return out;
}

std::optional<devices::Verdict> SummaryModel::scannerReading() const
{
    if (!m_scannerTested)
        return std::nullopt;
    // The scanner row is always last, as its order is the largest int.
    return m_rows.last().verdict;
}

} // namespace summary
