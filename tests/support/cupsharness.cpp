#include "support/cupsharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Searches only the four listed folders; when the tool is in none of them the bare name is
// returned, so QProcess resolves it against PATH and a missing tool shows up as a failed start.
QString findTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    return found.isEmpty() ? name : found;
}

// True only when the file opens and every encoded byte is written; opening truncates, so a second
// write replaces the old text.
bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The environment reaches child processes, while cupsSetServer changes the libcups setting of this
// process.
void pointLibcupsAt(const QString& socket)
{
    const QByteArray s = QFile::encodeName(socket);
    qputenv("CUPS_SERVER", s);
    // A default printer chosen in the environment would hide the server's own.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    cupsSetServer(s.constData());
}

// A printer asked for its status (DLE EOT n) prints nothing: such a connection is no job.
bool statusRequestsOnly(const QByteArray& bytes)
{
    // A status request is exactly three bytes, so an empty buffer or any length not a multiple of
    // three counts as a job; e.g. 10 04 01 10 04 04 is two requests and no job, while 10 04 05 is
    // a job.
    if (bytes.isEmpty() || bytes.size() % 3 != 0)
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 3)
        if (bytes[i] != 0x10 || bytes[i + 1] != 0x04 || bytes[i + 2] < 1 || bytes[i + 2] > 4)
            return false;
    return true;
}

} // namespace

