#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Wayland desktop of its own, on one of the compositors tills run: sway (wlroots), GNOME's
// mutter or KDE's kwin, each headless with the given outputs side by side, tops aligned, in
// that order; with a session bus (mutter will not run without one) and the accessibility bus,
// as a user's session has them. Sway refuses to run as root, so when the tests run as root
// everything of the session runs as nobody, with a private runtime folder. Every process is
// stopped by its id when the object goes.
class WaylandSession
{
public:
    enum class Compositor
    {
        Sway,
        Mutter,
        Kwin,
    };
    static QString nameOf(Compositor compositor);

    // kwin makes its outputs all of one size.
    WaylandSession(Compositor compositor, const QList<QSize>& outputs);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool running() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The compositor is not installed here: nothing was tried.
    bool missing() const { return m_missing; }

    // Where the outputs are, as a Wayland client is told.
    QList<QRect> outputs() const { return m_outputs; }

    // What a program of this session sees: WAYLAND_DISPLAY, its runtime folder, the session
    // bus, and no X server.
    QProcessEnvironment environment() const;
    // Starts a program as the session's user.
    void start(QProcess& process, const QString& program, const QStringList& args,
               const QProcessEnvironment& env) const;
    // The command line that runs a program as the session's user, given before the program.
    QStringList asUser() const;
    // A folder the session's user may read and write, for programs and their files.
    QString folder() const { return m_dir.filePath(QStringLiteral("home")); }
    // Hands a file or folder made by the tests to the session's user.
    bool give(const QString& path) const;

    // Sway's window tree (swaymsg -t get_tree); empty on the other compositors.
    QJsonObject tree();

private:
    bool startCompositor(const QList<QSize>& sizes, const QProcessEnvironment& base);
    bool runAsUser(const QString& program, const QStringList& args, QByteArray* out = nullptr);
    void stop(QProcess& process);

    Compositor m_compositor;
    QTemporaryDir m_dir;
    QString m_runtime;
    QString m_socket; // WAYLAND_DISPLAY
    QString m_ipc;    // SWAYSOCK
    QString m_bus;
    QProcess m_compositorProcess;
    QProcess m_busDaemon;
    QProcess m_accessibility;
    QList<QRect> m_outputs;
    QString m_error;
    bool m_missing = false;
};

// The outputs a Wayland client is told of on that socket, in the order announced: each one's
// place in the layout (xdg-output's, else wl_output's position and current mode). Empty when
// nothing answered.
QList<QRect> WaylandOutputs(const QString& socketPath);

// What a client's WAYLAND_DEBUG log says of its top-level windows: the title each was given,
// the outputs (by position and size) its surface is on, and the size the compositor last
// configured for it.
struct WaylandWindow
{
    QString title;
    QList<QRect> outputs;
    QSize configured;
};
QList<WaylandWindow> WaylandWindows(const QByteArray& debugLog);
// The log without the protocol's own lines: what the program itself said.
QByteArray WithoutWaylandDebug(const QByteArray& stderrText);
