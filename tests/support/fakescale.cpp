/*
 * Three helpers for serial-scale tests share one notion of line settings. WatchedPorts wraps each
 * line it makes so that, while the line is open, its settings sit in a mutex-guarded board keyed
 * by the device's canonical path. ThroughLine replays bytes framed at one set of settings as a
 * UART sampling at another would read them. FakeScale runs a thread on the test's end of a pty
 * pair that answers the program's requests, or sends on a timer, with protocol frames. Before each
 * write it sleeps for the serial transmit time, reads the program's current settings, with the
 * board supplying data bits and parity, and passes the frame through ThroughLine.
 */
#include "support/fakescale.h"

#include "support/ptypair.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

// termios2 and TCGETS2 from the kernel's own header: glibc's <termios.h> has no termios2 and
// must not be included beside it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

// Guards board, which both the program's threads and the scale thread touch.
std::mutex boardMutex;
QHash<QString, LineSettings> board; // device -> the line a watched line is open at

// Forwards every call to the real line. A successful open records the line on the board, and close
// or destruction removes it.
class WatchedLine final : public SerialLine
{
public:
    explicit WatchedLine(std::unique_ptr<SerialLine> real) : m_real(std::move(real)) {}
    ~WatchedLine() override { forget(); }

    SerialResult open(const QString& device, const LineSettings& line, const QString& name) override
    {
        SerialResult r = m_real->open(device, line, name);
        if (r) {
            // The canonical path makes the key independent of how the device was named. OpenAt
            // compares its argument with this key exactly as given.
            m_device = QFileInfo(device).canonicalFilePath();
            std::lock_guard lock(boardMutex);
            board.insert(m_device, line);
        }
        return r;
    }
    void close() override
    {
        forget();
        m_real->close();
    }
    bool isOpen() const override { return m_real->isOpen(); }
    void discardInput() override { m_real->discardInput(); }
    SerialResult write(const QByteArray& bytes) override { return m_real->write(bytes); }
    SerialResult read(QByteArray& into, int waitMs) override { return m_real->read(into, waitMs); }

private:
    // Clearing m_device makes a second call, such as close followed by the destructor, do nothing.
    void forget()
    {
        if (m_device.isEmpty())
            return;
        std::lock_guard lock(boardMutex);
        board.remove(m_device);
        m_device.clear();
    }
    std::unique_ptr<SerialLine> m_real;
    QString m_device;
};

} // namespace

std::unique_ptr<SerialLine> WatchedPorts::MakeLine()
{
    return std::make_unique<WatchedLine>(m_real.MakeLine());
}

// Returns nullopt when no watched line is open under that exact key.
std::optional<LineSettings> WatchedPorts::OpenAt(const QString& device)
{
    std::lock_guard lock(boardMutex);
    const auto it = board.constFind(device);
    if (it == board.constEnd())
        return std::nullopt;
    return *it;
}

