// What a screen reader and a keyboard user get from the three windows: a name for every control,
// read through the accessibility interfaces the bridge reads, and Tab and Space for every button.
#include "console/anamenu.h"
#include "console/yaziciayar.h"
#include "devices/samples.h"
#include "display/musteriekranayar.h"
#include "platform/cups/cupsprinting.h"
#include "platform/platform.h"
#include "support/cupsharness.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "widgets/fonts.h"
#include "widgets/wrapbutton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// What a screen reader calls a control. A drop-down list's name is its text on this platform,
// so the list is known by the label that labels it.
QString spokenName(QWidget* w)
{
    if (!qobject_cast<QComboBox*>(w))
        return accessibleName(w);
    const auto labels = QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// Controls a person can see and use (buttons, boxes, lists): each needs a name of its own.
void checkEveryControlHasItsOwnName(QWidget* window)
{
    QStringList seen;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                             qobject_cast<QListWidget*>(w);
        if (!control || !w->isVisibleTo(window) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        const QString name = spokenName(w);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(w->metaObject()->className()));
        QVERIFY2(!seen.contains(name), qPrintable(QStringLiteral("two controls named ") + name));
        seen << name;
        QVERIFY2(!w->accessibleDescription().isEmpty(), qPrintable(name));
    }
    QVERIFY(!seen.isEmpty());
}

// The widget that has the keyboard focus, an editable list's own box counted as the list.
QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (w && qobject_cast<QComboBox*>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

// Tab from the first widget visits all of them in order and comes back to the first.
void checkTabVisits(const QList<QWidget*>& order)
{
    order.first()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focused(), order.first());
    for (qsizetype k = 1; k <= order.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* expected = order[k % order.size()];
        QVERIFY2(focused() == expected, qPrintable(QStringLiteral("step %1: %2 instead of %3")
                                                       .arg(k)
                                                       .arg(focused() ? accessibleName(focused()) : "nothing",
                                                            accessibleName(expected))));
    }
}

void pressWithSpace(QAbstractButton* b)
{
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Space);
}

} // namespace

