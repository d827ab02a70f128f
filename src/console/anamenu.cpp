/*
 * Builds the console's main window at fixed twip positions, wires every button to its handler and
 * keeps the results list with the best time found. The constructor lays out the controls,
 * describes them, connects the handlers, makes a serial port when the platform offers one and runs
 * Form_Load. RecordResult and WithdrawResult share m_results, BestTime and galib: a result may be
 * recorded and later withdrawn by the number it got. Each activation, the first showing or a
 * return from another form, rereads the ten slots from the settings file.
 */
#include "console/anamenu.h"

#include "devices/samples.h"

#include "console/numericvalue.h"
#include "devices/printfollower.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/serialport.h"
#include "settings/ayarmodul.h"
#include "settings/keys.h"
#include "widgets/fonts.h"
#include "widgets/form.h"
#include "widgets/labels.h"
#include "widgets/palette.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWindow>

namespace {

// A Window colour only shows once the widget fills its own background; Base, the default, is the
// colour of an edit field and needs no such switch.
void setBackground(QWidget* w, const QColor& c, QPalette::ColorRole role = QPalette::Base)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

// The button is a child of parent, placed at r in pixels, so the parent deletes it.
WrapButton* makeButton(QWidget* parent, const QString& caption, const QRect& r, const QColor& bg,
                       const QFont& font)
{
    auto* b = new WrapButton(caption, bg, parent);
    b->setGeometry(r);
    b->setFont(font);
    return b;
}

QLineEdit* makeLine(QWidget* parent, const QString& text, const QRect& r)
{
    auto* e = new QLineEdit(text, parent);
    e->setGeometry(r);
    return e;
}

} // namespace

// The layout must come first, because describeControls and the connections below use the pointers
// it fills. Form_Load runs last so BestTime starts at NoBestTime.
anamenu::anamenu(Platform& platform, QWidget* parent) : QWidget(parent), m_platform(platform)
{
    Q_ASSERT(m_platform.toolkit);
    setWindowTitle(QString());
    resize(px(14670), px(6345));
    MarkAsForm(this);
    buildLayout();
    describeControls();
    connect(temizle, &QPushButton::clicked, this, &anamenu::temizle_Click);
    connect(vkCommand1, &QPushButton::clicked, this, &anamenu::vkCommand1_Click);
    connect(Command3, &QPushButton::clicked, this, &anamenu::Command3_Click);
    connectPingTest();
    // Each slot button passes its own index, 0 to 9, captured by value.
    for (int i = 0; i < 10; ++i)
        connect(yazici[i], &QPushButton::clicked, this, [this, i] { yazici_Click(i); });
    connect(Command1, &QPushButton::clicked, this, &anamenu::Command1_Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &anamenu::onFocusWindowChanged);
    // Without a serial facility MSComm1 stays null.
    if (m_platform.serial)
        MSComm1 = m_platform.serial->MakePort();
    connect(musteriekrani1, &QPushButton::clicked, this, &anamenu::musteriekrani1_Click);
    connect(musteriekrani2, &QPushButton::clicked, this, &anamenu::musteriekrani2_Click);
    connect(musteriekrani3, &QPushButton::clicked, this, &anamenu::musteriekrani3_Click);
    connect(musteriekrani4, &QPushButton::clicked, this, &anamenu::musteriekrani4_Click);
    connect(Command4, &QPushButton::clicked, this, &anamenu::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &anamenu::Command2_Click);
    Form_Load();
}

anamenu::~anamenu() = default;

