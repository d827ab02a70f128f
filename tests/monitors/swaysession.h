#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Wayland desktop of its own: sway on its headless backend with the given outputs, a session
// bus and the accessibility bus, as a user's session has them. Sway refuses to run as root, so
// when the tests run as root everything of the session runs as nobody, with a private runtime
// folder. Every process is stopped by its id when the object goes.
class SwaySession
{
public:
    struct Output
    {
        QString name; // HEADLESS-1, HEADLESS-2, ... in the order sway makes them
        QRect rect;
    };

    explicit SwaySession(const QList<Output>& outputs);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool running() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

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

    // The compositor's window tree (swaymsg -t get_tree).
    QJsonObject tree();

private:
    bool runAsUser(const QString& program, const QStringList& args, QByteArray* out = nullptr);
    void stop(QProcess& process);

    QTemporaryDir m_dir;
    QString m_runtime;
    QString m_socket; // WAYLAND_DISPLAY
    QString m_ipc;    // SWAYSOCK
    QString m_bus;
    QProcess m_sway;
    QProcess m_busDaemon;
    QProcess m_accessibility;
    QString m_error;
};
