/*
 * Runs a throwaway Wayland desktop for the monitor tests, starting in order a session bus, one of
 * three headless compositors with its outputs side by side, and the accessibility bus, each as the
 * session's user when the tests run as root. The constructor waits until a minimal wire-protocol
 * client is told of every output at its expected place; any failed step records m_error and
 * returns at once. start() and environment() give later programs the runtime folder, socket names
 * and bus address the constructor found. WaylandWindows and WithoutWaylandDebug read a client's
 * WAYLAND_DEBUG log: the first learns which outputs each toplevel entered, the second keeps only
 * what the program itself wrote. The destructor stops the three processes and whatever they
 * started.
 */
#include "waylandsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// nobody: a user with no rights of its own, as sway will not run as root.
constexpr uid_t sessionUser = 65534;
constexpr gid_t sessionGroup = 65534;

// Calls ready every 50 ms until it returns true, and returns false once more than ms milliseconds
// have gone by. The limit is checked after each call, so a slow ready, such as a 10 s process run,
// can stretch the wait past it.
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
    // Sockets count as System entries, so without QDir::System a compositor's socket would not be
    // listed. The pattern is a wildcard: "wayland-[0-9]" matches wayland-1 but not the
    // wayland-1.lock beside it.
    const QStringList found = QDir(folder).entryList({pattern}, QDir::System | QDir::Files);
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found.first();
}

// Every process below pid, at any depth, with pid itself left out, as /proc shows them during one
// walk; a process that starts or exits meanwhile may be missed.
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        bool ok = false;
        // Only numeric names are processes; the others fail toLongLong and are skipped before any
        // stat file is opened.
        const qint64 p = QString::fromStdString(e.path().filename().string()).toLongLong(&ok);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The command name in parentheses may hold spaces or ')' itself, so the fields are taken
        // after the last ')' and its space: fields[0] is the state and fields[1] the parent's pid.
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), p);
    }
    // Depth first from pid: each child found is both kept and searched for children of its own.
    QList<qint64> found, todo{pid};
    while (!todo.isEmpty())
        for (qint64 child : children.values(todo.takeLast())) {
            found << child;
            todo << child;
        }
    return found;
}

// The socket's name for mutter and kwin, which are told it; sway picks its own.
const QString socketName = QStringLiteral("wayland-vk");

