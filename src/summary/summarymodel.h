#pragma once

#include "devices/verdict.h"
#include "report/history.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <optional>

// The rows of the "Donanım Durumu" window: one device each, in the check's order, with the
// scanner last.
namespace summary {

enum Column
{
    DeviceColumn,
    TargetColumn,
    StateColumn,
    TimeColumn,
    ReasonColumn,
    DaysColumn,
    ColumnCount
};

inline constexpr int DaysShown = 14;

class SummaryModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The days column's states, oldest first: an int per day, -1 where nothing was checked.
    static constexpr int DaysRole = Qt::UserRole + 1;
    static constexpr int StateRole = Qt::UserRole + 2;

    explicit SummaryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A new run: every device row goes; the scanner's stays as it was last read.
    void clearRun();
    // The verdict of the run's device number `order`: a new row in its place, or the row updated.
    void setResult(int order, const devices::Verdict& verdict);
    void setScanner(const devices::Verdict& verdict);
    bool scannerTested() const { return m_scannerTested; }
    // The worst state of each of the last DaysShown days up to `today`, for every device.
    void setHistory(const QList<history::Entry>& entries, const QDate& today);

    // The run's verdicts in order. The scanner's reading is not one of them: it is a test of its
    // own, with its own time, and its row only shows the last one.
    QList<devices::Verdict> verdicts() const;
    std::optional<devices::Verdict> scannerReading() const;
    devices::Verdict verdict(int row) const { return m_rows.at(row).verdict; }
    int deviceRows() const { return int(m_rows.size()) - 1; }

private:
    struct Row
    {
        int order = 0;
        devices::Verdict verdict;
    };
    QList<int> daysOf(const devices::Verdict& v) const;

    QList<Row> m_rows;
    bool m_scannerTested = false;
    QHash<QString, QList<int>> m_days;
};

} // namespace summary