QByteArray ThroughLine(const QByteArray& bytes, const LineSettings& tx, const LineSettings& rx,
                       bool rxChecksParity)
{
    if (tx == rx)
        return bytes;
    // The parity bit that makes the count come out right. 'E' sends a 1 when the data has an odd
    // count of ones, 'O' sends a 1 when the count is even, 'M' always sends 1, and anything else
    // sends 0.
    const auto parityBit = [](unsigned value, char parity) {
        const bool odd = std::popcount(value) % 2 == 1;
        switch (parity) {
        case 'E':
            return odd;
        case 'O':
            return !odd;
        case 'M':
            return true;
        default:
            return false; // S
        }
    };
    std::vector<bool> bits; // the line at the sender's bit times: 0 is a start bit, idle is 1
    for (const char ch : bytes) {
        // Bits above tx.dataBits are dropped: 0xC1 sent at seven bits becomes 0x41.
        const unsigned c = quint8(ch) & ((1u << tx.dataBits) - 1);
        bits.push_back(false);
        for (int i = 0; i < tx.dataBits; ++i)
            bits.push_back((c >> i) & 1u);
        if (tx.parity != 'N')
            bits.push_back(parityBit(c, tx.parity));
        for (int i = 0; i < (tx.stopTenths >= 20 ? 2 : 1); ++i)
            bits.push_back(true);
    }
    // Time in units where a sender's bit lasts rx.speed and a receiver's tx.speed.
    const long long txBit = rx.speed, rxBit = tx.speed;
    // With txBit and rxBit cross-multiplied, both bit lengths are integers. At 9600 sent and 4800
    // received, a sender bit lasts 4800 units and a receiver bit 9600, twice as long, as it is in
    // real time.
    const long long total = static_cast<long long>(bits.size());
    // Past the last bit the line idles high.
    const auto level = [&](long long t) {
        const long long k = t / txBit;
        return k < total ? bits[size_t(k)] : true;
    };
    QByteArray out;
    long long t = 0;
    while (t / txBit < total) {
        // While the line is idle, skip to the next 0 bit; if none is left, there is no further
        // byte.
        if (level(t)) { // wait for the next falling edge
            long long k = t / txBit + 1;
            while (k < total && bits[size_t(k)])
                ++k;
            if (k >= total)
                break;
            t = k * txBit;
        }
        const long long start = t;
        // Samples the middle of the receiver's bit, counted from the start edge.
        const auto sample = [&](int bit) { return level(start + rxBit * bit + rxBit / 2); };
        // A start bit that is high again at its middle is noise, so the search resumes half a bit
        // later.
        if (sample(0)) { // a glitch, no start bit
            t = start + rxBit / 2 + 1;
            continue;
        }
        // Example: 'A' (0x41) sent as 8N1 and read as 7E1 at the same speed. The first seven bits
        // give 0x41. The eighth data bit, 0, lands in the parity slot, where even parity of 0x41
        // also wants 0. The sender's stop bit serves as the stop bit, so 'A' arrives.
        unsigned c = 0;
        int at = 1;
        for (int i = 0; i < rx.dataBits; ++i, ++at)
            c |= unsigned(sample(at)) << i;
        bool error = false;
        // A parity mismatch spoils the byte only when the receiver checks parity.
        if (rx.parity != 'N')
            error = sample(at++) != parityBit(c, rx.parity) && rxChecksParity;
        const bool framing = !sample(at);
        // Without parity checking, a framing error on nonzero data still delivers the byte as
        // read.
        error = error || (framing && (rxChecksParity || c == 0)); // a break is NUL as well
        out.append(error ? '\0' : char(c));
        // The next search starts just past the middle of the stop bit.
        t = start + rxBit * at + rxBit / 2 + 1;
    }
    return out;
}