// The Wayland wire protocol, as much as it takes to ask for the outputs: requests and events are
// a header (object id; size << 16 | opcode) and 32-bit arguments, strings with their length.
class Wire
{
public:
    // Connects a stream socket to the compositor's socket path; when the connect fails m_fd is -1,
    // so open() is false.
    explicit Wire(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (m_fd < 0 || size_t(p.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Wire()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open() const { return m_fd >= 0; }

    // Four bytes in the machine's own byte order, which is the order the Wayland wire uses.
    static QByteArray uint(quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }
    // The length counts the closing NUL, and the whole is padded to a multiple of 4: "wl_output"
    // gives a 4-byte length of 10, its 9 characters and the NUL, 14 bytes padded to 16.
    static QByteArray string(const QByteArray& s)
    {
        QByteArray out = uint(quint32(s.size() + 1)) + s + '\0';
        while (out.size() % 4)
            out += '\0';
        return out;
    }
    bool send(quint32 object, quint16 opcode, const QByteArray& args)
    {
        // The upper 16 bits hold the size including the 8-byte header: get_registry on object 1
        // with one 4-byte argument is size 12, so the word is 0x000C0001. MSG_NOSIGNAL makes
        // writing to a closed compositor a failed send rather than SIGPIPE.
        const QByteArray message = uint(object) + uint(quint32(8 + args.size()) << 16 | opcode) + args;
        return ::send(m_fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size();
    }
    // The next event, or false when none came in time.
    bool next(quint32& object, quint16& opcode, QByteArray& args, int waitMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        // A complete message already in m_in is returned without waiting; only then does it poll,
        // for what remains of waitMs, so one recv bringing several events serves later calls at
        // once.
        for (;;) {
            if (m_in.size() >= 8) {
                quint32 word = 0;
                std::memcpy(&object, m_in.constData(), 4);
                std::memcpy(&word, m_in.constData() + 4, 4);
                const quint32 size = word >> 16;
                // A size below the header's own 8 bytes cannot be a message, and the stream cannot
                // be resynchronised after it.
                if (size < 8)
                    return false;
                if (quint32(m_in.size()) >= size) {
                    opcode = quint16(word & 0xffff);
                    args = m_in.mid(8, size - 8);
                    m_in.remove(0, size);
                    return true;
                }
            }
            const int left = waitMs - int(t.elapsed());
            pollfd p{m_fd, POLLIN, 0};
            // Timeout, poll error, end of stream and recv error all give false; the bytes of a
            // partial message stay in m_in.
            if (left <= 0 || ::poll(&p, 1, left) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            m_in.append(buffer, n);
        }
    }

private:
    int m_fd = -1;
    QByteArray m_in;
};

// Arguments of an event, read in order.
struct Args
{
    // Held by reference: the QByteArray must outlive the Args reading it.
    const QByteArray& bytes;
    qsizetype at = 0;
    // Past the end it yields 0 but still advances, so later reads also give 0 or empty rather than
    // reading out of bounds.
    qint32 integer()
    {
        qint32 v = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&v, bytes.constData() + at, 4);
        at += 4;
        return v;
    }
    // The length counts the NUL, which is dropped, and the read skips the padding: length 10 takes
    // 9 bytes and moves 12. A null string, length 0, is empty and moves nothing.
    QByteArray string()
    {
        const qint32 length = integer();
        const QByteArray s = bytes.mid(at, std::max(0, length - 1));
        at += (length + 3) / 4 * 4;
        return s;
    }
};

} // namespace

// Asks the compositor, as a fresh client, where each wl_output is, in the order the registry
// announced them. A failed send, a timeout or wl_display.error gives an empty list, which never
// equals a non-empty expected layout.
QList<QRect> WaylandOutputs(const QString& socketPath)
{
    Wire wire(socketPath);
    if (!wire.open())
        return {};
    // wl_display.get_registry (registry 2), then wl_display.sync (callback 3): the globals come
    // before the callback's done.
    if (!wire.send(1, 1, Wire::uint(2)) || !wire.send(1, 0, Wire::uint(3)))
        return {};
    QList<QPair<quint32, quint32>> outputs; // the global's name and version
    // The xdg-output manager's global if the compositor offers one; a later announcement replaces
    // an earlier one.
    std::optional<QPair<quint32, quint32>> xdgOutputs;
    quint32 object = 0;
    quint16 opcode = 0;
    QByteArray args;
    for (;;) {
        if (!wire.next(object, opcode, args))
            return {};
        // An error event on the display ends the connection, so no further answer can come.
        if (object == 1 && opcode == 0)
            return {}; // wl_display.error
        // done on callback 3 marks the end of the globals announced before the sync.
        if (object == 3 && opcode == 0)
            break;
        // wl_registry.global carries name, interface and version; every other interface is
        // ignored.
        if (object == 2 && opcode == 0) {
            Args a{args};
            const quint32 name = quint32(a.integer());
            const QByteArray interface = a.string();
            const quint32 version = quint32(a.integer());
            if (interface == "wl_output")
                outputs << QPair<quint32, quint32>{name, version};
            else if (interface == "zxdg_output_manager_v1")
                xdgOutputs = QPair<quint32, quint32>{name, version};
        }
    }
    // wl_registry.bind of each output (ids 4 on), at most version 2; where the compositor has
    // xdg-output, its place in the layout too (wlroots sends no position in wl_output); then
    // another sync.
    const auto bind = [&wire](quint32 name, const QByteArray& interface, quint32 version, quint32 id) {
        return wire.send(2, 0,
                         Wire::uint(name) + Wire::string(interface) + Wire::uint(version) + Wire::uint(id));
    };
    // Client ids go on from 4, the first free after display 1, registry 2 and callback 3.
    const quint32 first = 4, count = quint32(outputs.size());
    for (quint32 i = 0; i < count; ++i)
        if (!bind(outputs[i].first, "wl_output", std::min(outputs[i].second, 2u), first + i))
            return {};
    // Ids follow one another: with two outputs and xdg-output the wl_outputs are 4 and 5, the
    // manager 6, the xdg outputs 7 and 8, and the final callback 9.
    const quint32 manager = first + count, firstXdg = manager + 1;
    if (xdgOutputs) {
        if (!bind(xdgOutputs->first, "zxdg_output_manager_v1", std::min(xdgOutputs->second, 2u), manager))
            return {};
        for (quint32 i = 0; i < count; ++i) // get_xdg_output(new id, wl_output)
            if (!wire.send(manager, 1, Wire::uint(firstXdg + i) + Wire::uint(first + i)))
                return {};
    }
    // The second sync's callback; the events the binds cause come before its done.
    const quint32 done = firstXdg + count;
    if (!wire.send(1, 0, Wire::uint(done)))
        return {};
    // rects from wl_output itself, logical from xdg-output, both keyed by the wl_output's id.
    QHash<quint32, QRect> rects, logical;
    for (;;) {
        if (!wire.next(object, opcode, args))
            return {};
        if (object == 1 && opcode == 0)
            return {};
        if (object == done && opcode == 0)
            break;
        Args a{args};
        if (object >= first && object < first + count) {
            if (opcode == 0) { // geometry: x, y, ...
                const int x = a.integer(), y = a.integer();
                rects[object].moveTo(x, y);
            } else if (opcode == 1) { // mode: flags, width, height, refresh
                // Only the mode flagged current sets the size; the other modes listed are skipped.
                const quint32 flags = quint32(a.integer());
                const int w = a.integer(), h = a.integer();
                if (flags & 1) // the current one
                    rects[object].setSize({w, h});
            }
        } else if (object >= firstXdg && object < done) {
            // xdg output ids run parallel to the wl_output ids, so in the two-output example xdg 8
            // belongs to output 5.
            const quint32 output = first + (object - firstXdg);
            // Position and size both carry two integers; other opcodes are read the same way and
            // then ignored.
            const int one = a.integer(), two = a.integer();
            if (opcode == 0) // logical_position
                logical[output].moveTo(one, two);
            else if (opcode == 1) // logical_size
                logical[output].setSize({one, two});
        }
    }
    // Each output in registry order: its xdg-output rectangle where one arrived, else its
    // wl_output position and current mode, or an empty QRect if it sent neither.
    QList<QRect> found;
    for (quint32 o = first; o < first + count; ++o)
        found << (logical.contains(o) ? logical.value(o) : rects.value(o));
    return found;
}

// Replays a WAYLAND_DEBUG=client log line by line, following ids as the client used them, and
// returns one entry per toplevel in the order made, with its last title, the outputs its surface
// is on at the end, and the last non-empty configured size.
QList<WaylandWindow> WaylandWindows(const QByteArray& debugLog)
{
    // libwayland logs bind's new id as [unknown], the interface being given at run time; each bind
    // starts that id over with an empty rectangle.
    static const QRegularExpression bind(
        QStringLiteral(R"re(-> wl_registry@\d+\.bind\(\d+, "wl_output", \d+, new id \[unknown\]@(\d+)\))re"));
    // Event patterns begin with ^\S+ and a space, then the interface: with "x " put before each
    // line an event reads "x wl_output@…", while a request reads "x -> …" and never matches them.
    static const QRegularExpression geometry(
        QStringLiteral(R"(^\S+ wl_output@(\d+)\.geometry\((-?\d+), (-?\d+),)"));
    static const QRegularExpression mode(
        QStringLiteral(R"(^\S+ wl_output@(\d+)\.mode\((\d+), (\d+), (\d+),)"));
    static const QRegularExpression getXdgOutput(QStringLiteral(
        R"(-> zxdg_output_manager_v1@\d+\.get_xdg_output\(new id zxdg_output_v1@(\d+), wl_output@(\d+)\))"));
    static const QRegularExpression logicalPosition(
        QStringLiteral(R"(^\S+ zxdg_output_v1@(\d+)\.logical_position\((-?\d+), (-?\d+)\))"));
    static const QRegularExpression logicalSize(
        QStringLiteral(R"(^\S+ zxdg_output_v1@(\d+)\.logical_size\((\d+), (\d+)\))"));
    static const QRegularExpression xdgSurface(QStringLiteral(
        R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))"));
    static const QRegularExpression toplevel(
        QStringLiteral(R"(-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))"));
    // Greedy up to the last quote and parenthesis on the line, so a title holding quotes or
    // parentheses is kept whole.
    static const QRegularExpression title(
        QStringLiteral(R"re(-> xdg_toplevel@(\d+)\.set_title\("(.*)"\)$)re"));
    static const QRegularExpression enter(
        QStringLiteral(R"(^\S+ wl_surface@(\d+)\.(enter|leave)\(wl_output@(\d+)\))"));
    // configure carries width, height and states; only the first two are read.
    static const QRegularExpression configure(
        QStringLiteral(R"(^\S+ xdg_toplevel@(\d+)\.configure\((\d+), (\d+),)"));

    QHash<int, QRect> outputs, logical; // wl_output's own words, and xdg-output's place in the layout
    QHash<int, int> outputOfXdg;
    // xdg_surface to its wl_surface, and xdg_toplevel to the wl_surface behind its xdg_surface.
    QHash<int, int> surfaceOfXdg, surfaceOfToplevel;
    QHash<int, QList<int>> on; // surface: the outputs it is on
    QList<int> toplevels;      // in the order made
    QHash<int, QString> titles;
    QHash<int, QSize> configured;
    // A debug line is a bracketed timestamp, then "-> " and a request, or an event alone; lines
    // without that bracket, such as the program's own messages, are skipped.
    for (QByteArray raw : debugLog.split('\n')) {
        // "[1234567.890]  -> wl_surface@3.commit()" for a request, without the arrow for an event.
        const qsizetype close = raw.indexOf(']');
        if (!raw.startsWith('[') || close < 0)
            continue;
        QByteArray rest = raw.mid(close + 1).trimmed();
        if (rest.startsWith('{') && rest.contains('}')) // a queue's name, where the library gives it
            rest = rest.mid(rest.indexOf('}') + 1).trimmed();
        const QString line = QStringLiteral("x ") + QString::fromUtf8(rest);
        QRegularExpressionMatch m;
        if ((m = bind.match(line)).hasMatch())
            outputs[m.captured(1).toInt()] = {};
        else if ((m = geometry.match(line)).hasMatch())
            outputs[m.captured(1).toInt()].moveTo(m.captured(2).toInt(), m.captured(3).toInt());
        else if ((m = mode.match(line)).hasMatch()) {
            // Bit 1 of the flags marks the current mode; other modes leave the size alone.
            if (m.captured(2).toUInt() & 1)
                outputs[m.captured(1).toInt()].setSize({m.captured(3).toInt(), m.captured(4).toInt()});
        } else if ((m = getXdgOutput.match(line)).hasMatch())
            outputOfXdg[m.captured(1).toInt()] = m.captured(2).toInt();
        else if ((m = logicalPosition.match(line)).hasMatch())
            logical[outputOfXdg.value(m.captured(1).toInt())].moveTo(m.captured(2).toInt(),
                                                                     m.captured(3).toInt());
        else if ((m = logicalSize.match(line)).hasMatch())
            logical[outputOfXdg.value(m.captured(1).toInt())].setSize(
                {m.captured(2).toInt(), m.captured(3).toInt()});
        else if ((m = xdgSurface.match(line)).hasMatch())
            surfaceOfXdg[m.captured(1).toInt()] = m.captured(2).toInt();
        else if ((m = toplevel.match(line)).hasMatch()) {
            // A toplevel id can come again after the old one is gone: it moves to the end of the
            // order and loses the old title and size, so the entry describes the newest window.
            const int t = m.captured(2).toInt();
            surfaceOfToplevel[t] = surfaceOfXdg.value(m.captured(1).toInt());
            toplevels.removeAll(t);
            toplevels << t;
            titles.remove(t);
            configured.remove(t);
        } else if ((m = title.match(line)).hasMatch())
            titles[m.captured(1).toInt()] = m.captured(2);
        else if ((m = enter.match(line)).hasMatch()) {
            // leave drops the output; enter drops it and then appends it, so each surface lists an
            // output once, the one entered most recently last.
            QList<int>& list = on[m.captured(1).toInt()];
            const int output = m.captured(3).toInt();
            list.removeAll(output);
            if (m.captured(2) == QLatin1String("enter"))
                list << output;
        } else if ((m = configure.match(line)).hasMatch()) {
            const QSize size(m.captured(2).toInt(), m.captured(3).toInt());
            // A configure with a zero side leaves the size to the client; it is skipped so the
            // compositor's last real size stays.
            if (!size.isEmpty())
                configured[m.captured(1).toInt()] = size;
        }
    }
    QList<WaylandWindow> windows;
    for (int t : toplevels) {
        WaylandWindow w;
        w.title = titles.value(t);
        for (int output : on.value(surfaceOfToplevel.value(t)))
            w.outputs << (logical.contains(output) ? logical.value(output) : outputs.value(output));
        // An empty QSize where no non-empty configure came.
        w.configured = configured.value(t);
        windows << w;
    }
    return windows;
}

// Keeps what a program wrote itself: drops empty lines and each line that starts with '[' and
// holds "] ", the shape of libwayland's debug lines. Each kept line ends in a newline, so an empty
// result means nothing else was written.
QByteArray WithoutWaylandDebug(const QByteArray& stderrText)
{
    QByteArray out;
    for (const QByteArray& line : stderrText.split('\n'))
        if (!line.isEmpty() && !(line.startsWith('[') && line.contains("] ")))
            out += line + '\n';
    return out;
}

QString WaylandSession::nameOf(Compositor compositor)
{
    switch (compositor) {
    case Compositor::Sway:
        return QStringLiteral("sway");
    case Compositor::Mutter:
        return QStringLiteral("mutter");
    case Compositor::Kwin:
        return QStringLiteral("kwin");
    }
    return {};
}

// Each step needs the one before: the folders, the session bus the compositor and Qt look up, the
// compositor, the check of its outputs, then the accessibility bus on the session bus. A failure
// records m_error and returns with the later steps undone; m_missing is set only when the
// compositor is not installed.
WaylandSession::WaylandSession(Compositor compositor, const QList<QSize>& outputs) : m_compositor(compositor)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // kwin's binary is kwin_wayland and its package kwin-wayland; for the other two, program and
    // package share one name.
    const char* program = compositor == Compositor::Sway     ? "sway"
                          : compositor == Compositor::Mutter ? "mutter"
                                                             : "kwin_wayland";
    const char* package = compositor == Compositor::Kwin ? "kwin-wayland" : program;
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        m_missing = true;
        m_error = QStringLiteral("%1 is not installed (Debian's package %2)").arg(program, package);
        return;
    }
    // The user must reach the configuration and its own folders inside.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    // The runtime folder holds the sockets; it is given to the session's user and then made 0700,
    // private to that user.
    m_runtime = m_dir.filePath(QStringLiteral("run"));
    if (!QDir().mkdir(m_runtime) || !QDir().mkdir(folder()) || !give(m_runtime) || !give(folder()) ||
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700) != 0) {
        m_error = QStringLiteral("cannot prepare the session's folders");
        return;
    }

