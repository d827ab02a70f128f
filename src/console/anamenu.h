#pragma once

#include "devices/printerask.h"
#include "devices/printfollower.h"
#include "devices/verdict.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTimer;
class QWindow;
class ReadOutput;
class WrapButton;
class monitorarka;
class SerialPort;
class musteriekranayar;
struct Platform;

// The console's main window: the controls of every test and the results area they share.
// Handlers of each test live in their own file (anamenu_<test>.cpp); this file holds the
// layout, the refresh of the slot buttons at activation, TEMİZLE and KAPAT.
class anamenu final : public QWidget
{
    Q_OBJECT
public:
    explicit anamenu(Platform& platform, QWidget* parent = nullptr);
    ~anamenu() override;

    // Window-level labels, by their index in the layout (0 to 7).
    std::array<QLabel*, 8> Label22{};
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    WrapButton* vkCommand1 = nullptr; // KAPAT
    WrapButton* Command1 = nullptr;   // YAZICI AYARLARI
    WrapButton* Command2 = nullptr;   // MÜŞTERİ EKRAN AYARLARI
    WrapButton* Command3 = nullptr;   // EKRAN SAYISI VE EKRANA YANSIT
    QPlainTextEdit* yazmametni = nullptr;
    WrapButton* temizle = nullptr;
    QListWidget* testsonucu = nullptr;
    QLineEdit* galib = nullptr;
    QPlainTextEdit* gelencevap = nullptr;
    QLabel* a = nullptr;

    // Slot n (1 to 10) is index n - 1.
    std::array<WrapButton*, 10> yazici{};
    std::array<WrapButton*, 10> ping{};
    std::array<QLineEdit*, 10> ip{}; // never shown

    // Customer display frame.
    QLineEdit* musteriakrani = nullptr;
    QLineEdit* toplam = nullptr;
    QLineEdit* toplam2 = nullptr;
    WrapButton* musteriekrani1 = nullptr;
    WrapButton* musteriekrani2 = nullptr;
    WrapButton* musteriekrani3 = nullptr;
    WrapButton* musteriekrani4 = nullptr;
    WrapButton* Command4 = nullptr;
    std::unique_ptr<SerialPort> MSComm1; // the window's own serial port object

    // Runs the network test's ping; not shown.
    ReadOutput* ReadOutput1 = nullptr;

    // Lowest time so far; 9999999 stands for "none yet".
    static constexpr double NoBestTime = 9999999;
    double BestTime = NoBestTime;

    // The receipt as it stands in the box, each line ending in CR LF.
    QString yazmametniText() const;

    // A finished test's line in the results list, and the best result when it is faster.
    // Returns the result's number, for WithdrawResult.
    int RecordResult(const QString& name);
    // A result found false later: its line becomes "<name> HATA" (added when TEMİZLE took it),
    // and galib and BestTime go back to the best result that still stands.
    void WithdrawResult(int result, const QString& name);

    void Form_Load();
    void Form_Activate();
    void temizle_Click();
    void vkCommand1_Click();

    // Printer test (anamenu_printer.cpp) and its settings dialog.
    void yazici_Click(int index);
    void Command1_Click();
    // How long a printed receipt is followed before the test counts as failed.
    std::chrono::milliseconds PrintFollowLimit = PrintFollower::DefaultLimit;
    // How long the printer has to answer for itself once its job completed.
    std::chrono::milliseconds PrinterAskLimit = devices::PrinterAsk::DefaultLimit;

signals:
    // A printer test's job came to its end: printed, or not (after its message was shown); a
    // printer that says it is out of paper, its cover open or in error has not printed.
    void PrintFollowed(const QString& name, bool printed);

public:
    // Network test (anamenu_ping.cpp).
    void ping_Click(int index);
    void ReadOutput1_GotChunk(const QString& sChunk, bool LastChunk);

    // Customer display tests and their settings dialog (anamenu_display.cpp).
    void musteriekrani1_Click();
    void musteriekrani2_Click();
    void musteriekrani3_Click();
    void musteriekrani4_Click();
    void Command4_Click();
    void Command2_Click();
    // The display settings dialog while it is open, else null.
    musteriekranayar* DisplaySettings() const;

    // Second-screen test (anamenu_monitors.cpp).
    void Command3_Click();
    // The marker, made by the first test that finds two monitors and kept for the run.
    monitorarka* monitorarkaForm = nullptr;

    // Windows of ours whose leaving makes the next return to this one an activation.

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    // Names and descriptions for screen readers, and the Tab order (anamenu_accessibility.cpp).
    void describeControls();
    // A printer button's name follows its caption.
    void nameSlotButtons();
    void onFocusWindowChanged(QWindow* window);

    Platform& m_platform;
    bool m_activatedOnce = false;

    // Results listed since the last TEMİZLE, in order, as long as they stand.
    struct Result
    {
        int number = 0;
        QString line;
        double time = 0;
        QListWidgetItem* item = nullptr;
    };
    std::vector<Result> m_results;
    int m_lastResult = 0;
    QString m_noBestText; // what galib shows while no result stands
    void followPrint(const QString& name, int job, int result, const QString& note);
    void concludePrint(const devices::Verdict& v, int result);
    bool m_otherFormWasActive = false;

    void connectPingTest();
    bool m_pingTestRunning = false;
    // Command output waiting for the box, shown at most one frame after it came.
    void showPendingOutput();
    QString m_pendingOutput;
    QElapsedTimer m_outputShown;
    QTimer* m_outputFlush = nullptr;

    void runDisplayTest(const std::vector<std::function<QString()>>& texts);
    // Not a child: closing the main window by its frame leaves the dialog open.
    QPointer<musteriekranayar> m_musteriekranayar;
};