// If the test descriptor is missing, or the open or the pipe fails, m_error is set and no thread
// starts. The program's end is opened here only so that programLine can read its termios settings.
// The wake pipe lets the destructor stop run.
FakeScale::FakeScale(PtyPair& pair, Protocol protocol, const LineSettings& line, QList<FakeWeight> weights,
                     int intervalMs)
    : m_protocol(protocol), m_line(line), m_weights(std::move(weights)), m_intervalMs(intervalMs),
      m_testFd(pair.testDescriptor()), m_programDevice(pair.programDevice())
{
    if (m_testFd < 0) {
        m_error = QStringLiteral("the pty pair is not up");
        return;
    }
    m_programFd = ::open(QFile::encodeName(pair.programDevice()).constData(),
                         O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_programFd < 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = QStringLiteral("cannot open the program's pty: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    m_thread = std::thread([this] { run(); });
}

// A byte on the wake pipe ends run's poll. The thread is joined before the descriptors it uses are
// closed. m_testFd belongs to the pair and is left open.
FakeScale::~FakeScale()
{
    if (m_thread.joinable()) {
        const char c = 0;
        (void)::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int fd : {m_programFd, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// Copied under the mutex, since run appends to it from its own thread.
QList<FakeScale::Heard> FakeScale::heard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

// Reads the settings as they are now, because the program may change them between writes; termios2
// gives c_ospeed as a plain number. With CMSPAR, PARODD selects mark parity and its absence space
// parity. INPCK tells whether the receiver checks parity.
bool FakeScale::programLine(LineSettings& line, bool& checksParity) const
{
    termios2 t{};
    if (::ioctl(m_programFd, TCGETS2, &t) != 0)
        return false;
    line.speed = int(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
    case CS5:
        line.dataBits = 5;
        break;
    case CS6:
        line.dataBits = 6;
        break;
    case CS7:
        line.dataBits = 7;
        break;
    default:
        line.dataBits = 8;
        break;
    }
    const bool odd = t.c_cflag & PARODD;
    line.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & CMSPAR) ? (odd ? 'M' : 'S') : odd ? 'O' : 'E';
    // Two stop bits are stored as 20 tenths and one as 10.
    line.stopTenths = (t.c_cflag & CSTOPB) ? 20 : 10;
    checksParity = t.c_iflag & INPCK;
    // What the pty's driver could not keep.
    if (const std::optional<LineSettings> watched = WatchedPorts::OpenAt(m_programDevice)) {
        line.dataBits = watched->dataBits;
        line.parity = watched->parity;
    }
    return true;
}

// Plays the weights in order and then repeats the last one: {a, b} gives a, b, b, b. With no
// weights, every reading is a default FakeWeight.
FakeWeight FakeScale::next()
{
    if (m_weights.isEmpty())
        return {};
    const FakeWeight w = m_weights[std::min<qsizetype>(m_next, m_weights.size() - 1)];
    ++m_next;
    return w;
}

void FakeScale::send(const QByteArray& frame, qsizetype requestBytes)
{
    QByteArray bytes = frame;
    // With m_staleTail set, the second half of a stable "8.888" frame goes in front, as the
    // leftover of an earlier frame.
    if (m_staleTail) {
        const QByteArray old = Frame(m_protocol, FakeWeight{FakeWeight::Kind::Stable, "8.888"});
        bytes.prepend(old.mid(old.size() / 2));
    }
    // A pty carries bytes at once; a serial line takes each one's bits' time, the request's and
    // the answer's: the frame arrives whole when its last byte would.
    const int bitsPerByte = 1 + m_line.dataBits + (m_line.parity != 'N') + (m_line.stopTenths >= 20 ? 2 : 1);
    // Example: 8N1 is 10 bits a byte, so a one-byte Toledo request and an eight-byte answer at
    // 9600 baud sleep 9 × 10 × 1000000 / 9600 = 9375 µs.
    std::this_thread::sleep_for(
        std::chrono::microseconds((requestBytes + bytes.size()) * bitsPerByte * 1000000LL / m_line.speed));
    LineSettings program;
    bool checksParity = false;
    // Without the program's settings, nothing is sent.
    if (!programLine(program, checksParity))
        return;
    bytes = ThroughLine(bytes, m_line, program, checksParity);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_testFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // Only EAGAIN and EINTR are retried; any other error drops the rest.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // Nobody reads the program's end: what does not fit is lost, as on a real line.
        pollfd p{m_testFd, POLLOUT, 0};
        // Waits up to 100 ms for room, then gives up on the rest.
        if (::poll(&p, 1, 100) <= 0)
            return;
    }
}

void FakeScale::run()
{
    // Continuous and Mute have no request. Continuous sends on its timer, and Mute never sends.
    const QByteArray request = m_protocol == Protocol::Toledo      ? QByteArray("W")
                               : m_protocol == Protocol::Nci       ? QByteArray("W\r")
                               : m_protocol == Protocol::PrintLine ? QByteArray("P")
                                                                   : QByteArray();
    QByteArray heard; // what this scale's UART made of the program's bytes, since its last answer
    auto due = std::chrono::steady_clock::now();
    for (;;) {
        int wait = -1;
        // Continuous sends when a frame is due and sets the poll timeout to the next due time; the
        // extra 1 ms keeps poll from returning just before it. Other protocols wait without a
        // timeout.
        if (m_protocol == Protocol::Continuous) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) {
                send(Frame(m_protocol, next()));
                due = now + std::chrono::milliseconds(m_intervalMs);
            }
            wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()) + 1;
        }
        pollfd p[2] = {{m_testFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, wait) < 0 && errno != EINTR)
            return;
        // A readable wake pipe means the destructor is waiting for the thread.
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        char buf[512];
        const ssize_t n = ::read(m_testFd, buf, sizeof buf);
        if (n <= 0)
            continue;
        LineSettings program;
        bool checksParity = false;
        // When the program's settings cannot be read, the chunk is dropped, even from m_heard.
        if (!programLine(program, checksParity))
            continue;
        const QByteArray bytes(buf, n);
        {
            std::lock_guard lock(m_mutex);
            // m_heard keeps the raw bytes together with the settings the program sent them at.
            m_heard << Heard{program, bytes};
        }
        if (request.isEmpty())
            continue;
        // Decoded at the scale's own settings with parity checked, so a program on mismatched
        // settings produces garbage or NULs that do not match the request.
        heard += ThroughLine(bytes, program, m_line, true);
        // Each complete request in the buffer gets its own answer, in turn.
        while (heard.contains(request)) {
            heard.remove(0, heard.indexOf(request) + request.size());
            send(Frame(m_protocol, next()), request.size());
            ++m_answers;
        }
        // Keeping the last 16 bytes lets a request split across reads still match, while old noise
        // cannot pile up.
        heard = heard.right(16);
    }
}