    // Environment of the bus daemon and the compositor; the tests' programs get environment()
    // instead, which adds the sockets found later.
    QProcessEnvironment base;
    base.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    base.insert(QStringLiteral("HOME"), folder());
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    base.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

    m_busDaemon.setStandardErrorFile(QProcess::nullDevice()); // only its address is read
    // --print-address writes the address as the first line on stdout; the wait polls in 100 ms
    // steps until a whole line is there.
    start(m_busDaemon, QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"}, base);
    if (!m_busDaemon.waitForStarted(5000) ||
        !waitFor([this] { return m_busDaemon.waitForReadyRead(100) && m_busDaemon.canReadLine(); })) {
        m_error = QStringLiteral("the session bus does not start");
        return;
    }
    // Passed to the compositor here and to every later program through environment().
    m_bus = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);

    if (!startCompositor(outputs, base))
        return;

    // Ready once a client is told of every output where it belongs.
    QList<QRect> expected;
    // Outputs side by side along the top from x 0: sizes 1920x1080 and 1280x1024 expect
    // 1920x1080+0+0 and 1280x1024+1920+0.
    int x = 0;
    for (const QSize& s : outputs) {
        expected << QRect(QPoint(x, 0), s);
        x += s.width();
    }
    const QString socketPath = m_runtime + QLatin1Char('/') + m_socket;
    // Asks again every 50 ms until the layout matches or the compositor has exited, which ends the
    // wait at once rather than after 15 s.
    if (!waitFor([&] {
            m_outputs = WaylandOutputs(socketPath);
            return m_outputs == expected || m_compositorProcess.state() != QProcess::Running;
        }) ||
        m_outputs != expected) {
        QStringList seen;
        for (const QRect& r : m_outputs)
            seen << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        m_error = QStringLiteral("%1's outputs are not as configured (a client is told of %2): %3")
                      .arg(nameOf(compositor), seen.join(QStringLiteral(", ")),
                           QString::fromLocal8Bit(m_compositorProcess.readAll()));
        return;
    }

