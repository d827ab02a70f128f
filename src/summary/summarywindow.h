#pragma once

#include "devices/keymap.h"
#include "headless/checkrun.h"
#include "headless/report.h"

#include <QDateTime>
#include <QMainWindow>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QTableView;
class QWidget;
class WrapButton;

namespace summary {

class ScanInput;
class SummaryModel;

// "Donanım Durumu": every configured device checked at once, a row for each as its verdict
// comes, the last days of each from the history, and the report to copy or print.
class SummaryWindow final : public QMainWindow
{
    Q_OBJECT
public:
    struct Setup
    {
        headless::Services services;
        QString version;
        QString historyPath;
        std::function<headless::DeviceSettings()> settings = headless::DeviceSettings::Read;
        int timeoutMs = 15000;
        quint16 statusPort = 9100;
        QString receipt;          // printed by FİŞLE TEST ET
        QStringList displayLines; // written to the display by FİŞLE TEST ET
        // This computer's keyboard layout for the scanner's diagnosis; asked when a scan starts.
        std::function<std::optional<scanner::Keymap>()> keymap;
        int scanWaitMs = 30000;
    };

    explicit SummaryWindow(Setup setup, QWidget* parent = nullptr);
    ~SummaryWindow() override;

    SummaryModel& model() { return *m_model; }
    QTableView* table() const { return m_table; }
    QProgressBar* progress() const { return m_progress; }
    ScanInput* scanInput() const { return m_scanInput; }
    QString statusText() const;
    bool running() const { return m_run != nullptr; }

    // The plain-text report: host, time, version, a line for each device.
    QString reportText() const;

    // Ends what is still going on the way out: the run's jobs are cancelled. False when a worker
    // is still blocked in a call to a hung server after waitMs: the process must then end
    // without waiting for it.
    bool shutDown(int waitMs);

signals:
    void runFinished();
    void scanFinished();
    void reportPrinted(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startCheck(bool print);
    void deviceDone(int order, const devices::Verdict& verdict);
    void checkEnded();
    void startScan();
    void scanned(const devices::Verdict& verdict);
    void copyReport();
    void printReport();
    void keep(const headless::Report& report);
    void refreshHistory();
    void showStatus();
    void setBusy(bool busy);
    headless::Report report() const;

    Setup m_setup;
    SummaryModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_scanRow = nullptr;
    QLabel* m_scanPrompt = nullptr;
    ScanInput* m_scanInput = nullptr;
    QLabel* m_status = nullptr;
    WrapButton* m_again = nullptr;
    WrapButton* m_printTest = nullptr;
    WrapButton* m_scan = nullptr;
    WrapButton* m_copy = nullptr;
    WrapButton* m_printReport = nullptr;
    WrapButton* m_close = nullptr;

    std::unique_ptr<headless::CheckRun> m_run;
    // Runs whose workers were still blocked when they ended: kept until the way out.
    std::vector<std::unique_ptr<headless::CheckRun>> m_ended;
    QThreadPool* m_printPool; // left to the process end while a print is blocked
    QDateTime m_lastTime;
    QString m_historyProblem;
    QString m_settingsProblem; // why the last run could not read the settings
    QString m_note;
};

} // namespace summary
