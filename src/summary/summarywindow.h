#pragma once

#include "check/checkrun.h"
#include "devices/keymap.h"
#include "report/report.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PrintFollower;
class QHBoxLayout;
class QMenu;
class QModelIndex;
class QLabel;
class QProgressBar;
class QTableView;
class QWidget;
class WrapButton;

namespace devices {
class ServiceReceiptTest;
}

namespace summary {

class ScaleSearchDialog;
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
        Platform platform; // printing, processes, serial and screens; no toolkit
        QString version;
        QString historyPath;
        std::function<ayarmodul::DeviceSettings()> settings = ayarmodul::DeviceSettings::Read;
        int timeoutMs = 15000;
        quint16 statusPort = 9100;
        QString receipt;          // printed by FİŞLE TEST ET
        QStringList displayLines; // written to the display by FİŞLE TEST ET
        // This computer's keyboard layout for the scanner's diagnosis; asked when a scan starts.
        std::function<std::optional<scanner::Keymap>()> keymap;
        int scanWaitMs = 30000;
        // How long the printed report or service receipt is followed before it counts as not
        // printed.
        std::chrono::milliseconds reportFollowLimit{30000};
        int scaleWindowMs = 0; // each step of the scale search; 0: the search's own
    };

    explicit SummaryWindow(Setup setup, QWidget* parent = nullptr);
    ~SummaryWindow() override;

    SummaryModel& model() { return *m_model; }
    QTableView* table() const { return m_table; }
    QProgressBar* progress() const { return m_progress; }
    ScanInput* scanInput() const { return m_scanInput; }
    QString statusText() const;
    bool running() const { return m_run != nullptr; }
    // The scale search, open or not (Ctrl+T, or the Terazi row's menu).
    ScaleSearchDialog* scaleSearch() const;
    void openScaleSearch();
    // The menu of a device row (right click, the Menu key, Shift+F10); null before it first opens.
    QMenu* rowMenu() const { return m_rowMenu; }

    // The plain-text report: host, time, version, a line for each device.
    QString reportText() const;

    // Ends what is still going on the way out: the run's jobs are cancelled. False when a worker
    // is still blocked in a call to a hung server after waitMs: the process must then end
    // without waiting for it.
    bool shutDown(int waitMs);

    // The program's way out, once the window has closed: ends what is still going on, then every
    // job handed over (receipts, the report) is completed or cancelled (Printing::endJobs). What
    // the print server would not cancel comes back as one line, empty when nothing is left.
    QString leave();

signals:
    void runFinished();
    void scanFinished();
    void reportPrinted(bool ok);
    void servicePrinted(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildTable(QWidget* central);
    void buildScanRow(QWidget* central);
    QHBoxLayout* buildButtons(QWidget* central);
    void connectActions();
    void connectScaleSearch();
    void addScaleSearchEntry(QMenu& menu, int row);
    void startCheck(bool print);
    void deviceDone(int order, const devices::Verdict& verdict);
    void checkEnded();
    void startScan();
    void endScan();
    void setAutoDefault(bool on);
    void scanned(const devices::Verdict& verdict);
    void copyReport();
    void printReport();
    void followReport(const QString& queue, int job);
    void reportEnded(bool printed, const QString& note);
    void keep(const report::Report& report);
    void refreshHistory();
    void showStatus();
    void setBusy(bool busy);
    report::Report report() const;

    // The device rows' menu and what it offers (summarywindow_rowmenu.cpp).
    void buildRowMenu();
    void openRowMenu(const QModelIndex& index, const QPoint& at);
    void addServiceEntry(QMenu& menu, int row);
    bool canPrintService(int row) const;
    void printService(int row);
    void serviceEnded();
    void stopService();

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

    std::unique_ptr<check::CheckRun> m_run;
    // Runs whose workers were still blocked when they ended: kept until the way out.
    std::vector<std::unique_ptr<check::CheckRun>> m_ended;
    QThreadPool* m_printPool;   // left to the process end while a print is blocked
    bool m_reportGoing = false; // the report is being handed over or followed
    QPointer<PrintFollower> m_reportFollower;
    QMenu* m_rowMenu = nullptr;
    QPointer<devices::ServiceReceiptTest> m_service; // the service receipt being printed
    QDateTime m_lastTime;
    QDateTime m_scanTime; // when the scanner was last read
    QString m_historyProblem;
    QString m_settingsProblem; // why the last run could not read the settings
    QString m_note;
    QPointer<ScaleSearchDialog> m_scaleSearch;
};

} // namespace summary