void anamenu::buildLayout()
{
    const QFont arialBold975 = LayoutFont(QStringLiteral("Arial"), 9.75, true);
    const QFont narrow825 = LayoutFont(QStringLiteral("Arial Narrow"), 8.25);

    Label22[6] =
        makeHeading(this, QStringLiteral("VORKASTA TEST PROGRAMI"), twipsRect(0, 0, 14595, 765), 26.25);
    Label22[6]->setAlignment(Qt::AlignCenter);

    Frame1 = new QGroupBox(QStringLiteral("YAZDIR MA TESTİ"), this);
    Frame1->setGeometry(twipsRect(0, 720, 7575, 2895));
    Frame2 = new QGroupBox(QStringLiteral("MÜŞTERİ EKRANI TESTİ"), this);
    Frame2->setGeometry(twipsRect(0, 3720, 7575, 1335));
    setBackground(Frame2, palette::LightGrey, QPalette::Window);

    vkCommand1 = makeButton(this, QStringLiteral("KAPAT"), twipsRect(120, 5160, 1215, 1035),
                            palette::LightRed, arialBold975);
    Command1 = makeButton(this, QStringLiteral("YAZICI AYARLARI"), twipsRect(1440, 5160, 1695, 1035),
                          palette::LightGreen, arialBold975);
    Command2 = makeButton(this, QStringLiteral("MÜŞTERİ EKRAN AYARLARI"), twipsRect(3240, 5160, 1695, 1035),
                          palette::LightGreen, arialBold975);
    Command3 = makeButton(this, QStringLiteral("EKRAN SAYISI VE EKRANA YANSIT"),
                          twipsRect(5040, 5160, 2415, 1035), palette::LightGreen, arialBold975);

    Label22[3] =
        makeHeading(this, QStringLiteral("YAZICI GİDEN FİŞ ÖRNEĞİ"), twipsRect(7680, 720, 3435, 285), 9.75);
    yazmametni = new QPlainTextEdit(this);
    yazmametni->setGeometry(twipsRect(7680, 960, 3375, 3255));
    yazmametni->setPlainText(samples::Receipt());
    yazmametni->setLineWrapMode(QPlainTextEdit::NoWrap);

    Label22[5] = makeHeading(this, QStringLiteral("TEST SONUÇLARI"), twipsRect(7680, 4200, 2475, 285), 9.75);
    temizle = makeButton(this, QStringLiteral("TEMİZLE"), twipsRect(10200, 4200, 855, 315), palette::Pink,
                         narrow825);
    testsonucu = new QListWidget(this);
    testsonucu->setGeometry(twipsRect(7680, 4440, 3375, 1425));
    Label22[7] =
        makeHeading(this, QStringLiteral("EN HIZLI DONANIM"), twipsRect(7680, 5880, 1155, 525), 9.75);
    galib = makeLine(this, QString(), twipsRect(8880, 5880, 5775, 495));
    galib->setFont(LayoutFont(QStringLiteral("Arial Narrow"), 21.75));
    {
        QPalette p = galib->palette();
        p.setColor(QPalette::Base, palette::Red);
        p.setColor(QPalette::Text, Qt::white);
        galib->setPalette(p);
    }

    Label22[1] = makeHeading(this, QStringLiteral("PİNG GELEN VERİ"), twipsRect(11160, 720, 3435, 285), 9.75);
    gelencevap = new QPlainTextEdit(this);
    gelencevap->setGeometry(twipsRect(11160, 960, 3375, 3855));
    gelencevap->setFont(LayoutFont(QStringLiteral("Arial"), 9, true));
    gelencevap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label22[2] =
        makeHeading(this, QStringLiteral("ZAMAN (milisaniye)"), twipsRect(11160, 4920, 3435, 285), 9.75);
    a = makeLabel(this, QStringLiteral("0"), twipsRect(11160, 5280, 3375, 615),
                  LayoutFont(QStringLiteral("Arial"), 26.25), Qt::AlignRight);

    const QFont slotFont = LayoutFont(QStringLiteral("Arial"), 8.25, true);
    // Ten slots in two rows of five: index i gives column i % 5 and row i / 5. For i = 7, left =
    // 240 + 1440·2 = 3120 and row = 1320, so its printer button sits at y 1560 and its ping button
    // at y 2400 twips.
    for (int i = 0; i < 10; ++i) {
        const int left = 240 + 1440 * (i % 5);
        const int row = 1320 * (i / 5);
        yazici[i] = makeButton(Frame1, QString(), twipsRect(left, 240 + row, 1335, 795), palette::PaleYellow,
                               arialBold975);
        ping[i] = makeButton(Frame1, QStringLiteral("PİNG SÜRESİ"), twipsRect(left, 1080 + row, 1335, 315),
                             palette::PaleYellow, slotFont);
        // The address box is never shown, so its position is left at the frame's corner; it holds
        // the address Form_Activate reads for the slot.
        ip[i] = makeLine(Frame1, QStringLiteral("Text1"), QRect(0, 0, px(1575), px(285)));
        ip[i]->hide();
    }

    const QFont tahoma975 = LayoutFont(QStringLiteral("Tahoma"), 9.75);
    Label22[4] = makeLabel(Frame2, QStringLiteral("ÇİFT SATIR EKRAN"), twipsRect(120, 240, 1395, 765),
                           tahoma975, Qt::AlignLeft);
    setBackground(Label22[4], palette::Orange, QPalette::Window);
    musteriakrani = makeLine(Frame2, samples::DisplayLine1(), twipsRect(1560, 240, 3135, 285));
    setBackground(musteriakrani, palette::Orange);
    toplam = makeLine(Frame2, samples::DisplayLine2(), twipsRect(1560, 600, 3135, 285));
    setBackground(toplam, palette::Orange);
    Label22[0] = makeLabel(Frame2, QStringLiteral("TEK SATIR SAYI"), twipsRect(120, 960, 1395, 285),
                           tahoma975, Qt::AlignLeft);
    setBackground(Label22[0], palette::Pink, QPalette::Window);
    toplam2 = makeLine(Frame2, QStringLiteral("123.95"), twipsRect(1560, 960, 2295, 285));
    toplam2->setAlignment(Qt::AlignCenter);
    toplam2->setFont(narrow825);
    setBackground(toplam2, palette::Pink);

    const QFont eightFont = LayoutFont(QStringLiteral("Arial Narrow"), 8.25, true, true);
    musteriekrani1 = makeButton(Frame2, QStringLiteral("ÇİFT SATIR MÜŞTERİ EKRANI"),
                                twipsRect(4800, 120, 1335, 675), palette::Orange, arialBold975);
    Command4 = makeButton(Frame2, QStringLiteral("8 Lİ EKRANI 4"), twipsRect(4920, 840, 1215, 435),
                          palette::Pink, eightFont);
    musteriekrani2 = makeButton(Frame2, QStringLiteral("8 Lİ EKRANI 1"), twipsRect(6240, 0, 1215, 435),
                                palette::Pink, eightFont);
    musteriekrani3 = makeButton(Frame2, QStringLiteral("8 Lİ EKRANI 2"), twipsRect(6240, 480, 1215, 435),
                                palette::Pink, eightFont);
    musteriekrani4 = makeButton(Frame2, QStringLiteral("8 Lİ EKRANI 3"), twipsRect(6240, 960, 1215, 435),
                                palette::Pink, eightFont);
}

