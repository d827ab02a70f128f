#pragma once

#include "devices/ownword.h"
#include "devices/printerlink.h"
#include "platform/printing.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QHostAddress;
class QSocketNotifier;
class SerialLine;
class SerialPorts;
class UsbPrinterNodes;

namespace devices {

// The services an ask may go through. A link whose service is missing is not asked.
struct PrinterLinks
{
    SerialPorts* serial = nullptr;        // makes the line of a serial printer's tty
    std::shared_ptr<UsbPrinterNodes> usb; // the USB printer nodes (UsbPrinterNodes::System())
};

// The blocking asks, for a worker thread: ESC/POS real-time status DLE EOT 1 to 4, one request
// at a time, on the link's device, closed again at once. Each returns by the deadline, give or
// take one system call.
// The tty at the queue's line settings, under the port's lock.
OwnWord AskOverSerial(SerialLine& line, const PrinterLink& link, QDeadlineTimer deadline);
// The usblp node whose device ID matches the link: its port status (LPGETSTATUS), and DLE EOT
// where the printer speaks ESC/POS (the node opened non-blocking, stale input thrown away).
OwnWord AskOverUsb(UsbPrinterNodes& nodes, const PrinterLink& link, QDeadlineTimer deadline);

// Asks a queue's printer for its own state over the queue's link, from the event loop: socket://
// over TCP, serial: on the tty and usb:// on the usblp node (their blocking calls on a thread of
// their own), so that no window waits; any other link is not asked. A printer the print server
// is sending a job to is busy and not asked: such printers take one connection at a time.
// Whatever happens, the word is there within the limit. A front-end asks each printer once per
// run, not once per receipt.
class PrinterAsk final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultLimit{500};

    // The queue's state as just read (a look without printing).
    PrinterAsk(const QueueState& queue, const PrinterLinks& links,
               std::chrono::milliseconds limit = DefaultLimit, QObject* parent = nullptr);
    // After a job the server called completed: the queue's state is read with the job's, without
    // waiting, then the printer is asked; both within the limit.
    PrinterAsk(Printing& printing, const QString& queue, int job, const PrinterLinks& links,
               std::chrono::milliseconds limit = DefaultLimit, QObject* parent = nullptr);
    ~PrinterAsk() override;

    bool done() const { return m_done; }
    const OwnWord& word() const { return m_word; }

signals:
    // Once, from the event loop (never from inside the constructor): word() holds the answer.
    void finished();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    PrinterAsk(const PrinterLinks& links, std::chrono::milliseconds limit, QObject* parent);
    void start(const QueueState& queue);
    void finish(OwnWord word);
    // Serial and USB: the blocking ask on a pooled thread, its word relayed back here.
    QDeadlineTimer workerDeadline() const;
    void onThread(std::function<OwnWord()> ask);
    // TCP: a socket that never blocks, on this thread's event loop.
    void askOverTcp(const PrinterLink& link);
    void connectTo(const QHostAddress& address, quint16 port);
    void askNext();
    void readAnswer();

    PrinterLinks m_links;
    std::chrono::milliseconds m_limit;
    QDeadlineTimer m_deadline;
    QBasicTimer m_timer;
    bool m_started = false; // out of the constructor: the word may be said at once
    bool m_done = false;
    QString m_linkText;
    OwnWord m_word;
    int m_fd = -1;
    QSocketNotifier* m_reader = nullptr;
    QSocketNotifier* m_writer = nullptr;
    QByteArray m_bytes;
    int m_asked = 0;
};

} // namespace devices