    // The accessibility bus, which Qt's bridge looks up on the session bus.
    const QString launcher = QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))
                                 ? QStringLiteral("/usr/libexec/at-spi-bus-launcher")
                                 : QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher");
    m_accessibility.setStandardOutputFile(QProcess::nullDevice());
    m_accessibility.setStandardErrorFile(QProcess::nullDevice());
    // Started with environment(), as the session's user, so it registers on the session bus the
    // tests' programs use.
    start(m_accessibility, launcher, {"--launch-immediately", "--a11y=1"}, environment());
    // Ready once the bus answers GetAddress with a unix: address; each try is a dbus-send of up to
    // 10 s.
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

// Writes what the chosen compositor needs to place its outputs side by side, starts it as the
// session's user and waits for its Wayland socket, and on sway its IPC socket too. On success
// m_socket holds only the socket's file name; on failure m_error holds the compositor's own
// output.
bool WaylandSession::startCompositor(const QList<QSize>& sizes, const QProcessEnvironment& base)
{
    QProcessEnvironment env = base;
    QString program;
    QStringList args;
    switch (m_compositor) {
    case Compositor::Sway: {
        QFile config(m_dir.filePath(QStringLiteral("sway.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the sway configuration");
            return false;
        }
        // Sway starts no Xwayland, so the session has no X server at all.
        config.write("xwayland disable\n");
        int x = 0;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            // Outputs HEADLESS-1, HEADLESS-2 and on, each placed right of the one before:
            // 1920x1080 at 0 0, then 1280x1024 at 1920 0.
            config.write(QStringLiteral("output HEADLESS-%1 pos %2 0 res %3x%4\n")
                             .arg(i + 1)
                             .arg(x)
                             .arg(sizes[i].width())
                             .arg(sizes[i].height())
                             .toUtf8());
            x += sizes[i].width();
        }
        config.close();
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        // One headless output for each configured size, matching the output lines written above.
        env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QString::number(sizes.size()));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")); // no GPU needed
        program = QStringLiteral("sway");
        args = QStringList{"-c", config.fileName()};
        break;
    }
    case Compositor::Mutter:
        // GNOME's compositor with virtual monitors, laid out left to right; it needs the
        // session bus, which it finds in its environment.
        program = QStringLiteral("mutter");
        args = QStringList{"--headless", "--wayland", "--no-x11", "--wayland-display", socketName};
        for (const QSize& s : sizes)
            args << QStringLiteral("--virtual-monitor")
                 << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        break;
    case Compositor::Kwin: {
        // kwin takes one width and height for every output, so a layout of differing sizes is
        // refused here.
        for (const QSize& s : sizes)
            if (s != sizes.value(0)) {
                m_error = QStringLiteral("kwin's virtual outputs are all of one size");
                return false;
            }
        // The installed binary carries the file capability cap_sys_resource, which a container
        // refuses to grant: a copy has none and runs.
        program = m_dir.filePath(QStringLiteral("kwin_wayland"));
        // Mode 0755 lets any user, the session's among them, read and run the copy.
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), program) ||
            ::chmod(QFile::encodeName(program).constData(), 0755) != 0) {
            m_error = QStringLiteral("cannot copy kwin_wayland");
            return false;
        }
        args = QStringList{"--virtual",
                           "--output-count",
                           QString::number(sizes.size()),
                           "--width",
                           QString::number(sizes.value(0).width()),
                           "--height",
                           QString::number(sizes.value(0).height()),
                           "--socket",
                           socketName,
                           "--no-lockscreen"};
        env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q")); // drawn without OpenGL
        break;
    }
    }
    // Merged so the error text below holds both of the compositor's streams.
    m_compositorProcess.setProcessChannelMode(QProcess::MergedChannels);
    start(m_compositorProcess, program, args, env);
    const bool up =
        m_compositorProcess.waitForStarted(5000) && waitFor([this] {
            // mutter and kwin use the name they were given; sway picks its own wayland-N and must
            // also have made its IPC socket before swaymsg can reach it.
            m_socket = m_compositor == Compositor::Sway
                           ? entryNamed(m_runtime, QStringLiteral("wayland-[0-9]"))
                           : entryNamed(m_runtime, socketName);
            if (m_compositor == Compositor::Sway)
                m_ipc = entryNamed(m_runtime, QStringLiteral("sway-ipc.*.sock"));
            // An exited compositor ends the wait at once; its state is checked again below.
            return m_compositorProcess.state() != QProcess::Running ||
                   (!m_socket.isEmpty() && (m_compositor != Compositor::Sway || !m_ipc.isEmpty()));
        });
    if (!up || m_compositorProcess.state() != QProcess::Running) {
        m_error = QStringLiteral("%1 does not start: ").arg(nameOf(m_compositor)) +
                  QString::fromLocal8Bit(m_compositorProcess.readAll());
        return false;
    }
    // WAYLAND_DISPLAY takes a name relative to XDG_RUNTIME_DIR; m_ipc stays a full path for
    // SWAYSOCK.
    m_socket = QFileInfo(m_socket).fileName();
    return true;
}