CupsServer::CupsServer() : m_dir(QDir::tempPath() + QStringLiteral("/vorkasta-cups-XXXXXX"))
{
    // On any failure m_error is set and the constructor returns without starting cupsd, so callers
    // check error() before using the server.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString root = m_dir.path();
    // cupsd runs its backends as lp, which must reach the spool below this folder.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Each folder named in cups-files.conf below is made here first; mkdir on one that exists
    // returns false, which is ignored.
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log"})
        QDir(root).mkdir(QString::fromLatin1(sub));

    // %1 becomes the temporary root in every line; ServerBin and DataDir stay on the system's
    // installed CUPS, so its backends, filters and drv files are used.
    const QString files = QStringLiteral("ServerRoot %1/conf\n"
                                         "RequestRoot %1/spool\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "TempDir %1/tmp\n"
                                         "AccessLog %1/log/access_log\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "Printcap %1/printcap\n"
                                         "ServerBin /usr/lib/cups\n"
                                         "DataDir /usr/share/cups\n"
                                         // Root starts it (as in CI); jobs still run as lp.
                                         "User lp\n"
                                         "Group lp\n"
                                         "SystemGroup root\n"
                                         "FileDevice Yes\n")
                              .arg(root);
    // No network at all: one unix socket, no browsing, nobody asked for a password.
    const QString conf = QStringLiteral("LogLevel debug\n"
                                        "Listen %1\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                        "</Policy>\n")
                             .arg(socketPath());
    // A failure of either file leaves m_error set and no process started.
    if (!writeText(root + "/conf/cups-files.conf", files) || !writeText(root + "/conf/cupsd.conf", conf)) {
        m_error = QStringLiteral("cannot write the configuration");
        return;
    }
    // start() records its own failure in m_error, so its result is not needed here.
    start();
}

bool CupsServer::start()
{
    // A running server makes this a no-op returning true; after stop() a new QProcess replaces the
    // old one and reuses the same folder, configuration and state.
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning)
        return true;
    const QString root = m_dir.path();
    m_error.clear();
    m_cupsd = std::make_unique<QProcess>();
    // Merged channels let the failure path below read cupsd's stdout and stderr together.
    m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd->setWorkingDirectory(root);
    // A test that crashes must not leave its server behind.
    m_cupsd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so the process QProcess tracks is the daemon that stop(),
    // pause() and resume() signal; -c and -s name the two files written by the constructor.
    m_cupsd->start(findTool("cupsd"),
                   {"-f", "-c", root + "/conf/cupsd.conf", "-s", root + "/conf/cups-files.conf"});
    if (!m_cupsd->waitForStarted(10000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd->errorString();
        return false;
    }
    // libcups is pointed at the socket before polling, because the probe below connects to
    // cupsServer().
    use();
    // Up to 200 tries 50 ms apart, about 10 seconds, until the socket exists and takes an HTTP
    // connection; the loop ends early once cupsd has exited.
    for (int i = 0; i < 200; ++i) {
        if (QFile::exists(socketPath())) {
            if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
                httpClose(http);
                return true;
            }
        }
        if (m_cupsd->state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    // The message joins cupsd's own output with at most the last 3000 bytes of its error log.
    QFile log(root + "/log/error_log");
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("cupsd does not answer: ") + QString::fromLocal8Bit(m_cupsd->readAll()) +
              QString::fromLocal8Bit(log.readAll().right(3000));
    return false;
}

CupsServer::~CupsServer()
{
    // Stopping in the destructor body ends cupsd before m_dir is destroyed and its folder removed.
    stop();
}

QString CupsServer::socketPath() const
{
    return m_dir.path() + QStringLiteral("/cups.sock");
}

void CupsServer::use() const
{
    pointLibcupsAt(socketPath());
}

void CupsServer::useNoServer()
{
    // The pid in the name keeps parallel test processes apart; nothing here creates this socket,
    // so connections to it fail.
    pointLibcupsAt(QDir::tempPath() +
                   QStringLiteral("/vorkasta-no-cups-%1.sock").arg(QCoreApplication::applicationPid()));
}

void CupsServer::stop()
{
    if (!m_cupsd || m_cupsd->state() == QProcess::NotRunning)
        return;
    // SIGCONT follows SIGTERM so a server frozen by pause() can act on it; after 15 s without an
    // exit it is killed and waited for another 5 s.
    const qint64 pid = m_cupsd->processId();
    ::kill(pid_t(pid), SIGTERM);
    ::kill(pid_t(pid), SIGCONT); // a paused server ends only once it runs again
    if (!m_cupsd->waitForFinished(15000)) {
        ::kill(pid_t(pid), SIGKILL);
        m_cupsd->waitForFinished(5000);
    }
}

bool CupsServer::run(const QString& tool, const QStringList& args)
{
    // Only the child's environment names this server's socket, so the tool reaches it whichever
    // server use() or useNoServer() last chose for this process.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", socketPath());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool(tool), args);
    // Fails on a 20 s timeout, a crash or a non-zero exit code, and then logs the tool's merged
    // output.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(tool), qPrintable(args.join(' ')), p.readAll().constData());
        return false;
    }
    return true;
}

bool CupsServer::addRawQueue(const QString& name, quint16 port, const QString& host)
{
    // -m raw passes job bytes to the socket device unchanged; -E enables the queue and lets it
    // accept jobs.
    return run("lpadmin",
               {"-p", name, "-v", QStringLiteral("socket://%1:%2").arg(host).arg(port), "-m", "raw", "-E"});
}

bool CupsServer::addDriverQueue(const QString& name, quint16 port)
{
    return run("lpadmin", {"-p", name, "-v", QStringLiteral("socket://127.0.0.1:%1").arg(port), "-m",
                           "drv:///sample.drv/epson9.ppd", "-E"});
}

bool CupsServer::setDefault(const QString& name)
{
    return run("lpadmin", {"-d", name});
}

bool CupsServer::reject(const QString& name)
{
    return run("cupsreject", {name});
}

bool CupsServer::disable(const QString& name, const QString& reason)
{
    // With a reason, -r sets the queue's state message; an empty reason passes the name alone.
    return run("cupsdisable", reason.isEmpty() ? QStringList{name} : QStringList{"-r", reason, name});
}

bool CupsServer::setOption(const QString& name, const QString& key, const QString& value)
{
    return run("lpadmin", {"-p", name, "-o", key + QLatin1Char('=') + value});
}

bool CupsServer::cancel(int job)
{
    return run("cancel", {QString::number(job)});
}

bool CupsServer::removeQueue(const QString& name)
{
    return run("lpadmin", {"-x", name});
}

void CupsServer::pause()
{
    // SIGSTOP cannot be caught, so the daemon freezes wherever it is; new connections still wait
    // in the kernel's listen backlog.
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning)
        ::kill(pid_t(m_cupsd->processId()), SIGSTOP);
}

void CupsServer::resume()
{
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning)
        ::kill(pid_t(m_cupsd->processId()), SIGCONT);
}