QString anamenu::yazmametniText() const
{
    // The box keeps paragraphs; the receipt's lines end in CR LF as on the till.
    QString text = yazmametni->toPlainText();
    // For "A\nB" the result is "A\r\nB"; a text with no line break comes back unchanged.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The line joins name, " SÜRE " and the time label's text, and the time is that same text read as
// a number. What galib showed before the first standing result is kept, so withdrawing every
// result can bring it back. Numbers start at 1 and keep rising across TEMİZLE.
int anamenu::RecordResult(const QString& name)
{
    const QString line = name + QStringLiteral(" SÜRE ") + a->text();
    testsonucu->addItem(line);
    const double time = NumericValue(a->text());
    if (m_results.empty())
        m_noBestText = galib->text();
    m_results.push_back({++m_lastResult, line, time, testsonucu->item(testsonucu->count() - 1)});
    // Strict less-than keeps the earlier of two equal times: with 120, 80 and 80 recorded, galib
    // shows the second.
    if (time < BestTime) {
        galib->setText(line + QStringLiteral(" Ms"));
        BestTime = time;
    }
    return m_lastResult;
}

void anamenu::WithdrawResult(int result, const QString& name)
{
    const QString failed = name + QStringLiteral(" HATA");
    const auto it = std::find_if(m_results.begin(), m_results.end(),
                                 [result](const Result& r) { return r.number == result; });
    // A number not listed, because TEMİZLE cleared the list after it was recorded, gets a fresh
    // line instead of changing one.
    if (it == m_results.end()) {
        testsonucu->addItem(failed);
        return;
    }
    // The line stays in the list, relabelled, but no longer counts toward the best time.
    it->item->setText(failed);
    m_results.erase(it);
    // The best that stands is the one the tests left had they run alone, in the same order.
    BestTime = NoBestTime;
    galib->setText(m_noBestText);
    // Example: with 120 (#1), 80 (#2) and 95 (#3), withdrawing #2 leaves BestTime 95 and galib
    // showing #3's line. Withdrawing the last standing result brings back m_noBestText.
    for (const Result& r : m_results)
        if (r.time < BestTime) {
            BestTime = r.time;
            galib->setText(r.line + QStringLiteral(" Ms"));
        }
}

void anamenu::Form_Load()
{
    // BestTime starts at the sentinel so any real time beats it.
    BestTime = NoBestTime;
}

void anamenu::Form_Activate()
{
    using ayarmodul::ReadIni;
    using ayarmodul::SettingsPath;
    const QString& section = keys::Section;
    const auto printerKey = keys::Printer;
    const auto addressKey = keys::Address;

    // Forty reads, each straight from the file, so a save made a moment ago is always seen.
    for (int n = 1; n <= 10; ++n)
        yazici[n - 1]->setText(ReadIni(section, printerKey(n), SettingsPath()));
    for (int n = 1; n <= 10; ++n)
        ip[n - 1]->setText(ReadIni(section, addressKey(n), SettingsPath()));
    for (int n = 1; n <= 10; ++n)
        yazici[n - 1]->setVisible(ReadIni(section, printerKey(n), SettingsPath()) != keys::NoPrinter);
    for (int n = 1; n <= 10; ++n)
        ping[n - 1]->setVisible(ReadIni(section, addressKey(n), SettingsPath()).size() > 9);
    // Captions have just changed, so the screen-reader names follow them.
    nameSlotButtons();
}

void anamenu::temizle_Click()
{
    // m_lastResult is not reset, so a test still running when the list is cleared withdraws a
    // number no longer listed and gets its own HATA line.
    testsonucu->clear();
    m_results.clear();
    // galib shows "0", which the next RecordResult keeps as the text to restore.
    galib->setText(QStringLiteral("0"));
    BestTime = NoBestTime;
}

void anamenu::vkCommand1_Click()
{
    // Ends the whole program through the platform toolkit, not just this window.
    m_platform.toolkit->endProgram();
}

void anamenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first showing is the first activation, whether or not the window manager
    // hands this window the focus.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        // Clearing the flag keeps the first focus on this window from running Form_Activate a
        // second time.
        m_otherFormWasActive = false;
        Form_Activate();
    }
}

void anamenu::onFocusWindowChanged(QWindow* window)
{
    if (!window)
        return; // focus went to another application: no activation when it comes back
    if (window == windowHandle()) {
        // Only a return after another of our forms had focus counts, and only once the first
        // showing has already activated the window.
        if (m_activatedOnce && m_otherFormWasActive) {
            m_otherFormWasActive = false;
            Form_Activate();
        }
        return;
    }
    // Message boxes and pop-up lists are not forms: returning from them is no activation.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window && IsForm(w))
            m_otherFormWasActive = true;
}
