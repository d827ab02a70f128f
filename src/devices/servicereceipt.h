#pragma once

#include "devices/printerask.h"
#include "devices/verdict.h"
#include "platform/servicereceipt.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class Printing;
class PrintFollower;
struct QueueState;

namespace devices {

// How the service receipt goes to a queue, judged from its state: only a raw queue that takes
// ESC/POS gets it, at the head width and in the code page its options name.
struct ServicePlan
{
    bool send = false;
    Verdict verdict; // kind "service": why nothing is sent, else the queue as it was seen
    int dots = escpos::DefaultDots;
    escpos::Encoding encoding = escpos::Encoding::Cp857;
    QString note; // an option nobody knows, and what is used instead
};

ServicePlan PlanServiceReceipt(int slot, const QString& queue, const QueueState& state);

// Prints the service receipt on a slot's queue and follows it to its end, as every receipt: a
// job that does not complete is cancelled, so it cannot come out later. A driver queue gets
// nothing: CUPS would render the commands as text.
class ServiceReceiptTest final : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        int slot = 0;
        QString queue;
        escpos::PrinterIdentity identity; // what the printer said of itself, where it was asked
        // Ask the printer over these links before printing: what it says of itself (make, model,
        // serial) goes on the receipt; one that does not answer within the limit prints without.
        std::optional<PrinterLinks> askOver;
        std::chrono::milliseconds askLimit = PrinterAsk::DefaultLimit;
        QString host;   // empty: this computer's name
        QDateTime time; // invalid: now
        std::chrono::milliseconds followLimit{30000};
    };
    ServiceReceiptTest(Printing& printing, Setup setup, QObject* parent = nullptr);
    ~ServiceReceiptTest() override;

    void start();
    // Ends now: a job still followed is cancelled; finished() follows with the reason.
    void giveUp();

    const Verdict& verdict() const { return m_verdict; }

signals:
    void finished();

private:
    void asked(const OwnWord& word);
    void send();
    void followed(bool printed, const QString& reason, const QString& detail);
    void finish(Verdict v);

    Printing& m_printing;
    Setup m_setup;
    Verdict m_verdict;
    QString m_note;
    ServicePlan m_plan;
    QDateTime m_asked;
    QPointer<PrinterAsk> m_ask;
    QElapsedTimer m_elapsed;
    QPointer<PrintFollower> m_follower;
    int m_job = 0;
    std::optional<Verdict> m_printed; // printed, the printer being asked after it
    bool m_done = false;
};

} // namespace devices
