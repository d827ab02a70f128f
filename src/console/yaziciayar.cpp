#include "console/yaziciayar.h"

#include "console/anamenu.h"
#include "console/wrapbutton.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/printing.h"
#include "platform/toolkit.h"
#include "platform/twips.h"
#include "settings/ayarmodul.h"
#include "settings/settingssnapshot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString section = QStringLiteral("ayar");

QString printerKey(int n)
{
    return QStringLiteral("MUTFAK") + QString::number(n);
}

QString addressKey(int n)
{
    return QStringLiteral("MUTFAKip") + QString::number(n);
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setWordWrap(true);
    return l;
}

QLabel* makeHeading(QWidget* parent, const QString& text, const QRect& r)
{
    QLabel* l = makeLabel(parent, text, r);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setFont(LayoutFont(QStringLiteral("Times New Roman"), 12, true));
    return l;
}

} // namespace

yaziciayar::yaziciayar(Platform& platform, QWidget* parent) : QDialog(parent), m_platform(platform)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("YAZICI AYARLA"));
    anamenu::MarkAsForm(this);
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
    p.setColor(QPalette::Window, QColor(192, 192, 255));
    setPalette(p);

    Label1 = makeHeading(this, QStringLiteral("YAZICI ADI"), twipsRect(960, 120, 2730, 255));
    Label2 = makeHeading(this, QStringLiteral("IP NUMARASI"), twipsRect(3720, 120, 1650, 255));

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

    Label4 = makeHeading(this, QStringLiteral("USB BAĞLI YAZICILARDA IP NUMARASI BOŞ BIRAKIN"),
                         twipsRect(120, 4080, 5250, 615));

    const QFont buttonFont = LayoutFont(QStringLiteral("MS Sans Serif"), 24);
    vkCommand1 = new WrapButton(QStringLiteral("KAPAT"), QColor(255, 128, 128), this);
    vkCommand1->setGeometry(twipsRect(120, 5040, 1935, 1035));
    vkCommand1->setFont(buttonFont);
    Command3 = new WrapButton(QStringLiteral("KAYDET  "), QColor(128, 255, 128), this);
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
    const PrinterList printers = m_platform.printing->installedPrinters();
    if (!printers.ok) {
        m_platform.toolkit->showMessage(this,
                                        QStringLiteral("Bilgisayarınızda yazıcı yok.Lütfen yazıcı ekleyin "));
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
        mutfak(n)->addItem(QStringLiteral("YOK"));
    for (int n = 1; n <= 10; ++n)
        mutfak(n)->setEditText(ayarmodul::ReadIni(section, printerKey(n), ayarmodul::SettingsPath()));
}

void yaziciayar::Command3_Click()
{
    using ayarmodul::WriteIni;
    // All twenty keys or none: a save that fails halfway puts the file back as it was, and
    // the dialog stays open with what was typed so the user can save again.
    const auto before = ayarmodul::SettingsSnapshot::Take(ayarmodul::SettingsPath());
    ayarmodul::WriteResult result{true, {}};
    int written = 0;
    for (int n = 1; n <= 10 && result; ++n)
        if ((result = WriteIni(section, printerKey(n), mutfak(n)->currentText(), ayarmodul::SettingsPath())))
            ++written;
    for (int n = 1; n <= 10 && result; ++n)
        if ((result = WriteIni(section, addressKey(n), mutfakip(n)->text(), ayarmodul::SettingsPath())))
            ++written;
    if (!result) {
        QString text = QStringLiteral("KAYIT YAPILAMADI\n") + result.reason;
        if (written > 0)
            if (const auto restored = before.Restore(); !restored)
                text += QLatin1Char('\n') + restored.reason;
        m_platform.toolkit->showMessage(this, text);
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
