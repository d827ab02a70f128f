#include "devices/printerask.h"

#include "devices/words.h"
#include "platform/serialport.h"
#include "platform/usbprinters.h"

#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimerEvent>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devices {

QString OwnWord::identity() const
{
    QString who = QStringList{make, model}.join(QLatin1Char(' ')).trimmed();
    if (!serial.isEmpty())
        who += (who.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("seri no ") + serial;
    return who;
}

namespace {

QByteArray request(int n)
{
    const char bytes[] = {0x10, 0x04, char(n)};
    return QByteArray(bytes, 3);
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

QString silence()
{
    return QStringLiteral("Yazıcı yanıt vermedi.");
}

QString gone()
{
    return QStringLiteral("Yazıcının bağlantısı kesildi.");
}

OwnWord notAnswered(OwnWord::Outcome outcome, const QString& why)
{
    OwnWord w;
    w.outcome = outcome;
    w.why = why;
    return w;
}

// The four requests one at a time, each answer before the next request: printers answer them
// in order, and some drop a burst. `send` and `receive` say false, with the reason, when the link
// failed; `receive` appends what came within its wait, nothing being no failure.
struct Exchanged
{
    QByteArray bytes;
    QString failure; // the link failed
};
Exchanged askDleEot(const std::function<bool(const QByteArray&, QString&)>& send,
                    const std::function<bool(QByteArray&, int, QString&)>& receive,
                    const QDeadlineTimer& deadline)
{
    Exchanged e;
    for (int n = 1; n <= 4; ++n) {
        if (!send(request(n), e.failure))
            return e;
        while (e.bytes.size() < n) {
            if (deadline.hasExpired())
                return e;
            if (!receive(e.bytes, remainingMs(deadline), e.failure))
                return e;
        }
    }
    return e;
}

OwnWord fromExchange(const Exchanged& e)
{
    if (!e.failure.isEmpty())
        return notAnswered(OwnWord::Outcome::NoAnswer, e.failure);
    OwnWord w;
    w.status = DecodeStatus(e.bytes);
    if (w.status.answered)
        w.outcome = OwnWord::Outcome::Answered;
    else
        w = notAnswered(OwnWord::Outcome::NoAnswer, e.bytes.isEmpty() ? silence() : w.status.unknownWhy);
    return w;
}

QString systemWords(int error)
{
    return QStringLiteral("Sistemin iletisi: \"%1\".").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString socketWords(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("Yazıcı bu portta bağlantı kabul etmiyor.");
    case EPIPE:
    case ECONNRESET:
        return QStringLiteral("Yazıcı bağlantıyı kapattı.");
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return QStringLiteral("Ağa ulaşılamıyor.");
    case ETIMEDOUT:
        return silence();
    default:
        return systemWords(error);
    }
}

// A printer's name may give an IPv6 address it does not listen on beside its IPv4 one.
QHostAddress preferred(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return addresses.constFirst();
}

// Threads that wait on devices, kept for the next ask: the first ask of a run pays for their
// start. Never destroyed, so that the program's end waits for no printer.
QThreadPool& askers()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

} // namespace

OwnWord AskOverSerial(SerialLine& line, const PrinterLink& link, QDeadlineTimer deadline)
{
    const SerialResult opened = line.open(link.device, link.line);
    if (!opened)
        return opened.permissionDenied
                   ? notAnswered(OwnWord::Outcome::Denied, words::PermissionFix(QStringLiteral("seri porta"),
                                                                                QStringLiteral("dialout")))
                   : notAnswered(OwnWord::Outcome::NoAnswer, opened.reason);
    // An answer to someone else's request, or the printer's own chatter, is not ours.
    line.discardInput();
    const Exchanged e =
        askDleEot([&](const QByteArray& bytes,
                      QString& why) { return line.write(bytes) ? true : (why = gone(), false); },
                  [&](QByteArray& into, int waitMs, QString& why) {
                      const SerialResult r = line.read(into, waitMs);
                      if (!r)
                          why = r.reason;
                      return bool(r);
                  },
                  deadline);
    line.close();
    return fromExchange(e);
}

OwnWord AskOverUsb(UsbPrinterNodes& nodes, const PrinterLink& link, QDeadlineTimer deadline)
{
    const QList<UsbNode> all = UsbNodesUnder(nodes.sysfsRoot());
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const UsbNode& n) { return Matches(link, n.id); });
    if (found == all.end())
        return notAnswered(
            OwnWord::Outcome::NoAnswer,
            link.serial.isEmpty()
                ? QStringLiteral("Yazıcı USB'de bulunamadı.")
                : QStringLiteral("Seri numarası %1 olan yazıcı USB'de bulunamadı.").arg(link.serial));
    const UsbNode& node = *found;
    OwnWord w;
    const auto identified = [&](OwnWord word) {
        word.make = node.id.make;
        word.model = node.id.model;
        word.serial = node.id.serial;
        return word;
    };

    const int fd = nodes.open(node.node, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // The print server's USB backend takes the printer from the kernel's driver for a job:
        // the node is gone until it gives it back. The driver lets one program in at a time.
        if (error == ENOENT || error == ENODEV || error == EBUSY)
            return identified(notAnswered(OwnWord::Outcome::Busy,
                                          QStringLiteral("Yazıcıyı şu an başka bir program kullanıyor.")));
        if (error == EACCES || error == EPERM)
            return identified(
                notAnswered(OwnWord::Outcome::Denied,
                            words::PermissionFix(QStringLiteral("USB yazıcıya"), QStringLiteral("lp"))));
        return identified(notAnswered(OwnWord::Outcome::NoAnswer,
                                      QStringLiteral("%1 açılamadı. %2").arg(node.node, systemWords(error))));
    }

    bool unplugged = false;
    int port = 0;
    bool havePort = nodes.portStatus(fd, &port) == 0;
    if (!havePort && errno == ENODEV)
        unplugged = true;

    Exchanged e;
    bool talked = false;
    if (!unplugged && node.id.speaksEscPos()) {
        // Throw away what is left of an earlier answer; a printer without a back channel says
        // so here (EINVAL) and is only asked for its port status.
        bool backChannel = true;
        char stale[64];
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = nodes.read(fd, stale, sizeof stale);
            if (n > 0)
                continue;
            const int error = n < 0 ? errno : 0;
            backChannel = error != EINVAL;
            unplugged = error == ENODEV;
            break;
        }
        if (backChannel && !unplugged) {
            talked = true;
            e = askDleEot(
                [&](const QByteArray& bytes, QString& why) {
                    for (;;) {
                        if (nodes.write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size())
                            return true;
                        const int error = errno;
                        if (error != EAGAIN || deadline.hasExpired()) {
                            unplugged = error == ENODEV;
                            why = unplugged ? gone() : systemWords(error);
                            return false;
                        }
                        QThread::msleep(5); // the previous write is still on its way
                    }
                },
                [&](QByteArray& into, int waitMs, QString& why) {
                    if (nodes.waitForInput(fd, waitMs) <= 0)
                        return true;
                    char buffer[16];
                    const ssize_t n = nodes.read(fd, buffer, sizeof buffer);
                    if (n > 0) {
                        into.append(buffer, qsizetype(n));
                        return true;
                    }
                    const int error = n < 0 ? errno : 0;
                    if (error == EAGAIN || error == EINTR)
                        return true;
                    unplugged = error == ENODEV;
                    why = unplugged ? gone() : n == 0 ? silence() : systemWords(error);
                    return false;
                },
                deadline);
        }
    }
    nodes.close(fd);

    if (unplugged)
        return identified(notAnswered(OwnWord::Outcome::NoAnswer, gone()));
    if (talked)
        w = fromExchange(e);
    if (w.answered() || havePort) {
        if (!w.answered()) {
            // The port status alone: a printer that does not talk back still says this much.
            w = OwnWord{};
            w.status.answered = true;
        }
        w.outcome = OwnWord::Outcome::Answered;
        if (havePort) {
            w.status.paperEnd |= (port & usblpstatus::PaperEmpty) != 0;
            w.status.offline |= (port & usblpstatus::Selected) == 0;
            w.status.error |= (port & usblpstatus::NotError) == 0;
        }
    } else if (!talked) {
        w = notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("Yazıcı durum bildirmiyor."));
    }
    return identified(w);
}

