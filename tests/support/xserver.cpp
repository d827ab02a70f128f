#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

XServer::XServer()
{
    // The server picks a free display itself and writes its number on this pipe once it takes
    // connections: no number is claimed by guess, so two tests never share a server.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const int readEnd = fds[0], writeEnd = fds[1];
    // Only Xvfb gets the write end, not the clients started later.
    m_xvfb.setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
    m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
    m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", QString::number(writeEnd), "-screen", "0",
                                          "3840x1080x24", "-noreset", "-nolisten", "tcp"});
    ::close(writeEnd);
    const bool started = m_xvfb.waitForStarted(5000);
    QByteArray number;
    QDeadlineTimer deadline(30000);
    while (started && !number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{readEnd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[16];
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the server ended without a display
        number.append(buffer, n);
    }
    ::close(readEnd);
    bool isNumber = false;
    number.trimmed().toInt(&isNumber);
    if (!started) {
        m_error = QStringLiteral("Xvfb does not start: ") + m_xvfb.errorString();
        return;
    }
    if (isNumber) {
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (run(QStringLiteral("xrandr"), {"--output", "screen", "--primary"}))
            return;
        m_display.clear();
    }
    m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
    m_error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb.readAll());
}

XServer::~XServer()
{
    stopWindowManager();
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }
}

bool XServer::startWindowManager()
{
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_windowManager.waitForStarted(5000))
        return false;
    // It is up once it has claimed the screen's selection.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && m_windowManager.state() == QProcess::Running) {
        QByteArray owner;
        if (run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, &owner) &&
            owner.contains("window id"))
            return true;
        QThread::msleep(50);
    }
    stopWindowManager();
    return false;
}

void XServer::stopWindowManager()
{
    if (m_windowManager.state() == QProcess::NotRunning)
        return;
    m_windowManager.terminate();
    if (!m_windowManager.waitForFinished(5000)) {
        m_windowManager.kill();
        m_windowManager.waitForFinished(5000);
    }
    // It leaves its root window properties behind; the next clients must not take them for a
    // running window manager.
    run(QStringLiteral("xprop"), {"-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

bool XServer::run(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool XServer::setMonitors(const QList<Monitor>& monitors)
{
    QByteArray listed;
    if (!run(QStringLiteral("xrandr"), {"--listmonitors"}, &listed))
        return false;
    // " 0: +*screen 3840/1016x1080/286+0+0  screen": the name is the second field.
    for (const QByteArray& line : listed.split('\n').mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1) {
            QByteArray name = fields[1];
            while (name.startsWith('+') || name.startsWith('*'))
                name.remove(0, 1);
            run(QStringLiteral("xrandr"), {"--delmonitor", QString::fromUtf8(name)}); // automatic ones refuse
        }
    }
    for (const Monitor& m : monitors) {
        // Physical sizes for 96 dpi; the primary monitor takes the server's one output.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.rect.width())
                                     .arg(m.rect.width() * 254 / 960)
                                     .arg(m.rect.height())
                                     .arg(m.rect.height() * 254 / 960)
                                     .arg(m.rect.x())
                                     .arg(m.rect.y());
        if (!run(QStringLiteral("xrandr"), {"--setmonitor", m.name, geometry,
                                            m.primary ? QStringLiteral("screen") : QStringLiteral("none")}))
            return false;
    }
    // Nothing else may be left: without a monitor on the output the server adds one of its own.
    if (!run(QStringLiteral("xrandr"), {"--listmonitors"}, &listed))
        return false;
    return listed.startsWith(QStringLiteral("Monitors: %1\n").arg(monitors.size()).toUtf8());
}

bool XServer::setDpi(int dpi)
{
    if (dpi == 0)
        return run(QStringLiteral("xrdb"), {"-remove"});
    return run(QStringLiteral("xrdb"), {"-nocpp", "-merge"}, nullptr,
               QStringLiteral("Xft.dpi: %1\n").arg(dpi).toUtf8());
}

QImage XServer::screenshot()
{
    QByteArray png;
    if (!run(QStringLiteral("import"), {"-window", "root", "png:-"}, &png))
        return {};
    return QImage::fromData(png, "PNG");
}