WaylandSession::~WaylandSession()
{
    // What they started (the accessibility bus and its registry, services started on demand)
    // is found while they still run, and stopped after them.
    for (QProcess* p : {&m_accessibility, &m_compositorProcess, &m_busDaemon}) {
        // Once a parent exits its children get another parent and no longer appear under it, so
        // the list must come first.
        const QList<qint64> children =
            p->state() == QProcess::Running ? descendantsOf(p->processId()) : QList<qint64>();
        stop(*p);
        for (qint64 pid : children)
            ::kill(pid_t(pid), SIGTERM);
    }
}

// An already stopped process is left alone; otherwise it is asked to end, then killed if still
// running after 5 s, with up to 5 s more to die.
void WaylandSession::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Empty unless running as root, so a non-root run starts every program as the current user; as
// root a setpriv prefix switches to the session's user and group with no supplementary groups.
QStringList WaylandSession::asUser() const
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(sessionUser),
            QStringLiteral("--regid=%1").arg(sessionGroup), QStringLiteral("--clear-groups")};
}

// As non-root nothing changes and true is returned, since every program then runs as this same
// user.
bool WaylandSession::give(const QString& path) const
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), sessionUser, sessionGroup) == 0;
}

void WaylandSession::start(QProcess& process, const QString& program, const QStringList& args,
                           const QProcessEnvironment& env) const
{
    // As root the command runs setpriv with the user, then program and args, e.g. setpriv
    // --reuid=65534 --regid=65534 --clear-groups sway -c …; otherwise program itself comes first.
    QStringList command = asUser() << program << args;
    process.setProcessEnvironment(env);
    process.start(command.takeFirst(), command);
}

// Built from nothing rather than inherited, so the tests' own display, bus or locale never reach
// the session's programs; unlike the constructor's base it carries the compositor's sockets.
QProcessEnvironment WaylandSession::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), folder());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    // Only sway's start sets m_ipc, so only sway sessions get SWAYSOCK.
    if (!m_ipc.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), m_ipc);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
    // A sanitizer build's programs keep the suite's options.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return env;
}

// Runs program as the session's user with environment(), killing it after 10 s and returning
// false. out gets stdout only, even after a failed exit; true only for a normal exit with code 0.
bool WaylandSession::runAsUser(const QString& program, const QStringList& args, QByteArray* out)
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

// Sway's window tree as swaymsg prints it; an empty object for the other compositors or when
// swaymsg fails, which the tests take as no tree to check.
QJsonObject WaylandSession::tree()
{
    if (m_compositor != Compositor::Sway)
        return {};
    QByteArray out;
    if (!runAsUser(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}, &out))
        return {};
    // Output that is not a JSON object also yields an empty object.
    return QJsonDocument::fromJson(out).object();
}