PrinterAsk::PrinterAsk(const QueueState& queue, const PrinterLinks& links, std::chrono::milliseconds limit,
                       QObject* parent)
    : PrinterAsk(links, limit, parent)
{
    start(queue);
    m_started = true;
}

PrinterAsk::PrinterAsk(Printing& printing, const QString& queue, int job, const PrinterLinks& links,
                       std::chrono::milliseconds limit, QObject* parent)
    : PrinterAsk(links, limit, parent)
{
    m_started = true; // the server's answer comes from the event loop
    printing.askJob(queue, job, true, this, [this](const JobState& s) {
        if (!s.ok)
            finish(notAnswered(OwnWord::Outcome::NoAnswer, s.reason));
        else
            start(s.queue);
    });
}

PrinterAsk::PrinterAsk(const PrinterLinks& links, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), m_links(links), m_limit(limit), m_deadline(limit)
{
    m_timer.start(int(m_limit.count()), Qt::PreciseTimer, this);
}

void PrinterAsk::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    finish(notAnswered(OwnWord::Outcome::NoAnswer,
                       QStringLiteral("%1 ms içinde yanıt gelmedi.").arg(m_limit.count())));
}

PrinterAsk::~PrinterAsk()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PrinterAsk::start(const QueueState& queue)
{
    if (m_done)
        return;
    if (!queue.ok) {
        finish(notAnswered(OwnWord::Outcome::NoAnswer, queue.reason));
        return;
    }
    const PrinterLink link = LinkOf(queue.deviceUri);
    m_linkText = link.describe();
    if (!queue.found || link.kind == PrinterLink::Kind::Server) {
        finish({});
        return;
    }
    // IPP printer-state 4: the server is sending a job, on the one connection such printers take.
    if (queue.state == 4) {
        finish(notAnswered(OwnWord::Outcome::Busy,
                           QStringLiteral("Yazdırma sunucusu yazıcıya bir yazdırma işi gönderiyor.")));
        return;
    }
    switch (link.kind) {
    case PrinterLink::Kind::Socket:
        askOverTcp(link);
        return;
    case PrinterLink::Kind::Serial: {
        if (!m_links.serial) {
            finish(notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("Seri portlar kullanılamıyor.")));
            return;
        }
        std::shared_ptr<SerialLine> line = m_links.serial->MakeLine();
        const QDeadlineTimer deadline = workerDeadline();
        onThread([line, link, deadline]() mutable {
            const OwnWord w = AskOverSerial(*line, link, deadline);
            line.reset(); // its port object belongs to this thread
            return w;
        });
        return;
    }
    case PrinterLink::Kind::Usb: {
        if (!m_links.usb) {
            finish(notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("USB yazıcılar kullanılamıyor.")));
            return;
        }
        const std::shared_ptr<UsbPrinterNodes> nodes = m_links.usb;
        const QDeadlineTimer deadline = workerDeadline();
        onThread([nodes, link, deadline] { return AskOverUsb(*nodes, link, deadline); });
        return;
    }
    case PrinterLink::Kind::Server:
        break;
    }
}

