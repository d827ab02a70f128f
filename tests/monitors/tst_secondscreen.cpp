// The monitor button on real screens: a private X server whose RandR monitors Qt takes as its
// screens, and Qt's offscreen platform with a screens file where X cannot go (left of the origin).
#include "support/xserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <memory>

namespace {

using Layout = QList<XServer::Monitor>;

const QString twoFound = QStringLiteral("TOPLAM 2 ADET EKRAN BULUNDU. 2. EKRANA GÖRÜNTÜ GÖNDERİLDİ");

// The console in its own process, answering one JSON line per command.
class Driver
{
public:
    explicit Driver(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MONITORS_DRIVER), {});
    }
    ~Driver()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QJsonObject send(const QByteArray& command)
    {
        m_process.write(command + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return {{"error", "no answer to " + QString::fromUtf8(command)}};
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    // Whether the program ends by itself, its input still open, with exit code 0.
    bool endsByItself()
    {
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

QRect rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

QList<int> ints(const QJsonValue& v)
{
    QList<int> r;
    for (const QJsonValue& x : v.toArray())
        r << x.toInt();
    return r;
}

QString describe(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

class tst_secondscreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<XServer> m_x;

    std::unique_ptr<Driver> onX(const Layout& layout, bool scaling = true)
    {
        if (!m_x->setMonitors(layout))
            return nullptr;
        QProcessEnvironment env = m_x->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!scaling)
            env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        return std::make_unique<Driver>(env);
    }

    // The marker fills the monitor: every pixel of it shows the window's background, except in
    // the label's area, which holds the text.
    static void checkCovered(const QImage& shot, const QRect& monitor, const QColor& background,
                             const QRect& label = {})
    {
        QVERIFY(!shot.isNull());
        const QRgb bg = background.rgb();
        const QRect text = label.translated(monitor.topLeft());
        int textPixels = 0;
        for (int y = monitor.top(); y <= monitor.bottom(); ++y)
            for (int x = monitor.left(); x <= monitor.right(); ++x) {
                const QRgb c = shot.pixel(x, y) | 0xff000000;
                if (c == bg)
                    continue;
                if (!text.contains(x, y))
                    QFAIL(qPrintable(QStringLiteral("not covered at %1,%2").arg(x).arg(y)));
                if (qGray(c) < 64)
                    ++textPixels;
            }
        if (!label.isNull())
            QVERIFY2(textPixels > 2000, qPrintable(QString::number(textPixels)));
    }

private slots:
    void initTestCase()
    {
        m_x = std::make_unique<XServer>();
        QVERIFY2(m_x->running(), qPrintable(m_x->error()));
    }
    void cleanupTestCase() { m_x.reset(); }
    void cleanup() { QVERIFY(m_x->setDpi(0)); }

    void oneMonitor()
    {
        auto d = onX({{"ONLY", {0, 0, 1920, 1080}, true}});
        QVERIFY(d);
        const QJsonObject s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{"TOPLAM 1 ADET EKRAN BULUNDU"});
        QCOMPARE(s["MonitorCount"].toInt(), 1);
        QCOMPARE(s["TwipsX"].toInt(), 15);
        QCOMPARE(s["TwipsY"].toInt(), 15);
        QVERIFY(s["windowIsMain"].toBool());
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{0, 0, 1920, 1080}));
        QCOMPARE(s["MonitorRects"].toArray(), (QJsonArray{QJsonArray{0, 0, 1920, 1080}}));
        const QJsonArray entries = s["Monitors"].toArray();
        QCOMPARE(entries.size(), 1);
        QJsonObject e = entries[0].toObject();
        QVERIFY(e.take("Handle").toInt() != 0);
        const QJsonObject expected{
            {"IsPrimary", -1},
            {"SizeTwips", "28800 x 16200"},
            {"SizePixels", "1920 x 1080"},
            {"LeftTwips", 0},
            {"LeftPixels", 0},
            {"RightTwips", 28800},
            {"RightPixels", 1920},
            {"TopTwips", 0},
            {"TopPixels", 0},
            {"BottomTwips", 16200},
            {"BottomPixels", 1080},
            {"WidthPixels", 1920},
            {"WidthTwips", 28800},
            {"HeightPixels", 1080},
            {"HeightTwips", 16200},
            {"IsWindowMonitor", -1},
            {"IsWindowRectMonitor", -1},
            {"IsOriginMonitor", -1},
        };
        QCOMPARE(e, expected);
        QCOMPARE(s["markers"].toInt(), 0);
        QVERIFY(!s.contains("marker"));
    }

    // Two side by side; the main window mostly on the right one. The marker fills the right
    // monitor on the real screen, with its text at the label's place; a second click places the
    // same window again.
    void twoSideBySide()
    {
        auto d = onX({{"LEFT", {0, 0, 1920, 1080}, true}, {"RIGHT", {1920, 0, 1920, 1080}, false}});
        QVERIFY(d);
        QCOMPARE(rectOf(d->send("move 1500 100")["frame"]).topLeft(), QPoint(1500, 100));
        const QJsonObject s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{twoFound});
        QCOMPARE(s["MonitorCount"].toInt(), 2);
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{0, 0, 3840, 1080}));
        const QJsonObject left = s["Monitors"][0].toObject(), right = s["Monitors"][1].toObject();
        QCOMPARE(right["LeftPixels"].toInt(), 1920);
        QCOMPARE(right["LeftTwips"].toInt(), 28800);
        QCOMPARE(right["RightTwips"].toInt(), 57600);
        QCOMPARE(right["WidthTwips"].toInt(), 28800);
        QCOMPARE(right["SizePixels"].toString(), QStringLiteral("1920 x 1080"));
        QCOMPARE(left["IsPrimary"].toInt(), -1);
        QCOMPARE(right["IsPrimary"].toInt(), 0);
        QCOMPARE(left["IsOriginMonitor"].toInt(), -1);
        QCOMPARE(right["IsOriginMonitor"].toInt(), 0);
        // 978 pixels wide from x = 1500: the larger part lies on the right monitor.
        QCOMPARE(left["IsWindowMonitor"].toInt(), 0);
        QCOMPARE(right["IsWindowMonitor"].toInt(), -1);
        QCOMPARE(left["IsWindowRectMonitor"].toInt(), 0);
        QCOMPARE(right["IsWindowRectMonitor"].toInt(), -1);
        QVERIFY(left["Handle"].toInt() != right["Handle"].toInt());

        const QJsonObject marker = s["marker"].toObject();
        QCOMPARE(s["markers"].toInt(), 1);
        QVERIFY(marker["visible"].toBool());
        QCOMPARE(marker["title"].toString(), QStringLiteral("monitorarka"));
        QCOMPARE(rectOf(marker["frame"]), QRect(1920, 0, 1920, 1080)); // no frame around it
        QCOMPARE(rectOf(marker["label"]), QRect(24, 32, 537, 353));
        const QColor background(marker["background"].toString());
        const QImage shot = m_x->screenshot();
        checkCovered(shot, QRect(1920, 0, 1920, 1080), background, rectOf(marker["label"]));
        QVERIFY(shot.pixel(1000, 1000) != background.rgb()); // the left monitor is not covered

        // No taskbar button: the window manager is told so.
        QByteArray states;
        QVERIFY(m_x->run("xprop", {"-id", marker["winId"].toString(), "_NET_WM_STATE"}, &states));
        QVERIFY2(states.contains("_NET_WM_STATE_SKIP_TASKBAR"), states.constData());

        const QJsonObject again = d->send("click");
        QCOMPARE(again["messages"].toArray(), QJsonArray{twoFound});
        QCOMPARE(again["markers"].toInt(), 1);
        QCOMPARE(again["marker"][u"winId"], marker["winId"]);
        QCOMPARE(rectOf(again["marker"][u"frame"]), QRect(1920, 0, 1920, 1080));
        QCOMPARE(again["Monitors"][0][u"Handle"], left["Handle"]);
        QCOMPARE(again["Monitors"][1][u"Handle"], right["Handle"]);
        QByteArray tree;
        QVERIFY(m_x->run("xwininfo", {"-root", "-tree"}, &tree));
        QCOMPARE(tree.count("\"monitorarka\""), 1);
    }

    // The marker covers the main window's monitor here. It is a window of its own: no window
    // manager may keep it above the main window, and closing the main window by its close box
    // leaves the marker, and the program, running until the marker is closed too.
    void markerIsAWindowOfItsOwn()
    {
        auto d = onX({{"RIGHT", {1920, 0, 1920, 1080}, false}, {"LEFT", {0, 0, 1920, 1080}, true}});
        QVERIFY(d);
        const QJsonObject s = d->send("click");
        QCOMPARE(rectOf(s["marker"][u"frame"]), QRect(0, 0, 1920, 1080));
        QByteArray props;
        QVERIFY(m_x->run(
            "xprop", {"-id", s["marker"][u"winId"].toString(), "WM_TRANSIENT_FOR", "_NET_WM_STATE"}, &props));
        QVERIFY2(props.contains("WM_TRANSIENT_FOR:  not found"), props.constData());
        QVERIFY2(props.contains("_NET_WM_STATE_SKIP_TASKBAR"), props.constData());

        QCOMPARE(d->send("close")["closed"].toBool(), true);
        const QJsonObject after = d->send("state");
        QVERIFY2(after.contains("marker"), qPrintable(describe(after))); // the program still runs
        QCOMPARE(after["mainVisible"].toBool(), false);
        QCOMPARE(after["marker"][u"visible"].toBool(), true);
        QCOMPARE(rectOf(after["marker"][u"frame"]), QRect(0, 0, 1920, 1080));

        QCOMPARE(d->send("closemarker")["closed"].toBool(), true);
        QVERIFY(d->endsByItself());
    }

    // Under a window manager, which keeps a window above the one it stands for: the installer
    // brings the main window back in front of the marker that covers its monitor.
    void mainWindowComesInFrontOfTheMarker()
    {
        QVERIFY(m_x->startWindowManager());
        const auto stop = qScopeGuard([this] { m_x->stopWindowManager(); });
        auto d = onX({{"RIGHT", {1920, 0, 1920, 1080}, false}, {"LEFT", {0, 0, 1920, 1080}, true}});
        QVERIFY(d);
        const QJsonObject s = d->send("click");
        QCOMPARE(rectOf(s["marker"][u"frame"]), QRect(0, 0, 1920, 1080));
        const QColor background(s["marker"][u"background"].toString());
        const QJsonArray banner = d->send("raise")["banner"].toArray();
        const QImage shot = m_x->screenshot();
        QVERIFY(!shot.isNull());
        // The banner is black; the marker there would show its background.
        const QRgb seen = shot.pixel(banner[0].toInt(), banner[1].toInt()) | 0xff000000;
        QVERIFY2(seen != background.rgb(), qPrintable(QColor(seen).name()));
        QCOMPARE(QColor(seen), QColor(Qt::black));
    }

    // The marker goes to the monitor of the second entry, whichever monitor the server reports
    // there, and covers it on the real screen; no other monitor is covered.
    void markerCoversTheSecondEntrysMonitor_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QRect>("marker");
        const XServer::Monitor left{"LEFT", {0, 0, 1920, 1080}, true};
        // The right monitor first and the primary one, at the origin, second: the marker goes to
        // the primary.
        QTest::newRow("primary reported second")
            << Layout{{"RIGHT", {1920, 0, 1920, 1080}, false}, left} << QRect(0, 0, 1920, 1080);
        // Different heights aligned at the bottom: the corner (its left edge, top 0) is on no
        // monitor, but the marker's rectangle placed there lies mostly on it.
        QTest::newRow("second monitor lower down")
            << Layout{left, {"RIGHT", {1920, 360, 1280, 720}, false}} << QRect(1920, 360, 1280, 720);
        // So far down that the marker placed at its left edge, top 0, touches it little or not at
        // all (a customer screen aligned at the bottom): still that monitor, never the first one,
        // never the void.
        QTest::newRow("wholly below the placed marker")
            << Layout{left, {"LOW", {1920, 500, 1920, 580}, false}} << QRect(1920, 500, 1920, 580);
        QTest::newRow("1024x600 customer screen at the bottom")
            << Layout{left, {"LOW", {1920, 480, 1024, 600}, false}} << QRect(1920, 480, 1024, 600);
    }
    void markerCoversTheSecondEntrysMonitor()
    {
        QFETCH(Layout, layout);
        QFETCH(QRect, marker);
        auto d = onX(layout);
        QVERIFY(d);
        const QJsonObject s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{twoFound});
        const QJsonArray entries = s["Monitors"].toArray();
        QCOMPARE(entries.size(), layout.size());
        for (qsizetype i = 0; i < layout.size(); ++i) {
            const QJsonObject e = entries[i].toObject();
            const QRect r = layout[i].rect;
            QCOMPARE(e["LeftPixels"].toInt(), r.x());
            QCOMPARE(e["TopPixels"].toInt(), r.y());
            QCOMPARE(e["IsPrimary"].toInt(), layout[i].primary ? -1 : 0);
            QCOMPARE(e["IsOriginMonitor"].toInt(), r.contains(0, 0) ? -1 : 0);
        }
        QCOMPARE(rectOf(s["marker"][u"frame"]), marker);
        const QColor background(s["marker"][u"background"].toString());
        const QImage shot = m_x->screenshot();
        checkCovered(shot, marker, background, rectOf(s["marker"][u"label"]));
        for (const XServer::Monitor& m : layout)
            if (m.rect != marker)
                QVERIFY2((shot.pixel(m.rect.bottomRight() - QPoint(5, 5)) | 0xff000000) != background.rgb(),
                         qPrintable(m.name));
    }

    // Monitors unplugged while the program runs: the tables follow the count, the virtual
    // screen keeps what it has seen, and a marker already shown stays where it was.
    void threeThenTwoThenOne()
    {
        auto d = onX({{"A", {0, 0, 1280, 1080}, true},
                      {"B", {1280, 0, 1280, 1080}, false},
                      {"C", {2560, 0, 1280, 1080}, false}});
        QVERIFY(d);
        QJsonObject s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{"TOPLAM 3 ADET EKRAN BULUNDU"});
        QCOMPARE(s["Monitors"].toArray().size(), 3);
        QCOMPARE(s["markers"].toInt(), 0);
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{0, 0, 3840, 1080}));

        QVERIFY(m_x->run("xrandr", {"--delmonitor", "C"}));
        QCOMPARE(d->send("screens 0,0,1280,1080 1280,0,1280,1080")["screens"].toArray(),
                 (QJsonArray{QJsonArray{0, 0, 1280, 1080}, QJsonArray{1280, 0, 1280, 1080}}));
        s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{twoFound});
        QCOMPARE(s["MonitorCount"].toInt(), 2);
        QCOMPARE(s["Monitors"].toArray().size(), 2);
        QCOMPARE(s["MonitorRects"].toArray(),
                 (QJsonArray{QJsonArray{0, 0, 1280, 1080}, QJsonArray{1280, 0, 2560, 1080}}));
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{0, 0, 3840, 1080}));
        QCOMPARE(rectOf(s["marker"][u"frame"]), QRect(1280, 0, 1280, 1080));

        QVERIFY(m_x->run("xrandr", {"--delmonitor", "B"}));
        QCOMPARE(d->send("screens 0,0,1280,1080")["screens"].toArray(),
                 (QJsonArray{QJsonArray{0, 0, 1280, 1080}}));
        s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{"TOPLAM 1 ADET EKRAN BULUNDU"});
        QCOMPARE(s["Monitors"].toArray().size(), 1);
        QCOMPARE(s["markers"].toInt(), 1);
        QCOMPARE(rectOf(s["marker"][u"frame"]), QRect(1280, 0, 1280, 1080));
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{0, 0, 3840, 1080}));
    }

    void logicalDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("scaling");
        QTest::addColumn<int>("twips");
        QTest::addColumn<QRect>("right"); // the second monitor as Qt gives it
        QTest::newRow("120 dpi") << 120 << false << 12 << QRect(1920, 0, 1920, 1080);
        QTest::newRow("144 dpi") << 144 << false << 10 << QRect(1920, 0, 1920, 1080);
        // With Qt's scaling on, pixels are 1.5 device pixels and Qt reports 96 dpi for them.
        QTest::newRow("144 dpi scaled") << 144 << true << 15 << QRect(1920, 0, 1280, 720);
    }
    // Qt takes Xft.dpi as the logical dpi; the marker is placed with the same twips per pixel as
    // the table, so it still fills the second monitor on the real screen.
    void logicalDpi()
    {
        QFETCH(int, dpi);
        QFETCH(bool, scaling);
        QFETCH(int, twips);
        QFETCH(QRect, right);
        QVERIFY(m_x->setDpi(dpi));
        auto d = onX({{"LEFT", {0, 0, 1920, 1080}, true}, {"RIGHT", {1920, 0, 1920, 1080}, false}}, scaling);
        QVERIFY(d);
        const QJsonObject s = d->send("click");
        QCOMPARE(s["messages"].toArray(), QJsonArray{twoFound});
        QCOMPARE(s["TwipsX"].toInt(), twips);
        QCOMPARE(s["TwipsY"].toInt(), twips);
        const QJsonObject e = s["Monitors"][1].toObject();
        QCOMPARE(e["LeftPixels"].toInt(), right.x());
        QCOMPARE(e["LeftTwips"].toInt(), right.x() * twips);
        QCOMPARE(e["WidthTwips"].toInt(), right.width() * twips);
        QCOMPARE(e["HeightTwips"].toInt(), right.height() * twips);
        QCOMPARE(e["SizeTwips"].toString(),
                 QStringLiteral("%1 x %2").arg(right.width() * twips).arg(right.height() * twips));
        QCOMPARE(rectOf(s["marker"][u"frame"]), right);
        checkCovered(m_x->screenshot(), QRect(1920, 0, 1920, 1080),
                     QColor(s["marker"][u"background"].toString()), QRect(0, 0, 1920 / 2, 1080 / 2));
    }

    // X cannot place a monitor left of the origin; Qt's offscreen platform takes a screens file.
    void secondMonitorLeftOfOrigin()
    {
        QTemporaryFile config;
        QVERIFY(config.open());
        config.write(R"({"screens": [
            {"name": "M1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
            {"name": "M2", "x": -1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config.fileName());
        Driver d(env);
        const QJsonObject s = d.send("click");
        QVERIFY2(s.contains("Monitors"), qPrintable(describe(s)));
        QCOMPARE(s["messages"].toArray(), QJsonArray{twoFound});
        const QJsonObject e = s["Monitors"][1].toObject();
        QCOMPARE(e["IsPrimary"].toInt(), 0);
        QCOMPARE(e["LeftPixels"].toInt(), -1920);
        QCOMPARE(e["LeftTwips"].toInt(), -28800);
        QCOMPARE(e["RightPixels"].toInt(), 0);
        QCOMPARE(e["RightTwips"].toInt(), 0);
        QCOMPARE(e["WidthPixels"].toInt(), 1920);
        QCOMPARE(e["SizeTwips"].toString(), QStringLiteral("28800 x 16200"));
        QCOMPARE(e["IsOriginMonitor"].toInt(), 0);
        QCOMPARE(ints(s["VirtualScreen"]), (QList<int>{-1920, 0, 1920, 1080}));
        QCOMPARE(rectOf(s["marker"][u"geometry"]), QRect(-1920, 0, 1920, 1080));
    }
};

QTEST_MAIN(tst_secondscreen)
#include "tst_secondscreen.moc"
