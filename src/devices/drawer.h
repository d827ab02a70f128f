#pragma once

#include "devices/printerask.h"
#include "devices/verdict.h"
#include "platform/printing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Printing;
class PrintFollower;
class QTimer;

namespace devices {

class StatusProbe;

// ESC p 0 25 250: a pulse on pin 2 of the drawer kick-out connector, 50 ms on, 500 ms off.
QByteArray DrawerPulse();

// Opens the cash drawer on a slot's receipt printer and tells whether it opened. The queue is
// judged as for a receipt (a paused or refusing queue gets nothing: the kick would fire later,
// with nobody there); the pulse goes as a raw job that is followed to its end and cancelled
// when it does not complete. The drawer's sensor (DLE EOT 1, bit 2) is read before the kick and
// watched for up to 3 s after: over the queue's own link (the printer that got the kick, on any
// link), or, where that link cannot be asked or does not answer, on the status port of the
// slot's address. A printer that says it is off line (out of paper, its cover open) gets no
// kick: it would keep it until it is back.
class DrawerTest final : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        int slot = 0;
        QString queue;
        QString address; // the slot's address; empty or invalid: no status port to fall back on
        PrinterLinks links;
        quint16 statusPort = 9100;
        int statusLimitMs = 1000;
        std::chrono::milliseconds followLimit{30000};
        std::chrono::milliseconds watchLimit{3000};
    };
    DrawerTest(Printing& printing, Setup setup, QObject* parent = nullptr);
    ~DrawerTest() override;

    void start();
    // Ends now: a job still followed is cancelled; finished() follows with the reason.
    void giveUp();

    const Verdict& verdict() const { return m_verdict; }

signals:
    void finished();

private:
    void sensorBefore();
    void kick();
    void followed(bool printed, const QString& reason);
    void watch();
    void watchOverLink();
    void watched(std::optional<bool> pin);
    void sensorOnStatusPort();
    // The printer's word over the queue's link, the sensor in it when it answered.
    void readOverLink(const QueueState& queue, std::function<void(const OwnWord&)> then);
    void finish(Verdict v);

    Printing& m_printing;
    Setup m_setup;
    Verdict m_verdict;
    QElapsedTimer m_elapsed;
    std::unique_ptr<StatusProbe> m_probe;
    QPointer<PrintFollower> m_follower;
    QTimer* m_watchTimer = nullptr;
    QueueState m_queue;
    enum class Sensor
    {
        None,
        Link,      // the queue's link
        StatusPort // the slot's address
    };
    Sensor m_sensor = Sensor::None;
    QPointer<PrinterAsk> m_ask;
    std::optional<bool> m_before; // the sensor before the kick, when it was read
    QString m_whyUnknown;
    QElapsedTimer m_watching;
    bool m_done = false;
};

} // namespace devices
