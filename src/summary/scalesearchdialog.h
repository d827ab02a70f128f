#pragma once

#include "devices/scalesearch.h"
#include "platform/platform.h"
#include "settings/devicesettings.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace summary {

// The search for the till's scale, opened from Donanım Durumu: a progress bar with the limit the
// search ends by, a stop, every scale that answered with its settings, and the one picked saved.
// The search runs on a worker; the window keeps answering.
class ScaleSearchDialog final : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        SerialPorts* serial = nullptr;
        Printing* printing = nullptr; // asked for the receipt printers' serial lines; may be null
        std::function<ayarmodul::DeviceSettings()> settings = ayarmodul::DeviceSettings::Read;
        QString settingsFile; // where the pick is saved; empty: the program folder's
        int windowMs = 0;     // each step's window; 0: the search's own
    };

    explicit ScaleSearchDialog(Setup setup, QWidget* parent = nullptr);
    ~ScaleSearchDialog() override;

    bool searching() const { return m_searching; }
    QProgressBar* progress() const { return m_progress; }
    QTableWidget* list() const { return m_list; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* saveButton() const { return m_save; }
    QString statusText() const;
    const devices::ScaleSearchResult& result() const { return m_result; }

    // Saves the scale of that row of the list; false when it could not be saved (said below).
    bool saveRow(int row);

signals:
    void searchFinished();
    void saved(const devices::ScaleSite& site);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void progressed(const devices::ScaleSearchProgress& p);
    void ended(const devices::ScaleSearchResult& result, const QString& printersProblem);
    void stopNow();

    Setup m_setup;
    QLabel* m_heading = nullptr;
    QProgressBar* m_progress = nullptr;
    QTableWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    std::atomic<bool> m_stopFlag{false};
    std::unique_ptr<QThread> m_worker;
    bool m_searching = false;
    devices::ScaleSearchResult m_result;
};

} // namespace summary
