// The monitors on a Wayland desktop, as a user of one runs the console, on each compositor tills
// run: sway, GNOME's mutter and KDE's kwin, each with two outputs side by side (of different sizes
// where the compositor allows), no X server. Where each window went is what the compositor told
// the program (wl_surface.enter in its WAYLAND_DEBUG log), and on sway its own window tree too.
#include "settings/ayarmodul.h"
#include "waylandsession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <unistd.h>

Q_DECLARE_METATYPE(WaylandSession::Compositor)

namespace {

struct Outcome
{
    int exit = -1;
    QByteArray out, err;
};

// A program of the session run to its end.
Outcome run(WaylandSession& session, const QStringList& command, const QProcessEnvironment& env)
{
    QProcess p;
    session.start(p, command.first(), command.mid(1), env);
    Outcome o;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return o;
    }
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    o.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    return o;
}

// Every window of the tree with the output it is on.
void windowsOf(const QJsonObject& node, const QString& output, QList<QPair<QString, QJsonObject>>* found)
{
    const QString here =
        node[u"type"].toString() == QLatin1String("output") ? node[u"name"].toString() : output;
    if (node.contains(u"pid"))
        found->append({here, node});
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node[QLatin1String(children)].toArray())
            windowsOf(child.toObject(), here, found);
}

QList<QPair<QString, QJsonObject>> windowsNamed(const QJsonObject& tree, const QString& name)
{
    QList<QPair<QString, QJsonObject>> all, named;
    windowsOf(tree, {}, &all);
    for (const auto& w : all)
        if (w.second[u"name"].toString() == name)
            named << w;
    return named;
}

// Where the marker windows are, as one line: output, position, size, full screen or not.
QString markerPlacement(const QJsonObject& tree)
{
    QStringList found;
    for (const auto& [output, w] : windowsNamed(tree, QStringLiteral("monitorarka"))) {
        const QJsonObject r = w[u"rect"].toObject();
        found << QStringLiteral("%1 %2,%3 %4x%5%6")
                     .arg(output)
                     .arg(r[u"x"].toInt())
                     .arg(r[u"y"].toInt())
                     .arg(r[u"width"].toInt())
                     .arg(r[u"height"].toInt())
                     .arg(w[u"fullscreen_mode"].toInt() == 1 ? QStringLiteral(" full screen") : QString());
    }
    return found.join(QStringLiteral("; "));
}

// A till's program folder the session's user owns: the executable and an empty settings file.
QString makeTill(const WaylandSession& session)
{
    static int made = 0;
    const QString dir = session.folder() + QStringLiteral("/till%1").arg(++made);
    const QString exe = dir + QStringLiteral("/vorkasta");
    if (!QDir().mkpath(dir) || !QFile::copy(QStringLiteral(VORKASTA_EXE), exe))
        return {};
    QFile settings(ayarmodul::SettingsPathIn(dir));
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.close();
    for (const QString& path : {dir, exe, settings.fileName()})
        if (!session.give(path))
            return {};
    return exe;
}