int CupsServer::jobCount(const QString& which, const QString& queue) const
{
    cups_job_t* jobs = nullptr;
    // Connects to this server's socket directly, not through use(), so it counts here whichever
    // server libcups is pointed at; -1 when no connection is made.
    http_t* http = httpConnect2(QFile::encodeName(socketPath()).constData(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return -1;
    const QByteArray name = queue.toUtf8();
    // Any which other than "all" asks for active jobs only; a myjobs of 0 lists every user's jobs.
    const int n = cupsGetJobs2(http, &jobs, queue.isEmpty() ? nullptr : name.constData(), 0,
                               which == QLatin1String("all") ? CUPS_WHICHJOBS_ALL : CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    httpClose(http);
    return n;
}

bool CupsServer::setReasons(const QString& name, const QStringList& reasons)
{
    // What no CUPS tool sets: CUPS-Add-Modify-Printer takes the reasons as they are.
    http_t* http = httpConnect2(QFile::encodeName(socketPath()).constData(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return false;
    char uri[HTTP_MAX_URI];
    // The URI's host is only text in the request; the request itself travels over the unix socket
    // opened above.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    QList<QByteArray> values;
    for (const QString& r : reasons)
        values << r.toUtf8();
    // An empty list is sent as the single keyword none, which clears the reasons.
    if (values.isEmpty())
        values << "none";
    // values stays alive until the request is built and sent, so the pointers collected in texts
    // stay valid.
    std::vector<const char*> texts;
    for (const QByteArray& v : values)
        texts.push_back(v.constData());
    ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", int(texts.size()),
                  nullptr, texts.data());
    // The response body is discarded; success is judged from cupsLastError, accepting any status
    // up to successful-ok-conflicting-attributes.
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    const bool ok = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    if (!ok)
        qWarning("setting the reasons of %s: %s", qPrintable(name), cupsLastErrorString());
    httpClose(http);
    return ok;
}

PrinterListener::PrinterListener()
{
    // Port 0 lets the system pick a free loopback port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            // Each connection has its own buffer, shared by its two handlers so it lives as long
            // as either does.
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [s, buffer] { *buffer += s->readAll(); });
            // Bytes still unread at disconnect are added before judging; a connection holding only
            // status requests is dropped, any other is appended to jobs when it closes.
            connect(s, &QTcpSocket::disconnected, this, [this, s, buffer] {
                *buffer += s->readAll();
                if (!statusRequestsOnly(*buffer))
                    jobs << *buffer;
                s->deleteLater();
            });
        }
    });
}

PausedServer::PausedServer(CupsServer& server, std::chrono::seconds wakeAfter) : m_server(server)
{
    m_server.pause();
    // The thread waits up to wakeAfter or until the destructor sets m_over, then resumes the
    // server either way, so it never stays frozen past this object.
    m_waker = std::thread([this, wakeAfter] {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, wakeAfter, [this] { return m_over; });
        m_server.resume();
    });
}

PausedServer::~PausedServer()
{
    {
        // m_over is set under the mutex so the waiter's predicate cannot miss it; the join returns
        // only after the resume signal was sent.
        std::lock_guard lock(m_mutex);
        m_over = true;
    }
    m_wake.notify_all();
    m_waker.join();
}

DeadPort::DeadPort()
{
    // Binding loopback port 0 without listen reserves a system-chosen port on which connections
    // are refused; if socket, bind or getsockname fails, m_port stays 0.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
}

DeadPort::~DeadPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