QDeadlineTimer PrinterAsk::workerDeadline() const
{
    // A little before the limit, so that what the thread found (a USB printer's port status
    // when DLE EOT went unanswered) comes back in time.
    return QDeadlineTimer(std::max(0, remainingMs(m_deadline) - int(m_limit.count() / 5)));
}

void PrinterAsk::onThread(std::function<OwnWord()> ask)
{
    // The word comes back through a relay of this thread that lives as long as either side
    // needs it, and reaches this ask only if it is still there (looked for on this thread, where
    // it is deleted). A word after the limit is dropped.
    std::shared_ptr<QObject> relay(new QObject, [](QObject* o) { o->deleteLater(); });
    relay->moveToThread(thread());
    askers().start([relay, self = QPointer<PrinterAsk>(this), ask = std::move(ask)]() mutable {
        OwnWord word = ask();
        QMetaObject::invokeMethod(relay.get(), [self, word = std::move(word)] {
            if (self)
                self->finish(word);
        });
        relay.reset();
    });
}

void PrinterAsk::askOverTcp(const PrinterLink& link)
{
    if (const QHostAddress address(link.host); !address.isNull()) {
        connectTo(address, link.port);
        return;
    }
    QHostInfo::lookupHost(link.host, this, [this, port = link.port](const QHostInfo& info) {
        if (m_done)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            finish(notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("Adres bulunamadı.")));
        else
            connectTo(preferred(info.addresses()), port);
    });
}

