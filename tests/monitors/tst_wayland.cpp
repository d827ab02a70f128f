// The monitors on a Wayland desktop, as a user of one runs the console: sway with two outputs
// of different sizes side by side, no X server. The compositor's own window tree tells where
// each window went.
#include "settings/ayarmodul.h"
#include "swaysession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

struct Outcome
{
    int exit = -1;
    QByteArray out, err;
};

// A program of the session run to its end.
Outcome run(SwaySession& session, const QStringList& command, const QProcessEnvironment& env)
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
QString makeTill(const SwaySession& session)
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

} // namespace

class tst_wayland : public QObject
{
    Q_OBJECT
    std::unique_ptr<SwaySession> m_session;

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<SwaySession>(QList<SwaySession::Output>{
            {"HEADLESS-1", {0, 0, 1920, 1080}}, {"HEADLESS-2", {1920, 0, 1280, 1024}}});
        QVERIFY2(m_session->running(), qPrintable(m_session->error()));
    }
    void cleanupTestCase() { m_session.reset(); }

    // The marker goes full screen on the second output, which the compositor alone can place
    // it on; clicking again places the same window there again.
    void markerLandsOnTheSecondOutput()
    {
        QProcess driver;
        QProcessEnvironment env = m_session->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_session->start(driver, QStringLiteral(MONITORS_DRIVER), {}, env);
        QVERIFY(driver.waitForStarted(10000));
        const auto send = [&driver](const QByteArray& command) {
            driver.write(command + '\n');
            while (!driver.canReadLine())
                if (!driver.waitForReadyRead(30000))
                    return QJsonObject{{"error", "no answer to " + QString::fromUtf8(command)}};
            return QJsonDocument::fromJson(driver.readLine()).object();
        };

        for (int click = 1; click <= 2; ++click) {
            const QJsonObject s = send("click");
            QCOMPARE(s["messages"].toArray(),
                     QJsonArray{"TOPLAM 2 ADET EKRAN BULUNDU. 2. EKRANA GÖRÜNTÜ GÖNDERİLDİ"});
            const QJsonObject left = s["Monitors"][0].toObject(), right = s["Monitors"][1].toObject();
            QCOMPARE(left["IsPrimary"].toInt(), -1);
            QCOMPARE(right["IsPrimary"].toInt(), 0);
            QCOMPARE(right["LeftPixels"].toInt(), 1920);
            QCOMPARE(right["SizePixels"].toString(), QStringLiteral("1280 x 1024"));
            QCOMPARE(s["markers"].toInt(), 1);
            QVERIFY(s["marker"][u"visible"].toBool());

            // The compositor takes its time over a full-screen request.
            QTRY_COMPARE_WITH_TIMEOUT(markerPlacement(m_session->tree()),
                                      QStringLiteral("HEADLESS-2 1920,0 1280x1024 full screen"), 10000);
            // The main window stays where the compositor put it, on the focused first output.
            QList<QPair<QString, QJsonObject>> all;
            windowsOf(m_session->tree(), {}, &all);
            QCOMPARE(all.size(), 2);
            for (const auto& w : all)
                if (w.second[u"name"].toString() != QLatin1String("monitorarka"))
                    QCOMPARE(w.first, QStringLiteral("HEADLESS-1"));
        }
        driver.closeWriteChannel();
        QVERIFY(driver.waitForFinished(10000));
        const QString said = QString::fromLocal8Bit(driver.readAllStandardError());
        QVERIFY2(driver.exitCode() == 0, qPrintable(said));
        // Nothing was tried that only X11 has, nor warned about.
        QCOMPARE(said, QString());
    }

    // Without an X server the check asks the Wayland session, with the same bounds as on X.
    void checkCountsTheOutputs()
    {
        const QString exe = makeTill(*m_session);
        QVERIFY(!exe.isEmpty());
        const Outcome o =
            run(*m_session, {exe, "--check", "--only", "monitors", "--json"}, m_session->environment());
        QVERIFY2(o.exit == 0, o.err.constData());
        const QJsonArray devices = QJsonDocument::fromJson(o.out)["devices"].toArray();
        QCOMPARE(devices.size(), 1);
        const QJsonObject d = devices[0].toObject();
        QCOMPARE(d["kind"].toString(), QStringLiteral("monitors"));
        QCOMPARE(d["target"].toString(), QStringLiteral("2"));
        QVERIFY(d["ok"].toBool());
        QCOMPARE(d["detail"].toString(), QStringLiteral("1920x1080+0+0 (birincil), 1280x1024+1920+0"));
    }

    // The program itself, in its window mode, opens its window on the session.
    void windowOpensOnTheSession()
    {
        const QString exe = makeTill(*m_session);
        QVERIFY(!exe.isEmpty());
        QProcess console;
        m_session->start(console, exe, {}, m_session->environment());
        QVERIFY(console.waitForStarted(10000));
        const auto windowsOfConsole = [&] {
            QList<QPair<QString, QJsonObject>> all;
            windowsOf(m_session->tree(), {}, &all);
            return std::count_if(all.begin(), all.end(), [&](const auto& w) {
                return w.second[u"pid"].toInteger() == console.processId();
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(windowsOfConsole(), qsizetype(1), 20000);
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
        QFETCH(bool, hidePlugin);
        QFETCH(QString, socket);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, said);
        const QString exe = makeTill(*m_session);
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = m_session->environment();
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
                      m_session->asUser() + command;
            // Started as root, the namespace's command drops to the session's user itself.
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(command.first(), command.mid(1));
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            checkRefusal(p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError(), exit, said);
            return;
        }
        const Outcome o = run(*m_session, command, env);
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
        QCOMPARE(d["target"].toString(), QStringLiteral("denetlenmedi"));
        QVERIFY(d["ok"].toBool());
        QVERIFY2(d["reason"].toString().contains(said), qPrintable(d["reason"].toString()));
    }
};

QTEST_GUILESS_MAIN(tst_wayland)
#include "tst_wayland.moc"
