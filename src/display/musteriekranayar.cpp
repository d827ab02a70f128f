#include "display/musteriekranayar.h"

#include "devices/words.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/serialport.h"
#include "settings/ayarmodul.h"
#include "settings/keys.h"
#include "widgets/fonts.h"
#include "widgets/form.h"
#include "widgets/palette.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QComboBox>
#include <QLabel>

namespace {

const QString& section = keys::Section;
const QString& portKey = keys::DisplayPort;
const QString& speedKey = keys::DisplaySpeed;

QStringList allPorts()
{
    QStringList ports;
    for (int n = 1; n <= 36; ++n)
        ports << QString::number(n);
    return ports;
}

// A stored value that is no entry of the list leaves the list without a selection.
void selectText(QComboBox* list, const QString& text)
{
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

// "120" is what the till offers, not 1200.
const QStringList musteriekranayar::Speeds = {
    QStringLiteral("120"),   QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};

musteriekranayar::musteriekranayar(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_platform(platform)
{
    Q_ASSERT(m_platform.toolkit);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MÜŞTERİ EKRAN AYARI"));
    setFixedSize(px(5100), px(2745));
    MarkAsForm(this);
    if (m_platform.serial)
        MSComm1 = m_platform.serial->MakePort();
    buildLayout();
    connect(Command2, &QPushButton::clicked, this, &musteriekranayar::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &musteriekranayar::Command1_Click);
    connect(vkCommand1, &QPushButton::clicked, this, &musteriekranayar::vkCommand1_Click);
    Form_Load();
}

musteriekranayar::~musteriekranayar() = default;

void musteriekranayar::buildLayout()
{
    const QFont big = LayoutFont(QStringLiteral("MS Sans Serif"), 24);

    Command2 = new WrapButton(QStringLiteral("COM PORT TARA"), palette::LightGreen, this);
    Command2->setGeometry(twipsRect(240, 120, 4815, 795));

    port = new QLabel(QStringLiteral("1"), this);
    port->setGeometry(twipsRect(3960, 240, 855, 375));
    port->setAlignment(Qt::AlignCenter);
    port->setFont(LayoutFont(QStringLiteral("MS Sans Serif"), 13.5, true));
    port->hide();

    // Labels first, so that the lists they overlap stay on top of them.
    Label22[3] = new QLabel(QStringLiteral("COM PORT"), this);
    Label22[3]->setGeometry(twipsRect(240, 1080, 1305, 285));
    Label22[3]->setFont(LayoutFont(QStringLiteral("Tahoma"), 11.25));
    Label22[4] = new QLabel(QStringLiteral("HIZ"), this);
    Label22[4]->setGeometry(twipsRect(2400, 1140, 555, 285));
    Label22[4]->setFont(LayoutFont(QStringLiteral("Tahoma"), 9.75));

    teraziport = new QComboBox(this);
    teraziport->setGeometry(twipsRect(1440, 1080, 720, 315));
    terazihiz = new QComboBox(this);
    terazihiz->setGeometry(twipsRect(2880, 1080, 1095, 315));
    terazihiz->addItems(Speeds);

    Command1 = new WrapButton(QStringLiteral("KAYDET  "), palette::LightGreen, this);
    Command1->setGeometry(twipsRect(2160, 1560, 2775, 1035));
    Command1->setFont(big);
    vkCommand1 = new WrapButton(QStringLiteral("KAPAT"), palette::LightRed, this);
    vkCommand1->setGeometry(twipsRect(120, 1560, 1935, 1035));
    vkCommand1->setFont(big);

    Command2->setAccessibleName(QStringLiteral("COM PORT TARA"));
    Command2->setAccessibleDescription(
        QStringLiteral("1'den 10'a kadar COM portlarını seçili hızda dener ve açılanları listeler."));
    // A list's name is its text for screen readers here: the label beside it names it.
    Label22[3]->setBuddy(teraziport);
    Label22[4]->setBuddy(terazihiz);
    teraziport->setAccessibleName(QStringLiteral("COM port"));
    teraziport->setAccessibleDescription(QStringLiteral("Müşteri ekranının bağlı olduğu COM port numarası."));
    terazihiz->setAccessibleName(QStringLiteral("Hız"));
    terazihiz->setAccessibleDescription(QStringLiteral("Müşteri ekranının hızı (baud)."));
    Command1->setAccessibleName(QStringLiteral("KAYDET"));
    Command1->setAccessibleDescription(QStringLiteral("COM portu ve hızı kaydeder."));
    vkCommand1->setAccessibleName(QStringLiteral("KAPAT"));
    vkCommand1->setAccessibleDescription(QStringLiteral("Kaydetmeden kapatır."));
    // Tab follows the window from left to right, as in the printer dialog: KAPAT, then KAYDET.
    setTabOrder(terazihiz, vkCommand1);
    setTabOrder(vkCommand1, Command1);
}

void musteriekranayar::Form_Load()
{
    using ayarmodul::ReadIni;
    using ayarmodul::SettingsPath;
    teraziport->clear();
    teraziport->addItems(allPorts());
    selectText(teraziport, ReadIni(section, portKey, SettingsPath()));
    selectText(terazihiz, ReadIni(section, speedKey, SettingsPath()));
}

void musteriekranayar::Command2_Click()
{
    // No pumping until the closing message: the dialog stays as it is while ports are tried.
    teraziport->clear();
    port->setText(QStringLiteral("1"));
    for (int n = 1; n <= 10; ++n)
        ProbeComPort(n);
    teraziport->setCurrentIndex(-1); // the list selects its first entry by itself; not before the message
    m_platform.toolkit->showMessage(this, QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN"));
    if (teraziport->count() > 0)
        teraziport->setCurrentIndex(0);
    teraziport->setFocus();
}

void musteriekranayar::ProbeComPort(int n)
{
    port->setText(QString::number(n));
    if (!MSComm1)
        return;
    if (!MSComm1->CommPort(port->text().toInt()))
        return;
    if (!MSComm1->Settings(terazihiz->currentText() + keys::DisplayLine))
        return;
    if (!MSComm1->PortOpen(true))
        return;
    teraziport->addItem(port->text());
    MSComm1->PortOpen(false);
}

void musteriekranayar::Command1_Click()
{
    // Port and speed in one replace of the file, never one without the other. A save that did not
    // happen is said so, and the dialog stays with the user's choice.
    const Result r = ayarmodul::WriteIniKeys(
        section, {{portKey, teraziport->currentText()}, {speedKey, terazihiz->currentText()}},
        ayarmodul::SettingsPath());
    if (!r) {
        m_platform.toolkit->showMessage(this, words::SettingsNotSavedBox(r));
        return;
    }
    m_platform.toolkit->showMessage(this, QStringLiteral("Kayıt edildi. "));
    close();
}

void musteriekranayar::vkCommand1_Click()
{
    close();
}
