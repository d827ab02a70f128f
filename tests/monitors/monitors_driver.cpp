// Runs the console on whatever screens Qt finds (a real X server, or the offscreen platform
// with a screens file) and takes one command per line on standard input:
//   click        clicks EKRAN SAYISI VE EKRANA YANSIT and prints the monitor table and the marker
//   move X Y     moves the main window
//   screens X,Y,W,H ...  waits until Qt's screens are these and prints theirs
//   state        prints the monitor table and the marker without clicking
//   close        closes the main window as its frame's close box does
//   closemarker  closes the marker the same way
//   raise        brings the main window to the front and tells where its banner is on screen
// Each answer is one line of JSON. The driver runs the program's own event loop, so it ends
// when the program would: when its last window has closed, or when its input ends.
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "monitors/mdlMonitors.h"
#include "monitors/monitorarka.h"
#include "platform/gui/qtscreens.h"
#include "platform/platform.h"
#include "support/recordingtoolkit.h"
#include "widgets/fonts.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

QJsonArray rectArray(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QJsonObject entryObject(const mdlMonitors::MonitorEntry& e)
{
    return {
        {"Handle", e.Handle},
        {"IsPrimary", e.IsPrimary},
        {"SizeTwips", e.SizeTwips},
        {"SizePixels", e.SizePixels},
        {"LeftTwips", e.LeftTwips},
        {"LeftPixels", e.LeftPixels},
        {"RightTwips", e.RightTwips},
        {"RightPixels", e.RightPixels},
        {"TopTwips", e.TopTwips},
        {"TopPixels", e.TopPixels},
        {"BottomTwips", e.BottomTwips},
        {"BottomPixels", e.BottomPixels},
        {"WidthPixels", e.WidthPixels},
        {"WidthTwips", e.WidthTwips},
        {"HeightPixels", e.HeightPixels},
        {"HeightTwips", e.HeightTwips},
        {"IsWindowMonitor", e.IsWindowMonitor},
        {"IsWindowRectMonitor", e.IsWindowRectMonitor},
        {"IsOriginMonitor", e.IsOriginMonitor},
    };
}

// Marker windows of the program, with a parent or without.
int markers()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<monitorarka*>(w) != nullptr; }));
}

QJsonObject state(anamenu& w, RecordingToolkit& toolkit)
{
    using namespace mdlMonitors;
    QJsonArray entries, rects;
    for (const MonitorEntry& e : Monitors)
        entries << entryObject(e);
    for (const Rect& r : MonitorRects)
        rects << QJsonArray{r.Left, r.Top, r.Right, r.Bottom};
    QJsonObject o{
        {"messages", QJsonArray::fromStringList(toolkit.messages)},
        {"MonitorCount", MonitorCount},
        {"TwipsX", TwipsX},
        {"TwipsY", TwipsY},
        {"VirtualScreen",
         QJsonArray{VirtualScreen.Left, VirtualScreen.Top, VirtualScreen.Right, VirtualScreen.Bottom}},
        {"windowIsMain", VirtualScreen.Window == w.winId()},
        {"Monitors", entries},
        {"MonitorRects", rects},
        {"markers", markers()},
        {"mainVisible", w.isVisible()},
    };
    if (monitorarka* m = w.monitorarkaForm) {
        o["marker"] = QJsonObject{
            {"visible", m->isVisible()},
            {"geometry", rectArray(m->geometry())},
            {"frame", rectArray(m->frameGeometry())},
            {"title", m->windowTitle()},
            {"winId", QString::number(m->winId())},
            {"label", rectArray(m->Label1->geometry())},
            {"background", m->palette().color(QPalette::Window).name()},
        };
    }
    toolkit.messages.clear();
    return o;
}

// Which part of the marker has been painted at its present size, since the last reset.
class MarkerPaints : public QObject
{
public:
    void reset()
    {
        m_size = {};
        m_painted = {};
    }
    bool whole(const monitorarka* m) const
    {
        return m->size() == m_size && (QRegion(m->rect()) - m_painted).isEmpty();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto* m = qobject_cast<monitorarka*>(o)) {
                if (m->size() != m_size) {
                    m_size = m->size();
                    m_painted = {};
                }
                m_painted += static_cast<QPaintEvent*>(e)->region();
            }
        return false;
    }

private:
    QSize m_size;
    QRegion m_painted;
};

