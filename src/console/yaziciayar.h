#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class WrapButton;
struct Platform;

// The printer settings dialog: a printer (by device name, or YOK) and an address for each of
// the ten slots. Shown modally; KAYDET and KAPAT close it and it deletes itself.
class yaziciayar final : public QDialog
{
    Q_OBJECT
public:
    explicit yaziciayar(Platform& platform, QWidget* parent = nullptr);
    ~yaziciayar() override;

    QLabel* Label1 = nullptr;              // YAZICI ADI
    QLabel* Label2 = nullptr;              // IP NUMARASI
    QLabel* Label4 = nullptr;              // the note on USB printers
    std::array<QLabel*, 10> yaziciLabel{}; // "YAZICI 1" to "YAZICI 10"

    QComboBox* mutfak1 = nullptr;
    QComboBox* mutfak2 = nullptr;
    QComboBox* mutfak3 = nullptr;
    QComboBox* mutfak4 = nullptr;
    QComboBox* mutfak5 = nullptr;
    QComboBox* mutfak6 = nullptr;
    QComboBox* mutfak7 = nullptr;
    QComboBox* mutfak8 = nullptr;
    QComboBox* mutfak9 = nullptr;
    QComboBox* mutfak10 = nullptr;
    QLineEdit* mutfakip1 = nullptr;
    QLineEdit* mutfakip2 = nullptr;
    QLineEdit* mutfakip3 = nullptr;
    QLineEdit* mutfakip4 = nullptr;
    QLineEdit* mutfakip5 = nullptr;
    QLineEdit* mutfakip6 = nullptr;
    QLineEdit* mutfakip7 = nullptr;
    QLineEdit* mutfakip8 = nullptr;
    QLineEdit* mutfakip9 = nullptr;
    QLineEdit* mutfakip10 = nullptr;

    WrapButton* vkCommand1 = nullptr; // KAPAT
    WrapButton* Command3 = nullptr;   // KAYDET

    // Slot n's fields, n from 1 to 10.
    QComboBox* mutfak(int n) const;
    QLineEdit* mutfakip(int n) const;

    void Form_Load();
    void Form_Activate();
    void Command3_Click();
    void vkCommand1_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();

    Platform& m_platform;
    bool m_loaded = false; // the printer list and the saved names are in the fields
    bool m_activated = false;
};
