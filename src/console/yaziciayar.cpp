#include "console/yaziciayar.h"

#include "devices/words.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/printing.h"
#include "settings/ayarmodul.h"
#include "settings/keys.h"
#include "widgets/fonts.h"
#include "widgets/form.h"
#include "widgets/labels.h"
#include "widgets/palette.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString& section = keys::Section;
const auto printerKey = keys::Printer;
const auto addressKey = keys::Address;

} // namespace

yaziciayar::yaziciayar(Platform& platform, QWidget* parent) : QDialog(parent), m_platform(platform)
{
    Q_ASSERT(m_platform.toolkit);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("YAZICI AYARLA"));
    MarkAsForm(this);
    buildLayout();
    connect(Command3, &QPushButton::clicked, this, &yaziciayar::Command3_Click);
    connect(vkCommand1, &QPushButton::clicked, this, &yaziciayar::vkCommand1_Click);
    Form_Load();
}

yaziciayar::~yaziciayar() = default;

void yaziciayar::buildLayout()
{
    setFixedSize(px(5580), px(6345));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette::Lavender);
    setPalette(p);

    const QFont headingFont = LayoutFont(QStringLiteral("Times New Roman"), 12, true);
    Label1 = makeLabel(this, QStringLiteral("YAZICI ADI"), twipsRect(960, 120, 2730, 255), headingFont,
                       Qt::AlignHCenter);
    Label2 = makeLabel(this, QStringLiteral("IP NUMARASI"), twipsRect(3720, 120, 1650, 255), headingFont,
                       Qt::AlignHCenter);

    const QFont comboFont = LayoutFont(QStringLiteral("Times New Roman"), 8.25);
    QComboBox** combos[] = {&mutfak1, &mutfak2, &mutfak3, &mutfak4, &mutfak5,
                            &mutfak6, &mutfak7, &mutfak8, &mutfak9, &mutfak10};
    QLineEdit** edits[] = {&mutfakip1, &mutfakip2, &mutfakip3, &mutfakip4, &mutfakip5,
                           &mutfakip6, &mutfakip7, &mutfakip8, &mutfakip9, &mutfakip10};
    for (int n = 1; n <= 10; ++n) {
        const int top = 360 * n;
        yaziciLabel[n - 1] =
            makeLabel(this, QStringLiteral("YAZICI %1").arg(n), twipsRect(0, top + 120, 1215, 255));
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        // Kept exactly as typed: no completion from the list, and typing adds no list entry.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFont(comboFont);
        combo->setGeometry(twipsRect(1020, top, 2625, 330));
        combo->setEditText(QStringLiteral("YAZICI SEÇİN"));
        *combos[n - 1] = combo;
        auto* edit = new QLineEdit(this);
        edit->setGeometry(twipsRect(3720, top, 1575, 375));
        *edits[n - 1] = edit;
        // Named for screen readers by slot, as the labels beside them say. A list's name is its
        // text there: the label beside it names it.
        yaziciLabel[n - 1]->setBuddy(combo);
        combo->setAccessibleName(QStringLiteral("Yazıcı %1 adı").arg(n));
        combo->setAccessibleDescription(
            QStringLiteral("Kurulu yazıcılardan birini seçin ya da adını yazın; yazıcı yoksa YOK."));
        edit->setAccessibleName(QStringLiteral("Yazıcı %1 IP numarası").arg(n));
        edit->setAccessibleDescription(
            QStringLiteral("Ağ yazıcısının IP numarası; USB yazıcıda boş bırakın."));
    }

    Label4 = makeLabel(this, QStringLiteral("USB BAĞLI YAZICILARDA IP NUMARASI BOŞ BIRAKIN"),
                       twipsRect(120, 4080, 5250, 615), headingFont, Qt::AlignHCenter);

    const QFont buttonFont = LayoutFont(QStringLiteral("MS Sans Serif"), 24);
    vkCommand1 = new WrapButton(QStringLiteral("KAPAT"), palette::LightRed, this);
    vkCommand1->setGeometry(twipsRect(120, 5040, 1935, 1035));
    vkCommand1->setFont(buttonFont);
    Command3 = new WrapButton(QStringLiteral("KAYDET  "), palette::LightGreen, this);
    Command3->setGeometry(twipsRect(2160, 5040, 3135, 1035));
    Command3->setFont(buttonFont);
    // Enter in a field must not press a button on its own.
    vkCommand1->setAutoDefault(false);
    Command3->setAutoDefault(false);
    vkCommand1->setAccessibleName(QStringLiteral("KAPAT"));
    vkCommand1->setAccessibleDescription(QStringLiteral("Kaydetmeden kapatır."));
    Command3->setAccessibleName(QStringLiteral("KAYDET"));
    Command3->setAccessibleDescription(QStringLiteral("Yazıcı adlarını ve IP numaralarını kaydeder."));
}

