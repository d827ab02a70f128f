#include "devices/printerask.h"

#include "devices/words.h"
#include "platform/serialport.h"
#include "platform/usbprinters.h"

#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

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
    return QStringLiteral("yazıcı yanıt vermedi");
}

QString gone()
{
    return QStringLiteral("yazıcının bağlantısı kesildi");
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
    return QStringLiteral("sistemin iletisi: \"%1\"").arg(QString::fromLocal8Bit(std::strerror(error)));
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
                ? QStringLiteral("yazıcı USB'de bulunamadı")
                : QStringLiteral("seri numarası %1 olan yazıcı USB'de bulunamadı").arg(link.serial));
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
                                          QStringLiteral("yazıcıyı şu an başka bir program kullanıyor")));
        if (error == EACCES || error == EPERM)
            return identified(
                notAnswered(OwnWord::Outcome::Denied,
                            words::PermissionFix(QStringLiteral("USB yazıcıya"), QStringLiteral("lp"))));
        return identified(notAnswered(OwnWord::Outcome::NoAnswer,
                                      QStringLiteral("%1 açılamadı: %2").arg(node.node, systemWords(error))));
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
        w = notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("yazıcı durum bildirmiyor"));
    }
    return identified(w);
}

PrinterAsk::PrinterAsk(const QueueState& queue, const PrinterLinks& links, std::chrono::milliseconds limit,
                       QObject* parent)
    : PrinterAsk(links, limit, parent)
{
    QMetaObject::invokeMethod(
        this, [this, queue] { start(queue); }, Qt::QueuedConnection);
}

PrinterAsk::PrinterAsk(Printing& printing, const QString& queue, int job, const PrinterLinks& links,
                       std::chrono::milliseconds limit, QObject* parent)
    : PrinterAsk(links, limit, parent)
{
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
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        finish(notAnswered(OwnWord::Outcome::NoAnswer,
                           QStringLiteral("yazıcı %1 ms içinde yanıt vermedi").arg(m_limit.count())));
    });
    m_timer->start(m_limit);
}

PrinterAsk::~PrinterAsk() = default;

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
                           QStringLiteral("yazdırma sunucusu yazıcıya bir iş gönderiyor")));
        return;
    }
    switch (link.kind) {
    case PrinterLink::Kind::Socket: {
        // Its own limit is beyond ours: ours decides, with our words.
        auto* probe = new StatusProbe(link.host, link.port, remainingMs(m_deadline) + 1000, this);
        m_probe = probe;
        const auto collect = [this, probe] {
            const PrinterStatus& s = probe->status();
            OwnWord w;
            if (s.answered) {
                w.outcome = OwnWord::Outcome::Answered;
                w.status = s;
            } else {
                QString why = s.unknownWhy;
                why.remove(QRegularExpression(QStringLiteral("^durum sorulamadı: ")));
                w = notAnswered(OwnWord::Outcome::NoAnswer, why);
            }
            finish(w);
        };
        if (probe->done())
            collect();
        else
            connect(probe, &StatusProbe::finished, this, collect);
        return;
    }
    case PrinterLink::Kind::Serial: {
        if (!m_links.serial) {
            finish(notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("seri portlar kullanılamıyor")));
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
            finish(notAnswered(OwnWord::Outcome::NoAnswer, QStringLiteral("USB yazıcılar kullanılamıyor")));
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
    // The thread owns what it uses and ends by itself; a word that comes after the limit, or
    // after this object is gone, is dropped.
    auto word = std::make_shared<OwnWord>();
    QThread* thread = QThread::create([ask = std::move(ask), word] { *word = ask(); });
    connect(thread, &QThread::finished, this, [this, word] { finish(*word); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void PrinterAsk::finish(OwnWord word)
{
    if (m_done)
        return;
    m_done = true;
    m_timer->stop();
    if (m_probe)
        m_probe->deleteLater();
    m_word = std::move(word);
    m_word.link = m_linkText;
    emit finished();
}

} // namespace devices
