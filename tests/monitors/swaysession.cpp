/*
 * Brings up a throwaway Wayland session for tests. The constructor makes a temporary folder tree
 * and writes a sway configuration from the requested outputs. It then starts a session bus, sway
 * on its headless backend and the accessibility bus launcher, each only after the one before it
 * answers. Any failing step stores a message in m_error and returns, so running() is true only
 * when every step passed. Every child is launched through start(), and environment() hands later
 * programs the addresses found during startup.
 */
#include "swaysession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nobody: a user with no rights of its own, as sway will not run as root.
constexpr uid_t sessionUser = 65534;
constexpr gid_t sessionGroup = 65534;

// Polls ready every 50 ms until it returns true or more than ms milliseconds have passed. A
// condition already true returns at once, and the time spent inside ready itself counts toward the
// limit.
bool waitFor(const std::function<bool()>& ready, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The first entry of the folder whose name matches, once it is there.
QString entryNamed(const QString& folder, const QString& pattern)
{
    // QDir::System is included so that sockets, which are not regular files, are listed; with
    // several matches the first in QDir's order is taken.
    const QStringList found = QDir(folder).entryList({pattern}, QDir::System | QDir::Files);
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found.first();
}

// Builds a parent-to-children map from every numeric /proc entry, then walks it as a stack from
// pid. The result holds every descendant but not pid itself; a process that exits before its stat
// file opens is skipped.
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        bool ok = false;
        // Names such as self fail toLongLong, so ok is false and the entry is skipped below.
        const qint64 p = QString::fromStdString(e.path().filename().string()).toLongLong(&ok);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The command name in parentheses may itself hold spaces or parentheses, so splitting
        // starts two characters after the last ')'. For "123 (a b) S 1 ...", fields start at "S"
        // and fields[1] is the parent pid 1.
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), p);
    }
    QList<qint64> found, todo{pid};
    while (!todo.isEmpty())
        for (qint64 child : children.values(todo.takeLast())) {
            found << child;
            todo << child;
        }
    return found;
}

} // namespace

SwaySession::SwaySession(const QList<Output>& outputs)
{
    // QTemporaryDir could not make its folder; nothing else is set up and running() stays false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The user must reach the configuration and its own folders inside.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    // The run folder becomes XDG_RUNTIME_DIR, owned by the session user with owner-only access;
    // folder() becomes HOME. The conditions short-circuit, so the first failure stops the rest.
    m_runtime = m_dir.filePath(QStringLiteral("run"));
    if (!QDir().mkdir(m_runtime) || !QDir().mkdir(folder()) || !give(m_runtime) || !give(folder()) ||
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700) != 0) {
        m_error = QStringLiteral("cannot prepare the session's folders");
        return;
    }
    QFile config(m_dir.filePath(QStringLiteral("sway.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the sway configuration");
        return;
    }
    // Each output line places and sizes an output by name: an output named HEADLESS-2 with
    // QRect(1920, 0, 1280, 1024) gives "output HEADLESS-2 pos 1920 0 res 1280x1024".
    config.write("xwayland disable\n");
    for (const Output& o : outputs)
        config.write(QStringLiteral("output %1 pos %2 %3 res %4x%5\n")
                         .arg(o.name)
                         .arg(o.rect.x())
                         .arg(o.rect.y())
                         .arg(o.rect.width())
                         .arg(o.rect.height())
                         .toUtf8());
    // Closing flushes the file before sway is started and reads it.
    config.close();

    // The environment holds only the variables inserted here, so the children inherit nothing else
    // from the test's environment.
    QProcessEnvironment base;
    base.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    base.insert(QStringLiteral("HOME"), folder());
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    base.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

    m_busDaemon.setStandardErrorFile(QProcess::nullDevice()); // only its address is read
    // --print-address writes the bus address as one line on stdout; --nofork keeps the daemon as
    // the QProcess child, so stop() ends the daemon itself.
    start(m_busDaemon, QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"}, base);
    if (!m_busDaemon.waitForStarted(5000) ||
        !waitFor([this] { return m_busDaemon.waitForReadyRead(100) && m_busDaemon.canReadLine(); })) {
        m_error = QStringLiteral("the session bus does not start");
        return;
    }
    m_bus = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);

    QProcessEnvironment sway = base;
    sway.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    // The headless backend creates as many outputs as were requested, and the configuration lines
    // then place them by name.
    sway.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(outputs.size()));
    sway.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    sway.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")); // no GPU needed
    // Merged channels let the error messages below carry sway's own log.
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    start(m_sway, QStringLiteral("sway"), {"-c", config.fileName()}, sway);
    const bool up =
        m_sway.waitForStarted(5000) && waitFor([this] {
            // Only a single-digit name such as wayland-1 matches. The loop also ends as soon as
            // sway exits, which the check below turns into an error carrying its output.
            m_socket = entryNamed(m_runtime, QStringLiteral("wayland-[0-9]"));
            m_ipc = entryNamed(m_runtime, QStringLiteral("sway-ipc.*.sock"));
            return m_sway.state() != QProcess::Running || (!m_socket.isEmpty() && !m_ipc.isEmpty());
        });
    if (!up || m_sway.state() != QProcess::Running) {
        m_error = QStringLiteral("sway does not start: ") + QString::fromLocal8Bit(m_sway.readAll());
        return;
    }
    // Only the file name is kept, since WAYLAND_DISPLAY is looked up inside XDG_RUNTIME_DIR; m_ipc
    // keeps its full path for SWAYSOCK.
    m_socket = QFileInfo(m_socket).fileName();

    // Ready once every output has its place.
    const bool placed = waitFor([&] {
        QByteArray out;
        if (!runAsUser(QStringLiteral("swaymsg"), {"-r", "-t", "get_outputs"}, &out))
            return false;
        const QJsonArray got = QJsonDocument::fromJson(out).array();
        int matching = 0;
        for (const QJsonValue& o : got)
            for (const Output& want : outputs) {
                const QJsonObject r = o[u"rect"].toObject();
                if (o[u"name"].toString() == want.name &&
                    QRect(r[u"x"].toInt(), r[u"y"].toInt(), r[u"width"].toInt(), r[u"height"].toInt()) ==
                        want.rect)
                    ++matching;
            }
        return matching == outputs.size() && got.size() == outputs.size();
    });
    if (!placed) {
        m_error = QStringLiteral("sway's outputs are not as configured: ") +
                  QString::fromLocal8Bit(m_sway.readAll());
        return;
    }

    // The accessibility bus, which Qt's bridge looks up on the session bus.
    const QString launcher = QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))
                                 ? QStringLiteral("/usr/libexec/at-spi-bus-launcher")
                                 : QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher");
    m_accessibility.setStandardOutputFile(QProcess::nullDevice());
    m_accessibility.setStandardErrorFile(QProcess::nullDevice());
    // environment() now carries the Wayland socket, the IPC socket and the bus address found
    // above.
    start(m_accessibility, launcher, {"--launch-immediately", "--a11y=1"}, environment());
    // Ready once the launcher answers GetAddress on the session bus with a unix: address.
    const bool accessible = m_accessibility.waitForStarted(5000) && waitFor([this] {
                                QByteArray reply;
                                return runAsUser(QStringLiteral("dbus-send"),
                                                 {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                                 &reply) &&
                                       reply.contains("unix:");
                            });
    if (!accessible) {
        m_error = QStringLiteral("the accessibility bus does not start");
        return;
    }
}

