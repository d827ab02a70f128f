/*
 * Stands in for an ESC/POS printer behind TCP ports or a pty. Every chunk received goes through
 * take with the Stream of its connection. take splits DLE EOT n status requests from print data,
 * answers them from statusByte according to m_state, and adds the data both to the stream and to
 * printed. A TCP connection's data becomes one entry of jobs when the connection closes. The pty
 * has no jobs and instead signals jobReceived for each chunk that carried data.
 */
#include "support/fakeescpos.h"

#include "support/ptypair.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <unistd.h>

// What one connection (or the pty) has sent and not yet been taken as a whole request or data.
struct FakeEscPos::Stream
{
    // Bytes held back because they may begin a status request whose rest has not arrived yet.
    QByteArray pending;
    // All the print data this stream has carried, kept whole so that a drawer kick split across
    // chunks is still found.
    QByteArray data;
};

FakeEscPos::FakeEscPos(State state, QObject* parent) : QObject(parent), m_state(state) {}

FakeEscPos::~FakeEscPos() = default;

// Example: in PaperEnd, n 2 gives 0x12 | 0x20 = 0x32, and n 1 gives 0x1a, off line.
char FakeEscPos::statusByte(int n) const
{
    // Bits 1 and 4 are always set.
    int b = 0x12;
    const bool paperEnd = m_state == State::PaperEnd;
    const bool cover = m_state == State::CoverOpen;
    const bool error = m_state == State::Error;
    switch (n) {
    case 1: // printer: drawer pin 3, off line
        b |= (m_drawerOpen ? 0x04 : 0) | (paperEnd || cover || error ? 0x08 : 0);
        break;
    case 2: // off line cause: cover open, stopped by paper end, error
        b |= (cover ? 0x04 : 0) | (paperEnd ? 0x20 : 0) | (error ? 0x40 : 0);
        break;
    case 3: // error cause: unrecoverable
        b |= error ? 0x20 : 0;
        break;
    case 4: // roll paper sensor: near end, end
        b |= (m_state == State::PaperNearEnd ? 0x0C : 0) | (paperEnd ? 0x60 : 0);
        break;
    }
    return char(b);
}

// Walks the pending bytes once. DLE EOT n with n from 1 to 4 is counted, answered unless the state
// is Silent, and dropped from the data. Any other byte, including a DLE that starts no such
// request, is data. Only a DLE or a DLE EOT at the very end is kept for the next chunk.
QByteArray FakeEscPos::take(Stream& s, const QByteArray& bytes)
{
    s.pending += bytes;
    QByteArray answers, data;
    qsizetype i = 0;
    while (i < s.pending.size()) {
        if (s.pending[i] == 0x10) {
            // A request may come in pieces.
            if (i + 1 == s.pending.size() || (i + 2 == s.pending.size() && s.pending[i + 1] == 0x04))
                break;
            const int n = s.pending[i + 2];
            if (s.pending[i + 1] == 0x04 && n >= 1 && n <= 4) {
                ++statusRequests;
                if (m_state != State::Silent)
                    answers += statusByte(n);
                i += 3;
                continue;
            }
        }
        data += s.pending[i++];
    }
    // Removes what was consumed, leaving at most an incomplete request.
    s.pending.remove(0, i);
    if (!data.isEmpty()) {
        s.data += data;
        printed += data;
        // ESC p m t1 t2: the drawer kick, on pin 2 or 5.
        if (m_drawer == Drawer::OpensOnKick && s.data.contains("\x1bp"))
            m_drawerOpen = true;
    }
    return answers;
}

// The server is kept in m_servers, so it listens for as long as this object lives. For port 0,
// serverPort reports the port actually bound.
quint16 FakeEscPos::listen(const QHostAddress& address, quint16 port, BackChannel back)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port))
        return 0;
    QTcpServer* s = server.get();
    connect(s, &QTcpServer::newConnection, this, [this, s, back] {
        while (QTcpSocket* c = s->nextPendingConnection()) {
            // One Stream per connection, shared by its two handlers, so a request split across
            // reads is joined and the data reaches jobs on disconnect.
            auto stream = std::make_shared<Stream>();
            connect(c, &QTcpSocket::readyRead, c, [this, c, stream, back] {
                const QByteArray answers = take(*stream, c->readAll());
                // With BackChannel::None the requests are still counted, but their answers are
                // dropped.
                if (!answers.isEmpty() && back == BackChannel::Answers)
                    c->write(answers);
            });
            connect(c, &QTcpSocket::disconnected, this, [this, c, stream] {
                // Takes in whatever arrived with the close before the stream is finished.
                if (c->isOpen())
                    take(*stream, c->readAll());
                stream->data += stream->pending; // a lone DLE at the end is data
                if (!stream->data.isEmpty()) {
                    jobs << stream->data;
                    emit jobReceived();
                }
                c->deleteLater();
            });
        }
    });
    const quint16 got = s->serverPort();
    m_servers.push_back(std::move(server));
    return got;
}

// The handler holds a reference to pair, so pair has to outlive the notifier.
bool FakeEscPos::serve(PtyPair& pair)
{
    if (pair.testDescriptor() < 0)
        return false;
    m_ptyStream = std::make_unique<Stream>();
    m_pty = std::make_unique<QSocketNotifier>(pair.testDescriptor(), QSocketNotifier::Read);
    connect(m_pty.get(), &QSocketNotifier::activated, this, [this, &pair] {
        char buffer[4096];
        const ssize_t n = ::read(pair.testDescriptor(), buffer, sizeof buffer);
        // End of file or any error other than EAGAIN and EINTR turns the notifier off; those two
        // just wait for the next activation.
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                m_pty->setEnabled(false); // the pair is gone
            return;
        }
        const qsizetype before = printed.size();
        const QByteArray answers = take(*m_ptyStream, QByteArray(buffer, qsizetype(n)));
        if (!answers.isEmpty())
            pair.write(answers);
        // Chunks that held only status requests do not signal a job.
        if (printed.size() > before)
            emit jobReceived();
    });
    return true;
}