class tst_accessibility : public QObject
{
    Q_OBJECT
    RecordingToolkit m_toolkit;
    std::unique_ptr<CupsServer> m_server;
    CupsPrinting m_printing;
    Platform m_platform{.toolkit = &m_toolkit, .printing = &m_printing};
    std::unique_ptr<SettingsFolder> m_folder;

private slots:
    void initTestCase()
    {
        InstallFontSubstitutions();
        m_server = std::make_unique<CupsServer>();
        QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
        QVERIFY(m_server->addRawQueue("Kasa", 9));
    }
    void init()
    {
        m_server->use();
        m_folder = std::make_unique<SettingsFolder>();
        m_toolkit.messages.clear();
    }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<yaziciayar*>(w) || qobject_cast<musteriekranayar*>(w))
                delete w;
        m_folder.reset();
    }
    void cleanupTestCase() { m_server.reset(); }

    void everyControlHasItsOwnName()
    {
        for (int n = 1; n <= 10; ++n) {
            m_folder->set(QStringLiteral("MUTFAK%1").arg(n), n == 2 ? QString() : QStringLiteral("Kasa"));
            m_folder->set(QStringLiteral("MUTFAKip%1").arg(n),
                          QStringLiteral("10.0.0.1%1").arg(n, 2, 10, QChar('0')));
        }
        anamenu w(m_platform);
        w.show();
        checkEveryControlHasItsOwnName(&w);
        yaziciayar printers(m_platform);
        printers.setAttribute(Qt::WA_DeleteOnClose, false);
        checkEveryControlHasItsOwnName(&printers);
        musteriekranayar display(m_platform);
        display.setAttribute(Qt::WA_DeleteOnClose, false);
        checkEveryControlHasItsOwnName(&display);

        QCOMPARE(accessibleName(w.ping[2]), QStringLiteral("Ping 3"));
        QCOMPARE(accessibleName(w.musteriakrani), QStringLiteral("Çift satır 1. satır"));
        QCOMPARE(accessibleName(w.galib), QStringLiteral("En hızlı donanım"));
        QCOMPARE(spokenName(printers.mutfak(10)), QStringLiteral("YAZICI 10"));
        QCOMPARE(accessibleName(printers.mutfakip(10)), QStringLiteral("Yazıcı 10 IP numarası"));
        QCOMPARE(spokenName(display.terazihiz), QStringLiteral("HIZ"));
        QCOMPARE(accessibleName(printers.Command3), QStringLiteral("KAYDET"));
    }

    // The caption of a printer button is the printer's name: the button's name says its slot
    // and follows the caption at every activation.
    void printerButtonNamesFollowTheirCaption()
    {
        m_folder->set("MUTFAK1", "Kasa");
        m_folder->set("MUTFAK3", "Mutfak %1");
        anamenu w(m_platform);
        w.show();
        QCOMPARE(accessibleName(w.yazici[0]), QStringLiteral("Yazıcı 1: Kasa"));
        QCOMPARE(accessibleName(w.yazici[1]), QStringLiteral("Yazıcı 2 (boş)"));
        QCOMPARE(accessibleName(w.yazici[2]), QStringLiteral("Yazıcı 3: Mutfak %1"));
        m_folder->set("MUTFAK1", "");
        m_folder->set("MUTFAK2", "Bar");
        w.Form_Activate();
        QCOMPARE(accessibleName(w.yazici[0]), QStringLiteral("Yazıcı 1 (boş)"));
        QCOMPARE(accessibleName(w.yazici[1]), QStringLiteral("Yazıcı 2: Bar"));
    }

    // The last time's label is named for what it shows, and what it shows stays readable.
    void lastTimeReadsAsNameAndValue()
    {
        anamenu w(m_platform);
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w.a);
        QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Son süre (ms)"));
        QVERIFY(i->textInterface());
        QCOMPARE(i->textInterface()->text(0, i->textInterface()->characterCount()), QStringLiteral("0"));
        w.a->setText(QStringLiteral("1234"));
        QCOMPARE(i->textInterface()->text(0, i->textInterface()->characterCount()), QStringLiteral("1234"));
        QCOMPARE(i->textInterface()->characterCount(), 4);
    }

    void mainWindowByKeyboard()
    {
        for (int n = 1; n <= 10; ++n) {
            m_folder->set(QStringLiteral("MUTFAK%1").arg(n), QStringLiteral("Yazıcı"));
            m_folder->set(QStringLiteral("MUTFAKip%1").arg(n),
                          QStringLiteral("10.0.0.1%1").arg(n, 2, 10, QChar('0')));
        }
        anamenu w(m_platform);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        QList<QWidget*> order;
        for (int row = 0; row < 2; ++row) {
            for (int i = 5 * row; i < 5 * row + 5; ++i)
                order << w.yazici[i];
            for (int i = 5 * row; i < 5 * row + 5; ++i)
                order << w.ping[i];
        }
        order << w.musteriakrani << w.toplam << w.musteriekrani1 << w.toplam2 << w.musteriekrani2
              << w.musteriekrani3 << w.musteriekrani4 << w.Command4 << w.vkCommand1 << w.Command1
              << w.Command2 << w.Command3 << w.yazmametni << w.temizle << w.testsonucu << w.galib
              << w.gelencevap;
        checkTabVisits(order);
        // Tab in the receipt moves on; the receipt keeps what it had.
        QCOMPARE(w.yazmametni->toPlainText(), samples::Receipt().replace("\r\n", "\n"));

        // Space presses each button once; the tests behind them are tried elsewhere.
        for (QWidget* widget : order) {
            auto* b = qobject_cast<QAbstractButton*>(widget);
            if (!b)
                continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            pressWithSpace(b);
            QVERIFY2(clicked.count() == 1, qPrintable(accessibleName(b)));
        }
    }

    void printerDialogByKeyboard()
    {
        QPointer<yaziciayar> d = new yaziciayar(m_platform);
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTRY_VERIFY(d->mutfak10->count() > 0); // activated
        QList<QWidget*> order;
        for (int n = 1; n <= 10; ++n)
            order << d->mutfak(n) << d->mutfakip(n);
        order << d->vkCommand1 << d->Command3;
        checkTabVisits(order);

        // KAYDET by Space saves and closes; KAPAT by Space closes another one.
        d->mutfakip(4)->setText(QStringLiteral("10.0.0.44"));
        pressWithSpace(d->Command3);
        QCOMPARE(m_toolkit.messages, QStringList{QStringLiteral("Kayıt edildi. ")});
        QCOMPARE(m_folder->get("MUTFAKip4"), QStringLiteral("10.0.0.44"));
        QTRY_VERIFY(!d);
        d = new yaziciayar(m_platform);
        d->show();
        QTRY_VERIFY(d->mutfak10->count() > 0);
        pressWithSpace(d->vkCommand1);
        QTRY_VERIFY(!d);
    }

    void displayDialogByKeyboard()
    {
        QPointer<musteriekranayar> d = new musteriekranayar(m_platform);
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        checkTabVisits({d->Command2, d->teraziport, d->terazihiz, d->vkCommand1, d->Command1});

        pressWithSpace(d->Command2); // the scan, with no serial ports at all here
        QCOMPARE(m_toolkit.messages.value(0),
                 QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN"));
        d->teraziport->addItem(QStringLiteral("7"));
        d->teraziport->setCurrentIndex(0);
        pressWithSpace(d->Command1);
        QCOMPARE(m_toolkit.messages.value(1), QStringLiteral("Kayıt edildi. "));
        QCOMPARE(m_folder->get("teraziport"), QStringLiteral("7"));
        QTRY_VERIFY(!d);
        d = new musteriekranayar(m_platform);
        d->show();
        pressWithSpace(d->vkCommand1);
        QTRY_VERIFY(!d);
    }
};

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
