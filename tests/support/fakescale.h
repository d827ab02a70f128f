#pragma once

#include "platform/serialport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class PtyPair;

// The serial lines of the program under test, which tell the fake scales the framing they were
// opened at. A pty keeps the speed, the stop bits and the kind of parity the program sets, but its
// driver forces 8 data bits and no parity whatever was asked for, so 7E1 and 8N1 look the same on
// it; a real port holds them. Each line is the real one; only its opening is noted.
class WatchedPorts final : public SerialPorts
{
public:
    explicit WatchedPorts(SerialPorts& real) : m_real(real) {}
    std::unique_ptr<SerialPort> MakePort() override { return m_real.MakePort(); }
    std::unique_ptr<SerialLine> MakeLine() override;

    // The data bits and parity a watched line is open at on `device` (its real name), if one is.
    static std::optional<LineSettings> OpenAt(const QString& device);

private:
    SerialPorts& m_real;
};

// What a receiver set to `rx` makes of bytes a sender put on the line at `tx`: the bits are laid
// out at the sender's speed and framing and sampled as a UART at the receiver's does. A byte with a
// framing or parity error arrives as NUL when the receiver checks parity (INPCK), else as it was
// sampled. The same settings on both ends pass the bytes unchanged.
QByteArray ThroughLine(const QByteArray& bytes, const LineSettings& tx, const LineSettings& rx,
                       bool rxChecksParity);

// One state of a fake scale's weight; the fake goes to the next state at every answer (or every
// frame when it sends by itself) and stays at the last one.
struct FakeWeight
{
    enum class Kind
    {
        Stable,
        Motion,
        UnderZero,
        OverCapacity,
        Fault
    };
    Kind kind = Kind::Stable;
    QByteArray value; // in kilograms, "1.234"; a weight under zero is given without its sign
};

// A scale on the far side of a pty pair, on a thread of its own. It talks at its own speed and
// framing only: it reads the line settings the program set on its end of the pair (TCGETS2 on that
// pty; data bits and parity from WatchedPorts where the program's line is one of those), hears the
// program's bytes as its own UART would and sends what the program's UART would make of its
// frames, so a program at another setting gets garbage and its requests go unheard. Its bytes take
// the time they take on a line at its speed. A scale that is asked answers its own protocol's
// request alone; a continuous one sends a frame every `intervalMs`.
class FakeScale
{
public:
    enum class Protocol
    {
        Toledo,     // W -> STX weight CR, STX ? status CR
        Continuous, // "ST,GS,+  1.234kg" CR LF
        Nci,        // W CR -> LF weight CR LF status CR ETX
        PrintLine,  // P -> "+     1.234 kg " CR LF
        Mute        // never answers; only hears
    };
    FakeScale(PtyPair& pair, Protocol protocol, const LineSettings& line, QList<FakeWeight> weights,
              int intervalMs = 30);
    ~FakeScale();
    FakeScale(const FakeScale&) = delete;
    FakeScale& operator=(const FakeScale&) = delete;

    // Every answer and every frame starts with the second half of an older frame of another
    // weight, as a line joined in the middle of a frame shows it.
    void setStaleTail(bool on) { m_staleTail = on; }

    // Empty when the fake is up, else why not.
    QString error() const { return m_error; }

    // What the program sent, chunk by chunk, with its line settings at that moment.
    struct Heard
    {
        LineSettings line;
        QByteArray bytes;
    };
    QList<Heard> heard() const;
    int answers() const { return m_answers; }

    // The frame this fake sends for a state, at its own setting.
    static QByteArray Frame(Protocol protocol, const FakeWeight& weight);

private:
    void run();
    bool programLine(LineSettings& line, bool& checksParity) const;
    void send(const QByteArray& frame, qsizetype requestBytes = 0);
    FakeWeight next();

    Protocol m_protocol;
    LineSettings m_line;
    QList<FakeWeight> m_weights;
    int m_intervalMs;
    int m_testFd = -1;
    QString m_programDevice;
    int m_programFd = -1; // the program's pty, held open for its line settings; never read
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_staleTail{false};
    std::atomic<int> m_answers{0};
    int m_next = 0;
    QString m_error;
    mutable std::mutex m_mutex;
    QList<Heard> m_heard;
    std::thread m_thread;
};
