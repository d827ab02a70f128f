// Runs the console on whatever screens Qt finds (a real X server, or the offscreen platform
// with a screens file) and takes one command per line on standard input:
//   click        clicks EKRAN SAYISI VE EKRANA YANSIT and prints the monitor table and the marker
//   move X Y     moves the main window
//   screens N    waits until Qt sees N screens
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
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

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

    const auto handle = [&](const QString& line) {
        const QStringList cmd = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cmd.isEmpty())
            return;
        if (cmd[0] == QLatin1String("click")) {
            QTest::mouseClick(w.Command3, Qt::LeftButton);
            if (w.monitorarkaForm && w.monitorarkaForm->isVisible())
                (void)QTest::qWaitForWindowExposed(w.monitorarkaForm);
            QTest::qWait(300); // painted before anyone takes a screenshot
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
            QTest::qWait(500);
            const QPoint banner = w.Label22[6]->mapToGlobal(QPoint(5, 5));
            answer({{"banner", QJsonArray{banner.x(), banner.y()}}});
        } else if (cmd[0] == QLatin1String("move") && cmd.size() == 3) {
            w.move(cmd[1].toInt(), cmd[2].toInt());
            QTest::qWait(300);
            answer({{"frame", rectArray(w.frameGeometry())}});
        } else if (cmd[0] == QLatin1String("screens") && cmd.size() == 2) {
            const qsizetype n = cmd[1].toInt();
            QDeadlineTimer deadline(10000);
            while (QGuiApplication::screens().size() != n && !deadline.hasExpired())
                QTest::qWait(20);
            QTest::qWait(300); // let the rest of the change arrive
            answer({{"screens", int(QGuiApplication::screens().size())}});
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
