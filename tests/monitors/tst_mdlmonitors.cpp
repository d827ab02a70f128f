// What real screens cannot show here: no monitor at all, twips per pixel with a fraction, and
// the choice of monitor for points and rectangles that lie between or beyond monitors.
#include "console/anamenu.h"
#include "monitors/mdlMonitors.h"
#include "monitors/monitorarka.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"

#include <QApplication>
#include <QTest>
#include <algorithm>

namespace {

// A fixed list of monitors, for layouts no screen here can take (none at all).
class ListedScreens final : public Screens
{
public:
    // Tests fill list and window directly; twips answers both axes, so a fractional value can be
    // tried.
    std::vector<MonitorInfo> list;
    // nullopt stands for a window whose rectangle cannot be read.
    std::optional<QRect> window;
    double twips = 15;

    std::vector<MonitorInfo> monitors() override { return list; }
    // The window id is ignored, so every id reports the same rectangle.
    std::optional<QRect> windowRect(WId) override { return window; }
    double twipsPerPixelX() override { return twips; }
    double twipsPerPixelY() override { return twips; }
};

// The second monitor is 1024 high against the first's 1080, so points right of x 1920 with y from
// 1024 to 1079 lie on no monitor.
const std::vector<MonitorInfo> sideBySide{{7, {0, 0, 1920, 1080}, true}, {9, {1920, 0, 1280, 1024}, false}};

} // namespace

class tst_mdlmonitors : public QObject
{
    Q_OBJECT
    SettingsFolder m_folder;

private slots:
    // 1440/96 is exactly 15 and 1440/120 exactly 12. Halves go to the even neighbour: 7.5 gives 8,
    // 6.5 gives 6 and -2.5 gives -2. NaN must give 0, and values beyond int are clamped to
    // 2147483647.
    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("96 dpi") << 1440.0 / 96 << 15;
        QTest::newRow("120 dpi") << 1440.0 / 120 << 12;
        QTest::newRow("144 dpi") << 1440.0 / 144 << 10;
        QTest::newRow("7.5 up to even") << 7.5 << 8;
        QTest::newRow("6.5 down to even") << 6.5 << 6;
        QTest::newRow("below half") << 13.09 << 13;
        QTest::newRow("above half") << 11.52 << 12;
        QTest::newRow("negative half") << -2.5 << -2;
        QTest::newRow("not a number") << qQNaN() << 0;
        QTest::newRow("too large") << 1e12 << 2147483647;
    }
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(mdlMonitors::RoundHalfEven(value), rounded);
    }

    void monitorOfPointAndRectangle_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("handle");
        // 1919 is the last column of the first monitor and 1920 the first column of the second.
        // (3000, 1050) lies below the second monitor's bottom edge at 1024, so the nearest monitor
        // is chosen.
        QTest::newRow("point on the first") << QRect(1919, 0, 1, 1) << 7;
        QTest::newRow("point on the second") << QRect(1920, 0, 1, 1) << 9;
        QTest::newRow("below the shorter second: nearest") << QRect(3000, 1050, 1, 1) << 9;
        QTest::newRow("left of everything") << QRect(-500, 300, 1, 1) << 7;
        QTest::newRow("far right") << QRect(9000, 0, 1, 1) << 9;
        // From 1800 to 2100, 120 pixels lie on the first monitor and 180 on the second; from 1700
        // to 2000 the split is 220 against 80.
        QTest::newRow("larger part on the second") << QRect(1800, 10, 300, 10) << 9;
        QTest::newRow("larger part on the first") << QRect(1700, 10, 300, 10) << 7;
        // A zero-size rectangle has no area, so its corner (2000, 5), which lies on the second
        // monitor, decides.
        QTest::newRow("empty rectangle by its corner") << QRect(2000, 5, 0, 0) << 9;
    }
    void monitorOfPointAndRectangle()
    {
        QFETCH(QRect, rect);
        QFETCH(int, handle);
        ListedScreens screens;
        screens.list = sideBySide;
        QCOMPARE(screens.monitorFromRect(rect), handle);
        // Only the one-pixel rows double as point checks, through their top-left corner.
        if (rect.width() == 1 && rect.height() == 1)
            QCOMPARE(screens.monitorFromPoint(rect.topLeft()), handle);
    }

    // An empty list makes every lookup answer 0, and monitorRect(0) gives no rectangle.
    void noMonitorAnywhere()
    {
        ListedScreens screens;
        QCOMPARE(screens.monitorFromPoint({0, 0}), 0);
        QCOMPARE(screens.monitorFromRect({0, 0, 10, 10}), 0);
        QVERIFY(!screens.monitorRect(0));
    }

    // An enumeration that finds nothing leaves the count 0 and the tables as they were; the
    // button reports 0 monitors and shows no marker.
    void noMonitorReported()
    {
        ListedScreens screens;
        screens.list = sideBySide;
        // The window spans x 100 to 1078 on the first monitor, handle 7.
        screens.window = QRect(100, 100, 978, 423);
        mdlMonitors::EnumMonitors(screens, 42);
        QCOMPARE(mdlMonitors::MonitorCount, 2);
        QCOMPARE(mdlMonitors::Monitors[1].Handle, 9);
        QCOMPARE(mdlMonitors::Monitors[0].IsWindowMonitor, mdlMonitors::Yes);
        QCOMPARE(mdlMonitors::Monitors[1].SizePixels, QStringLiteral("1280 x 1024"));

        screens.list.clear();
        mdlMonitors::EnumMonitors(screens, 42);
        QCOMPARE(mdlMonitors::MonitorCount, 0);
        QCOMPARE(mdlMonitors::Monitors.size(), std::size_t(2));
        QCOMPARE(mdlMonitors::MonitorRects.size(), std::size_t(2));
        // The virtual screen still reaches 3200 from the first pass, 1920 + 1280.
        QCOMPARE(mdlMonitors::VirtualScreen.Right, 3200);

        // The same screens reach the form through Platform, and the toolkit records the messages.
        RecordingToolkit toolkit;
        Platform platform{.toolkit = &toolkit, .screens = &screens};
        anamenu w(platform);
        w.show();
        w.Command3_Click();
        QCOMPARE(toolkit.messages, QStringList{"TOPLAM 0 ADET EKRAN BULUNDU"});
        QVERIFY(!w.monitorarkaForm);
        // Also catches a monitorarka window that exists without being stored in monitorarkaForm.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* t) { return qobject_cast<monitorarka*>(t) != nullptr; }));
    }

    // A window that cannot be read counts as an empty rectangle at the origin; no monitor is
    // the window's own.
    void unreadableWindow()
    {
        ListedScreens screens;
        // Handle 4 sits at the origin but is listed second, so the empty rectangle at the origin
        // picks index 1.
        screens.list = {{3, {1920, 0, 1920, 1080}, false}, {4, {0, 0, 1920, 1080}, true}};
        mdlMonitors::EnumMonitors(screens, 0);
        QCOMPARE(mdlMonitors::Monitors[0].IsWindowMonitor, mdlMonitors::No);
        QCOMPARE(mdlMonitors::Monitors[1].IsWindowMonitor, mdlMonitors::No);
        QCOMPARE(mdlMonitors::Monitors[0].IsWindowRectMonitor, mdlMonitors::No);
        QCOMPARE(mdlMonitors::Monitors[1].IsWindowRectMonitor, mdlMonitors::Yes);
    }
};

// QTEST_MAIN creates the QApplication that the anamenu widget needs.
QTEST_MAIN(tst_mdlmonitors)
#include "tst_mdlmonitors.moc"