// "1920x1080+1920+0" for people, as the monitor test writes bounds.
QString bounds(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

// The session of the row's compositor, started at its first use and kept for the others; a
// compositor that is not installed skips the row and says why.
#define SESSION(s)                                                                                           \
    WaylandSession* s = sessionOfRow();                                                                      \
    if (s->missing())                                                                                        \
        QSKIP(qPrintable(s->error()));                                                                       \
    QVERIFY2(s->running(), qPrintable(s->error()))

class tst_wayland : public QObject
{
    Q_OBJECT
    std::map<WaylandSession::Compositor, std::unique_ptr<WaylandSession>> m_sessions;

    WaylandSession* sessionOfRow()
    {
        QFETCH_GLOBAL(WaylandSession::Compositor, compositor);
        QFETCH_GLOBAL(QList<QSize>, outputs);
        std::unique_ptr<WaylandSession>& s = m_sessions[compositor];
        if (!s)
            s = std::make_unique<WaylandSession>(compositor, outputs);
        return s.get();
    }

private slots:
    // Sway's outputs are placed as configured; mutter's virtual monitors are laid out left to
    // right; kwin makes its virtual outputs all of one size.
    void initTestCase_data()
    {
        QTest::addColumn<WaylandSession::Compositor>("compositor");
        QTest::addColumn<QList<QSize>>("outputs");
        QTest::newRow("sway") << WaylandSession::Compositor::Sway << QList<QSize>{{1920, 1080}, {1280, 1024}};
        QTest::newRow("mutter") << WaylandSession::Compositor::Mutter
                                << QList<QSize>{{1024, 768}, {800, 600}};
        QTest::newRow("kwin") << WaylandSession::Compositor::Kwin << QList<QSize>{{1024, 768}, {1024, 768}};
    }
    void cleanupTestCase() { m_sessions.clear(); }

    // The marker goes full screen on the second output, which the compositor alone can place
    // it on; clicking again places the same window there again.
    void markerLandsOnTheSecondOutput()
    {
        SESSION(session);
        const QList<QRect> outputs = session->outputs();
        QProcess driver;
        QProcessEnvironment env = session->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        session->start(driver, QStringLiteral(MONITORS_DRIVER), {}, env);
        QVERIFY(driver.waitForStarted(10000));
        QByteArray log;
        const auto windows = [&] {
            log += driver.readAllStandardError();
            return WaylandWindows(log);
        };
        const auto send = [&driver](const QByteArray& command) {
            driver.write(command + '\n');
            while (!driver.canReadLine())
                if (!driver.waitForReadyRead(30000))
                    return QJsonObject{{"error", "no answer to " + QString::fromUtf8(command)}};
            return QJsonDocument::fromJson(driver.readLine()).object();
        };
        // Where the compositor put the marker: the outputs its surface is on, and the size it
        // gave it (a full-screen window gets its output's).
        const auto marker = [&] {
            QStringList found;
            for (const WaylandWindow& w : windows())
                if (w.title == QLatin1String("monitorarka")) {
                    QStringList on;
                    for (const QRect& r : w.outputs)
                        on << bounds(r);
                    found << QStringLiteral("on %1, %2x%3")
                                 .arg(on.join(QLatin1Char(' ')))
                                 .arg(w.configured.width())
                                 .arg(w.configured.height());
                }
            return found.join(QStringLiteral("; "));
        };
        const QRect second = outputs.value(1);

        for (int click = 1; click <= 2; ++click) {
            const QJsonObject s = send("click");
            QCOMPARE(s["messages"].toArray(),
                     QJsonArray{"TOPLAM 2 ADET EKRAN BULUNDU. 2. EKRANA GÖRÜNTÜ GÖNDERİLDİ"});
            const QJsonObject left = s["Monitors"][0].toObject(), right = s["Monitors"][1].toObject();
            // Wayland names no primary output.
            QCOMPARE(left["IsPrimary"].toInt(), 0);
            QCOMPARE(right["IsPrimary"].toInt(), 0);
            QCOMPARE(right["LeftPixels"].toInt(), second.x());
            QCOMPARE(right["SizePixels"].toString(),
                     QStringLiteral("%1 x %2").arg(second.width()).arg(second.height()));
            QCOMPARE(s["markers"].toInt(), 1);
            QVERIFY(s["marker"][u"visible"].toBool());

            // The compositor takes its time over a full-screen request.
            QTRY_COMPARE_WITH_TIMEOUT(
                marker(),
                QStringLiteral("on %1, %2x%3").arg(bounds(second)).arg(second.width()).arg(second.height()),
                10000);
            // The main window stays where the compositor put it, on the focused first output.
            const QList<WaylandWindow> all = windows();
            QCOMPARE(all.size(), 2);
            for (const WaylandWindow& w : all)
                if (w.title != QLatin1String("monitorarka"))
                    QCOMPARE(w.outputs, QList<QRect>{outputs.value(0)});
            // Sway's own tree says the same, full screen.
            if (!session->tree().isEmpty())
                QCOMPARE(markerPlacement(session->tree()),
                         QStringLiteral("HEADLESS-2 %1,%2 %3x%4 full screen")
                             .arg(second.x())
                             .arg(second.y())
                             .arg(second.width())
                             .arg(second.height()));
        }
        driver.closeWriteChannel();
        QVERIFY(driver.waitForFinished(10000));
        log += driver.readAllStandardError();
        const QString said = QString::fromLocal8Bit(WithoutWaylandDebug(log));
        QVERIFY2(driver.exitCode() == 0, qPrintable(said));
        // Nothing was tried that only X11 has, nor warned about.
        QCOMPARE(said, QString());
    }

    // Without an X server the check asks the Wayland session, with the same bounds as on X, and
    // names no output primary.
    void checkCountsTheOutputs()
    {
        SESSION(session);
        const QString exe = makeTill(*session);
        QVERIFY(!exe.isEmpty());
        const Outcome o =
            run(*session, {exe, "--check", "--only", "monitors", "--json"}, session->environment());
        QVERIFY2(o.exit == 0, o.err.constData());
        const QJsonArray devices = QJsonDocument::fromJson(o.out)["devices"].toArray();
        QCOMPARE(devices.size(), 1);
        const QJsonObject d = devices[0].toObject();
        QCOMPARE(d["kind"].toString(), QStringLiteral("monitors"));
        QCOMPARE(d["target"].toString(), QStringLiteral("2"));
        QVERIFY(d["ok"].toBool());
        QCOMPARE(d["detail"].toString(), bounds(session->outputs().value(0)) + QStringLiteral(", ") +
                                             bounds(session->outputs().value(1)));
    }

    // The program itself, in its window mode, opens its window on the session: the compositor
    // puts it on an output.
    void windowOpensOnTheSession()
    {
        SESSION(session);
        const QString exe = makeTill(*session);
        QVERIFY(!exe.isEmpty());
        QProcess console;
        QProcessEnvironment env = session->environment();
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        session->start(console, exe, {}, env);
        QVERIFY(console.waitForStarted(10000));
        QByteArray log;
        const auto shown = [&] {
            log += console.readAllStandardError();
            const QList<WaylandWindow> windows = WaylandWindows(log);
            return std::count_if(windows.begin(), windows.end(),
                                 [](const WaylandWindow& w) { return !w.outputs.isEmpty(); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), qsizetype(1), 20000);
        QCOMPARE(console.state(), QProcess::Running);
        console.terminate();
        QVERIFY(console.waitForFinished(10000));
    }

    // Where Qt cannot start, the program says why in one line instead of ending by an abort:
    // without Qt's Wayland plugin (hidden in a mount namespace of its own) and with no
    // compositor behind WAYLAND_DISPLAY.
    void noWaylandForQt_data()
    {
        QTest::addColumn<bool>("hidePlugin");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said");
        const QString noPlugin = QStringLiteral("qt6-wayland kurulu değil");
        const QString noCompositor =
            QStringLiteral("Wayland sunucusuna bağlanılamadı (WAYLAND_DISPLAY=wayland-gone)");
        const QStringList check{"--check", "--only", "monitors", "--json"};
        QTest::newRow("window, no plugin") << true << QString() << QStringList() << 3 << noPlugin;
        QTest::newRow("check, no plugin") << true << QString() << check << 0 << noPlugin;
        QTest::newRow("window, no compositor")
            << false << "wayland-gone" << QStringList() << 3 << noCompositor;
        QTest::newRow("check, no compositor") << false << "wayland-gone" << check << 0 << noCompositor;
    }
    void noWaylandForQt()
    {
        QFETCH_GLOBAL(WaylandSession::Compositor, compositor);
        if (compositor != WaylandSession::Compositor::Sway)
            QSKIP("Qt never reaches the compositor here: the same on every one, run with sway");
        SESSION(session);
        QFETCH(bool, hidePlugin);
        QFETCH(QString, socket);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, said);
        const QString exe = makeTill(*session);
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = session->environment();
        if (!socket.isEmpty())
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        QStringList command = QStringList{exe} + args;
        QTemporaryDir plugins;
        if (hidePlugin) {
            if (::geteuid() != 0)
                QSKIP("hiding Qt's Wayland plugin takes a mount namespace, which takes root");
            // Qt's platform folder as it is without the Wayland package.
            const QString platforms =
                QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
            for (const QString& name : QDir(platforms).entryList(QDir::Files))
                if (!name.contains(QLatin1String("wayland")))
                    QVERIFY(QFile::copy(platforms + QLatin1Char('/') + name, plugins.filePath(name)));
            QVERIFY(QFile::setPermissions(plugins.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ReadOther |
                                                              QFile::ExeOther));
            command = QStringList{"unshare",
                                  "--mount",
                                  "sh",
                                  "-c",
                                  "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                                  "sh",
                                  plugins.path(),
                                  platforms} +
                      session->asUser() + command;
            // Started as root, the namespace's command drops to the session's user itself.
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(command.first(), command.mid(1));
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            checkRefusal(p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError(), exit, said);
            return;
        }
        const Outcome o = run(*session, command, env);
        checkRefusal(o.exit, o.out, o.err, exit, said);
    }

private:
    static void checkRefusal(int code, const QByteArray& out, const QByteArray& err, int exit,
                             const QString& said)
    {
        QCOMPARE(code, exit);
        if (exit == 3) {
            // The window's mode: one line, nothing else.
            QCOMPARE(err.count('\n'), 1);
            QVERIFY2(err.startsWith("vorkasta: ") && QString::fromUtf8(err).contains(said), err.constData());
            QCOMPARE(out, QByteArray());
            return;
        }
        const QJsonObject d = QJsonDocument::fromJson(out)["devices"][0].toObject();
        QCOMPARE(d["target"].toString(), QStringLiteral("test edilmedi"));
        QVERIFY(d["ok"].toBool());
        QVERIFY2(d["reason"].toString().contains(said), qPrintable(d["reason"].toString()));
    }
};

QTEST_GUILESS_MAIN(tst_wayland)
#include "tst_wayland.moc"