// On the event loop, without a thread: the socket never blocks, and a printer nearby answers
// in a fraction of a millisecond.
void PrinterAsk::connectTo(const QHostAddress& address, quint16 port)
{
    sockaddr_storage a{};
    socklen_t size = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a6->sin6_addr, bytes.c, sizeof bytes.c);
        a6->sin6_scope_id = address.scopeId().toUInt();
        size = sizeof *a6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof *a4;
    }
    m_fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        finish(notAnswered(OwnWord::Outcome::NoAnswer, systemWords(errno)));
        return;
    }
    // The requests are tiny and each waits for the answer to the one before.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const bool connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), size) == 0;
    if (!connected && errno != EINPROGRESS) {
        finish(notAnswered(OwnWord::Outcome::NoAnswer, socketWords(errno)));
        return;
    }
    m_reader = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &PrinterAsk::readAnswer);
    if (connected) {
        askNext();
        return;
    }
    m_writer = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    connect(m_writer, &QSocketNotifier::activated, this, [this] {
        m_writer->setEnabled(false);
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0)
            finish(notAnswered(OwnWord::Outcome::NoAnswer, socketWords(error)));
        else
            askNext();
    });
}

void PrinterAsk::askNext()
{
    // One request at a time: printers answer them in order, and some drop a burst.
    ++m_asked;
    const QByteArray r = request(m_asked);
    if (::send(m_fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL) != r.size())
        finish(notAnswered(OwnWord::Outcome::NoAnswer, socketWords(errno)));
}

void PrinterAsk::readAnswer()
{
    char buffer[16];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        const int error = n < 0 ? errno : EPIPE;
        if (error != EAGAIN && error != EINTR)
            finish(notAnswered(OwnWord::Outcome::NoAnswer, socketWords(error)));
        return;
    }
    m_bytes.append(buffer, qsizetype(n));
    if (m_bytes.size() >= 4)
        finish(fromExchange({m_bytes, {}}));
    else if (m_bytes.size() >= m_asked)
        askNext();
}

void PrinterAsk::finish(OwnWord word)
{
    if (m_done)
        return;
    if (!m_started) {
        // Decided in the constructor: said from the event loop, where it can be listened to.
        QMetaObject::invokeMethod(
            this, [this, word] { finish(word); }, Qt::QueuedConnection);
        return;
    }
    m_done = true;
    m_timer.stop();
    if (m_reader)
        m_reader->setEnabled(false);
    if (m_writer)
        m_writer->setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd); // at once: the printer takes one connection
        m_fd = -1;
    }
    m_word = std::move(word);
    m_word.link = m_linkText;
    emit finished();
}

} // namespace devices