// Processes are stopped in the order accessibility, sway, bus daemon. Children are listed before
// stop() because once a parent ends, its children are reparented and no longer found under its
// pid.
SwaySession::~SwaySession()
{
    // What they started (the accessibility bus and its registry, services started on demand)
    // is found while they still run, and stopped after them.
    for (QProcess* p : {&m_accessibility, &m_sway, &m_busDaemon}) {
        const QList<qint64> children =
            p->state() == QProcess::Running ? descendantsOf(p->processId()) : QList<qint64>();
        stop(*p);
        for (qint64 pid : children)
            ::kill(pid_t(pid), SIGTERM);
    }
}

// terminate() sends SIGTERM; after 5 s without an exit, kill() sends SIGKILL and waits up to 5 s
// more.
void SwaySession::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Empty when not root, so start() runs the program directly. As root, setpriv sets the real and
// effective uid and gid to 65534 and drops the supplementary groups.
QStringList SwaySession::asUser() const
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(sessionUser),
            QStringLiteral("--regid=%1").arg(sessionGroup), QStringLiteral("--clear-groups")};
}

// When not root this reports success without changing anything, because the session then runs as
// the current user, who already owns the tests' files.
bool SwaySession::give(const QString& path) const
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), sessionUser, sessionGroup) == 0;
}

void SwaySession::start(QProcess& process, const QString& program, const QStringList& args,
                        const QProcessEnvironment& env) const
{
    // The program and its arguments follow the asUser() prefix; takeFirst then picks setpriv or
    // the program itself as the executable.
    QStringList command = asUser() << program << args;
    process.setProcessEnvironment(env);
    process.start(command.takeFirst(), command);
}

// Rebuilt from the members on each call, so a call before the constructor has found the sockets
// and bus gives empty values for them.
QProcessEnvironment SwaySession::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), folder());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.insert(QStringLiteral("SWAYSOCK"), m_ipc);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
    // A sanitizer build's programs keep the suite's options.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return env;
}

// Waits up to 10 s; on timeout the child is killed and false is returned with out untouched.
// Stdout is copied even on a nonzero exit, and stderr is dropped. Success needs a normal exit with
// code 0.
bool SwaySession::runAsUser(const QString& program, const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    start(p, program, args, environment());
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An empty object stands both for a failed swaymsg and for output that does not parse as a JSON
// object.
QJsonObject SwaySession::tree()
{
    QByteArray out;
    if (!runAsUser(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}, &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}
