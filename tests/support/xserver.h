#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// A private X server (Xvfb, 3840 x 1080) on a display it picks itself, with RandR monitors set
// by xrandr. Stopped by its process id when the object goes.
class XServer
{
public:
    struct Monitor
    {
        QString name;
        QRect rect;
        bool primary = false;
    };

    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    QString error() const { return m_error; }

    // Replaces every monitor by these, which the server then reports in this order.
    bool setMonitors(const QList<Monitor>& monitors);
    // The Xft.dpi resource that Qt takes as the logical dpi; 0 removes it.
    bool setDpi(int dpi);
    // What the user sees: the root window with everything on it.
    QImage screenshot();
    // A window manager (openbox) on this server, for what only a window manager decides, such
    // as which window may come in front of which; stopped by its process id.
    bool startWindowManager();
    void stopWindowManager();
    // Runs an X client against this server; its standard output in *out.
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             const QByteArray& input = {});

    QProcessEnvironment environment() const;

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};