QComboBox* yaziciayar::mutfak(int n) const
{
    const std::array<QComboBox*, 10> all{mutfak1, mutfak2, mutfak3, mutfak4, mutfak5,
                                         mutfak6, mutfak7, mutfak8, mutfak9, mutfak10};
    return all.at(size_t(n - 1));
}

QLineEdit* yaziciayar::mutfakip(int n) const
{
    const std::array<QLineEdit*, 10> all{mutfakip1, mutfakip2, mutfakip3, mutfakip4, mutfakip5,
                                         mutfakip6, mutfakip7, mutfakip8, mutfakip9, mutfakip10};
    return all.at(size_t(n - 1));
}

void yaziciayar::Form_Load()
{
    for (int n = 1; n <= 10; ++n)
        mutfakip(n)->setText(ayarmodul::ReadIni(section, addressKey(n), ayarmodul::SettingsPath()));
}

void yaziciayar::Form_Activate()
{
    // The dialog answers while the print server is asked; KAPAT meanwhile closes it for good.
    const QPointer<yaziciayar> self(this);
    Q_ASSERT(m_platform.printing);
    const PrinterList printers = m_platform.printing->installedPrinters();
    if (!self || !isVisible())
        return;
    if (!printers.ok) {
        // The fixed text, and below it why the list is empty: a server that is not answering
        // is no printer missing.
        m_platform.toolkit->showMessage(
            this, QStringLiteral("Bilgisayarınızda yazıcı yok.Lütfen yazıcı ekleyin ") +
                      (printers.reason.isEmpty() ? QString() : QLatin1Char('\n') + printers.reason));
        m_platform.toolkit->endProgram();
        reject(); // only reached where ending the program is not real (tests)
        return;
    }
    for (int n = 1; n <= 10; ++n)
        mutfak(n)->clear();
    for (const QString& name : printers.names)
        for (int n = 1; n <= 10; ++n)
            mutfak(n)->addItem(name);
    for (int n = 1; n <= 10; ++n)
        mutfak(n)->addItem(keys::NoPrinter);
    for (int n = 1; n <= 10; ++n)
        mutfak(n)->setEditText(ayarmodul::ReadIni(section, printerKey(n), ayarmodul::SettingsPath()));
    m_loaded = true;
}

void yaziciayar::Command3_Click()
{
    // Until the printer list has come, the fields hold "YAZICI SEÇİN", not the saved printers:
    // saving them would lose every slot.
    if (!m_loaded) {
        m_platform.toolkit->showMessage(this,
                                        QStringLiteral("YAZICI LİSTESİ HENÜZ YÜKLENMEDİ, LÜTFEN BEKLEYİN"));
        return;
    }
    // All twenty keys in one replace of the file: it holds the old ones or the new ones, whatever
    // happens meanwhile. A save that fails keeps the dialog open with what was typed, so the
    // user can save again.
    ayarmodul::KeyValues keys;
    for (int n = 1; n <= 10; ++n)
        keys.append({printerKey(n), mutfak(n)->currentText()});
    for (int n = 1; n <= 10; ++n)
        keys.append({addressKey(n), mutfakip(n)->text()});
    if (const auto result = ayarmodul::WriteIniKeys(section, keys, ayarmodul::SettingsPath()); !result) {
        m_platform.toolkit->showMessage(this, words::SettingsNotSavedBox(result));
        return;
    }
    m_platform.toolkit->showMessage(this, QStringLiteral("Kayıt edildi. "));
    accept();
}

void yaziciayar::vkCommand1_Click()
{
    reject();
}

void yaziciayar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activated once shown, from the event loop: a failure there closes the dialog, and
    // exec() must already be waiting for that.
    if (!m_activated) {
        m_activated = true;
        QMetaObject::invokeMethod(this, &yaziciayar::Form_Activate, Qt::QueuedConnection);
    }
}
