#pragma once

#include <QByteArrayList>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <vector>

class PtyPair;
class QSocketNotifier;
class QTcpServer;

// A receipt printer that speaks as much ESC/POS as the tests need: it takes print data, answers
// the real-time status requests DLE EOT 1 to 4 as its state says (one byte each, in order,
// wherever they stand in the data), and its cash drawer opens on the kick (ESC p) where it has a
// sensor. One printer may listen on several loopback addresses and ports (a print port and a
// status port) and sit on the test's end of a pty pair at once.
class FakeEscPos : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Ready,
        PaperNearEnd,
        PaperEnd, // off line, printing stopped by paper end
        CoverOpen,
        Error, // an unrecoverable error
        Silent // takes print data, never answers a status request
    };
    enum class Drawer
    {
        NoSensor,   // the sensor (pin 3) reads low and never changes
        HighAtRest, // the sensor reads high and never changes
        OpensOnKick // the sensor goes high on the first kick
    };

    explicit FakeEscPos(State state = State::Ready, QObject* parent = nullptr);
    ~FakeEscPos() override;

    void setState(State state) { m_state = state; }
    void setDrawer(Drawer drawer)
    {
        m_drawer = drawer;
        m_drawerOpen = drawer == Drawer::HighAtRest;
    }
    bool drawerOpen() const { return m_drawerOpen; }

    // Listens on the address and port (any free port for 0); the port, or 0 when it is taken. A
    // port without a back channel takes print data and status requests and never answers them,
    // as the print port of a printer that answers on a status port of its own.
    enum class BackChannel
    {
        Answers,
        None
    };
    quint16 listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0,
                   BackChannel back = BackChannel::Answers);
    // Answers on the test's end of the pair, for as long as both live.
    bool serve(PtyPair& pair);

    // The print data of each TCP connection that carried any, as the connection closed; a
    // connection that only asked for status is no job.
    QByteArrayList jobs;
    // All print data so far, from every connection and the pty, in order of arrival.
    QByteArray printed;
    // DLE EOT requests received, answered or not.
    int statusRequests = 0;

signals:
    void jobReceived();

private:
    struct Stream;
    QByteArray take(Stream& stream, const QByteArray& bytes);
    char statusByte(int n) const;

    State m_state;
    Drawer m_drawer = Drawer::NoSensor;
    bool m_drawerOpen = false;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    std::unique_ptr<QSocketNotifier> m_pty;
    std::unique_ptr<Stream> m_ptyStream;
};
