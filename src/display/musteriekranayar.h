#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class SerialPort;
class WrapButton;
struct Platform;

// The customer display settings: the COM port and the line speed, a scan of ports 1 to 10,
// save and close. Modeless; it deletes itself when closed, with its own serial port object.
class musteriekranayar final : public QWidget
{
    Q_OBJECT
public:
    explicit musteriekranayar(Platform& platform, QWidget* parent = nullptr);
    ~musteriekranayar() override;

    WrapButton* Command2 = nullptr;   // COM PORT TARA
    QComboBox* teraziport = nullptr;  // "1" to "36", or what a scan found
    QComboBox* terazihiz = nullptr;   // the line speeds
    WrapButton* Command1 = nullptr;   // KAYDET
    WrapButton* vkCommand1 = nullptr; // KAPAT
    QLabel* port = nullptr;           // the port under probe; never shown
    std::array<QLabel*, 5> Label22{}; // 3: COM PORT, 4: HIZ
    std::unique_ptr<SerialPort> MSComm1;

    static const QStringList Speeds;

    void Form_Load();
    void Command2_Click();
    void Command1_Click();
    void vkCommand1_Click();
    void ProbeComPort(int n);

private:
    void buildLayout();

    Platform& m_platform;
};