// On X, whether the main window stands above the marker: of the root's children, bottom to top,
// the one that holds the main window (its window manager's frame, if any) comes later.
bool mainAboveMarker(const QWidget& main, const QWidget& marker)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    xcb_window_t root = XCB_NONE;
    const auto topLevelOf = [&](xcb_window_t w) {
        while (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            root = r->root;
            const xcb_window_t parent = r->parent;
            std::free(r);
            if (parent == root || parent == XCB_NONE)
                return w;
            w = parent;
        }
        return xcb_window_t(XCB_NONE);
    };
    const xcb_window_t a = topLevelOf(xcb_window_t(main.winId()));
    const xcb_window_t b = topLevelOf(xcb_window_t(marker.winId()));
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!r)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(r);
    const xcb_window_t* end = children + xcb_query_tree_children_length(r);
    const xcb_window_t* mainAt = std::find(children, end, a);
    const bool above = mainAt != end && std::find(children, end, b) < mainAt;
    std::free(r);
    return above;
}

QList<QRect> screenRects()
{
    QList<QRect> r;
    for (const QScreen* s : QGuiApplication::screens())
        r << s->geometry();
    std::sort(r.begin(), r.end(), [](const QRect& a, const QRect& b) {
        return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    });
    return r;
}

void answer(const QJsonObject& o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir folder; // no settings file: the activation reads nothing
    SetProgramFolder(folder.path());
    InstallFontSubstitutions();

    RecordingToolkit toolkit;
    QtScreens screens;
    Platform platform{.toolkit = &toolkit, .screens = &screens};
    anamenu w(platform);
    w.move(0, 0);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 2;

    MarkerPaints markerPaints;
    app.installEventFilter(&markerPaints);

    const auto handle = [&](const QString& line) {
        const QStringList cmd = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cmd.isEmpty())
            return;
        if (cmd[0] == QLatin1String("click")) {
            const bool shownBefore = w.monitorarkaForm && w.monitorarkaForm->isVisible();
            const QRect before = shownBefore ? w.monitorarkaForm->geometry() : QRect();
            markerPaints.reset();
            QTest::mouseClick(w.Command3, Qt::LeftButton);
            monitorarka* m = w.monitorarkaForm;
            if (m && m->isVisible()) {
                (void)QTest::qWaitForWindowExposed(m);
                // A marker shown or moved by the click is on the screen once it has been painted
                // whole at its size and the server has taken that, before anyone takes a screenshot.
                if (!shownBefore || m->geometry() != before)
                    (void)QTest::qWaitFor([&] { return markerPaints.whole(m); }, 10000);
                QGuiApplication::sync();
            }
            answer(state(w, toolkit));
        } else if (cmd[0] == QLatin1String("state")) {
            answer(state(w, toolkit));
        } else if (cmd[0] == QLatin1String("close") || cmd[0] == QLatin1String("closemarker")) {
            QWidget* target =
                cmd[0] == QLatin1String("close") ? static_cast<QWidget*>(&w) : w.monitorarkaForm;
            const bool closed = target && target->windowHandle() && target->windowHandle()->close();
            answer({{"closed", closed}});
        } else if (cmd[0] == QLatin1String("raise")) {
            w.raise();
            w.activateWindow();
            // The window manager restacks in its own time; what the main window had under the
            // marker is drawn again from the backing store once the server's exposes are handled.
            (void)QTest::qWaitFor(
                [&] {
                    return w.isActiveWindow() &&
                           (!w.monitorarkaForm || mainAboveMarker(w, *w.monitorarkaForm));
                },
                10000);
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            QGuiApplication::sync();
            const QPoint banner = w.Label22[6]->mapToGlobal(QPoint(5, 5));
            answer({{"banner", QJsonArray{banner.x(), banner.y()}}});
        } else if (cmd[0] == QLatin1String("move") && cmd.size() == 3) {
            const QPoint target(cmd[1].toInt(), cmd[2].toInt());
            w.move(target);
            QGuiApplication::sync();
            (void)QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == target; }, 10000);
            answer({{"frame", rectArray(w.frameGeometry())}});
        } else if (cmd[0] == QLatin1String("screens")) {
            QList<QRect> expected;
            for (const QString& r : cmd.mid(1)) {
                const QStringList v = r.split(QLatin1Char(','));
                if (v.size() == 4)
                    expected << QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
            }
            std::sort(expected.begin(), expected.end(), [](const QRect& a, const QRect& b) {
                return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
            });
            // The server's change comes in several events: done once every screen is in place.
            (void)QTest::qWaitFor([&] { return screenRects() == expected; }, 10000);
            QJsonArray seen;
            for (const QRect& r : screenRects())
                seen << rectArray(r);
            answer({{"screens", seen}});
        } else {
            answer({{"error", "unknown command"}});
        }
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        input.setEnabled(false); // one command at a time, though a command waits on the loop
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            handle(line);
        }
        input.setEnabled(true);
    });
    return app.exec();
}