// Builds one answer frame for a weight in the given protocol; Mute gives an empty frame.
QByteArray FakeScale::Frame(Protocol protocol, const FakeWeight& w)
{
    using Kind = FakeWeight::Kind;
    switch (protocol) {
    case Protocol::Toledo: {
        // Weight as five digits and the point; no weight: '?' and the status byte (bits 5 and 6 set).
        const char status = w.kind == Kind::Motion         ? 0x61
                            : w.kind == Kind::OverCapacity ? 0x62
                            : w.kind == Kind::UnderZero    ? 0x64
                            : w.kind == Kind::Fault        ? 0x68
                                                           : 0;
        if (status)
            return QByteArray("\x02?") + status + '\r';
        // With no status byte, the value is zero-padded to six characters: "1.250" becomes STX
        // "01.250" CR.
        return '\x02' + w.value.rightJustified(6, '0') + '\r';
    }
    case Protocol::Continuous: {
        // Every kind except Motion and OverCapacity gets the head "ST", and under zero only
        // changes the sign. For example, "1.250" stable gives "ST,GS,+  1.250kg" followed by CR
        // LF.
        const QByteArray head = w.kind == Kind::Motion ? "US" : w.kind == Kind::OverCapacity ? "OL" : "ST";
        const char sign = w.kind == Kind::UnderZero ? '-' : '+';
        const QByteArray value =
            w.kind == Kind::OverCapacity ? QByteArray("9999999") : w.value.rightJustified(7, ' ');
        return head + ",GS," + sign + value + "kg\r\n";
    }
    case Protocol::Nci: {
        // Status bytes: bits 4 and 5 set; the first says motion (bit 0) and RAM error (bit 2), the
        // second under (bit 0) and over (bit 1) capacity.
        switch (w.kind) {
        case Kind::Stable:
            return "\n " + w.value.rightJustified(7, ' ') + "kg\r\n000\r\x03";
        case Kind::Motion:
            return "\n " + w.value.rightJustified(7, ' ') + "kg\r\n100\r\x03";
        case Kind::UnderZero:
            return "\n010\r\x03";
        case Kind::OverCapacity:
            return "\n^^^^^^^^kg\r\n020\r\x03";
        case Kind::Fault:
            return "\n400\r\x03";
        }
        break;
    }
    case Protocol::PrintLine: {
        // Sixteen characters with CR LF: sign, weight, unit; the unit blank while the weight moves.
        switch (w.kind) {
        case Kind::Stable:
            // "1.250" gives "+ ", then "   1.250", then " kg ", then CR LF.
            return "+ " + w.value.rightJustified(8, ' ') + " kg \r\n";
        case Kind::Motion:
            return "+ " + w.value.rightJustified(8, ' ') + "    \r\n";
        case Kind::UnderZero:
            return "- " + w.value.rightJustified(8, ' ') + " kg \r\n";
        case Kind::OverCapacity:
            return "         H    \r\n";
        case Kind::Fault:
            return "Err 101       \r\n";
        }
        break;
    }
    case Protocol::Mute:
        break;
    }
    return {};
}