int connectUnix(const QByteArray& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path that leaves no room for sun_path's terminating zero is refused before any socket is
    // made; returns a connected descriptor or -1.
    if (size_t(path.size()) >= sizeof a.sun_path)
        return -1;
    std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The IPP operation of a request whose body starts right after an HTTP head ending at `bodyAt`
// (after the chunk-size line of a chunked body); 0 while the bytes are not all there.
int operationAt(const QByteArray& data, qsizetype bodyAt)
{
    // Example: a chunked body starting "1a3\r\n" then 01 01 00 05: hex stops at the CR, at moves
    // past CRLF, version 1.1 passes and 00 05 gives 5. Binary body bytes are not hex characters,
    // so an unchunked body skips this step.
    qsizetype at = bodyAt;
    qsizetype hex = at;
    while (hex < data.size() && std::isxdigit(static_cast<unsigned char>(data[hex])))
        ++hex;
    if (hex > at && hex + 1 < data.size() && data[hex] == '\r' && data[hex + 1] == '\n')
        at = hex + 2;
    if (at + 4 > data.size())
        return 0;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    // Only major version 1 or 2 with minor 0 or 1 counts as IPP; anything else gives 0, the same
    // as incomplete data.
    if ((byte(at) != 1 && byte(at) != 2) || byte(at + 1) > 1)
        return 0;
    return byte(at + 2) << 8 | byte(at + 3);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer a failed send instead of SIGPIPE; partial sends
        // continue until every byte is out.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

SlowCupsProxy::SlowCupsProxy(const CupsServer& server, std::chrono::milliseconds createJob,
                             std::chrono::milliseconds sendDocument, std::chrono::milliseconds cancelJob)
    : m_dir(QDir::tempPath() + QStringLiteral("/vorkasta-slowcups-XXXXXX")), m_upstream(server.socketPath()),
      m_createJob(createJob), m_sendDocument(sendDocument), m_cancelJob(cancelJob)
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Any setup failure sets m_error and returns before the acceptor thread starts; the destructor
    // closes whatever descriptors were opened.
    if (!m_dir.isValid() || size_t(path.size()) >= sizeof a.sun_path || m_listener < 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no socket for the proxy");
        return;
    }
    std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listener, 64) != 0) {
        m_error = QStringLiteral("the proxy cannot listen: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // cupsd runs its tools as lp; libcups in this process and its children connect.
    QFile::setPermissions(socketPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    // The acceptor starts last, after every member it reads has been set.
    m_acceptor = std::thread([this] { accepting(); });
}

SlowCupsProxy::~SlowCupsProxy()
{
    {
        // Setting m_stopping and shutting down every socket under the mutex ends relays blocked in
        // recv or in a hold; the pipe write then wakes the acceptor out of poll, and only after
        // all joins are descriptors closed, so no thread uses a closed one.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (int fd : m_sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    if (m_wake[1] >= 0) [[maybe_unused]]
        const ssize_t n = ::write(m_wake[1], "x", 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_threads)
        t.join();
    for (int fd : m_sockets)
        ::close(fd);
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QString SlowCupsProxy::socketPath() const
{
    return m_dir.path() + QStringLiteral("/cups.sock");
}

int SlowCupsProxy::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

int SlowCupsProxy::passedOn() const
{
    std::lock_guard lock(m_mutex);
    return m_passed;
}

bool SlowCupsProxy::drained(std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_mutex);
    // False when wait runs out with a hold still pending; held and passed each rise once per hold,
    // so equality means no relay is inside one.
    return m_changed.wait_for(lock, wait, [this] { return m_passed == m_held; });
}

void SlowCupsProxy::accepting()
{
    const QByteArray upstream = QFile::encodeName(m_upstream);
    // Each accepted client gets its own upstream connection and two relays: client to server is
    // inspected for requests to hold, server to client passes straight through.
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // EINTR just polls again; any other poll error ends accepting, and a readable wake pipe
        // means the destructor has begun.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = connectUnix(upstream);
        // The client is recorded even when refused, so the destructor closes it; a refused client
        // is only shut down and sees end of file.
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        if (server < 0 || m_stopping) {
            ::shutdown(client, SHUT_RDWR);
            if (server >= 0)
                ::close(server);
            continue;
        }
        m_sockets.push_back(server);
        m_threads.emplace_back([this, client, server] { relay(client, server, true); });
        m_threads.emplace_back([this, client, server] { relay(server, client, false); });
    }
}

void SlowCupsProxy::relay(int from, int to, bool inspect)
{
    // Data is forwarded in the chunks recv returns; when a chunk completes one or more request
    // heads, the longest of their holds delays the whole chunk, bytes around the request included.
    QByteArray seen;       // what came so far, for the requests' heads
    qsizetype scanned = 0; // heads before this offset are judged
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        std::chrono::milliseconds hold{0};
        if (inspect) {
            seen.append(buffer, n);
            // Each head end at or after scanned is judged once; e.g. a Create-Job head arriving
            // with its first 16 body bytes reads operation 5, and hold becomes m_createJob.
            for (qsizetype head = seen.indexOf("\r\n\r\n", scanned); head >= 0;
                 head = seen.indexOf("\r\n\r\n", scanned)) {
                const int operation = operationAt(seen, head + 4);
                // With the operation unreadable and under 16 body bytes after the head, judging
                // waits for the next chunk; with 16 or more the head is passed over unheld.
                if (operation == 0 && seen.size() < head + 4 + 16)
                    break; // the body's first bytes are still on their way
                scanned = head + 4;
                // These are the IPP operation ids of Create-Job, Send-Document and Cancel-Job.
                if (operation == 0x0005)
                    hold = std::max(hold, m_createJob);
                else if (operation == 0x0006)
                    hold = std::max(hold, m_sendDocument);
                else if (operation == 0x0008)
                    hold = std::max(hold, m_cancelJob);
            }
            // Only the last bytes can hold a head cut in two.
            if (scanned > 4096) {
                // Offsets restart at zero after the cut, so scanned is reset with it.
                seen.remove(0, scanned);
                scanned = 0;
            }
        }
        if (hold.count() > 0) {
            // Counters change under the mutex and drained() waiters are woken after each hold; if
            // stopping began during the hold, the chunk is not written and the relay ends.
            std::unique_lock lock(m_mutex);
            ++m_held;
            m_changed.wait_for(lock, hold, [this] { return m_stopping; });
            ++m_passed;
            m_changed.notify_all();
            if (m_stopping)
                break;
        }
        // A failed write also ends the relay; either way the far side then gets end of file in
        // this direction only.
        if (!writeAll(to, buffer, size_t(n)))
            break;
    }
    ::shutdown(to, SHUT_WR);
}
