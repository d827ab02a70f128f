#include "devices/drawer.h"

#include "devices/escposstatus.h"
#include "devices/pingaddress.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "devices/words.h"
#include "platform/printing.h"

#include <QTimer>

namespace devices {

QByteArray DrawerPulse()
{
    return QByteArray("\x1bp\x00\x19\xfa", 5);
}

DrawerTest::DrawerTest(Printing& printing, Setup setup, QObject* parent)
    : QObject(parent), m_printing(printing), m_setup(std::move(setup))
{
    m_verdict.kind = QStringLiteral("drawer");
    m_verdict.slot = m_setup.slot;
    m_verdict.target = m_setup.queue;
}

DrawerTest::~DrawerTest() = default;

void DrawerTest::start()
{
    m_elapsed.start();
    m_queue = m_printing.queueState(m_setup.queue);
    const printercheck::QueueDecision queue =
        printercheck::JudgeQueue(m_setup.slot, m_setup.queue, m_queue, printercheck::Use::Print);
    if (m_done)
        return; // given up while the server was asked
    if (!queue.send) {
        Verdict v = queue.verdict;
        v.kind = m_verdict.kind;
        finish(v);
        return;
    }
    sensorBefore();
}

void DrawerTest::readOverLink(const QueueState& queue, std::function<void(const OwnWord&)> then)
{
    m_ask = new PrinterAsk(queue, m_setup.links, PrinterAsk::DefaultLimit, this);
    connect(m_ask, &PrinterAsk::finished, this, [this, ask = m_ask.data(), then = std::move(then)] {
        ask->deleteLater();
        if (!m_done)
            then(ask->word());
    });
}

void DrawerTest::sensorBefore()
{
    // The printer that gets the kick, over its queue's link: it needs no address of its own.
    if (LinkOf(m_queue.deviceUri).kind != PrinterLink::Kind::Server) {
        readOverLink(m_queue, [this](const OwnWord& word) {
            if (!word.answered()) {
                m_whyUnknown = word.why;
                sensorOnStatusPort();
                return;
            }
            // A printer off line (out of paper, its cover open) keeps the kick until it is back:
            // it would open the drawer later, with nobody there.
            Verdict ready = m_verdict;
            ready.state = State::Ok;
            Verdict v = printercheck::WithOwnWord(ready, word, printercheck::Use::Check);
            if (!v.ok()) {
                v.kind = m_verdict.kind;
                finish(v);
                return;
            }
            m_sensor = Sensor::Link;
            m_before = word.status.drawerPin3;
            kick();
        });
        return;
    }
    sensorOnStatusPort();
}

void DrawerTest::sensorOnStatusPort()
{
    if (!IsPingAddress(m_setup.address)) {
        kick();
        return;
    }
    m_sensor = Sensor::StatusPort;
    m_probe =
        std::make_unique<StatusProbe>(m_setup.address, m_setup.statusPort, m_setup.statusLimitMs, nullptr, 1);
    connect(m_probe.get(), &StatusProbe::finished, this, [this] {
        const PrinterStatus s = m_probe->status();
        if (m_done)
            return;
        if (s.answered)
            m_before = s.drawerPin3;
        else
            m_whyUnknown = s.unknownWhy;
        m_probe.release()->deleteLater();
        kick();
    });
}

void DrawerTest::kick()
{
    const PrintResult sent = m_printing.sendRaw(m_setup.queue, DrawerPulse());
    if (m_done) {
        // Given up while the kick was handed over: it must not fire later, with nobody there.
        if (sent.job != 0)
            m_printing.cancelJobAndWait(m_setup.queue, sent.job, std::chrono::seconds(2));
        return;
    }
    if (!sent || sent.job == 0) {
        Verdict v = m_verdict;
        v.message = words::DrawerNotSent(m_setup.queue, sent.reason);
        finish(v);
        return;
    }
    m_follower = new PrintFollower(m_printing, m_setup.queue, sent.job, m_setup.followLimit, this);
    connect(m_follower, &PrintFollower::finished, this, &DrawerTest::followed);
}

void DrawerTest::followed(bool printed, const QString& reason)
{
    if (m_follower)
        m_follower->deleteLater();
    if (!printed) {
        Verdict v = m_verdict;
        v.message = words::DrawerNotProcessed(m_setup.queue, reason);
        finish(v);
        return;
    }
    if (m_sensor == Sensor::None) {
        // Nothing to read the sensor on: the kick went, as far as anyone can tell.
        Verdict v = m_verdict;
        v.state = State::Ok;
        v.message = words::DrawerKickSent();
        v.detail = words::DrawerNoSensor(m_whyUnknown);
        finish(v);
        return;
    }
    if (!m_before) {
        Verdict v = m_verdict;
        v.state = State::Warning;
        v.message = words::DrawerStateUnknown();
        v.detail = m_whyUnknown;
        finish(v);
        return;
    }
    m_watching.start();
    watch();
}

void DrawerTest::watch()
{
    if (m_sensor == Sensor::Link) {
        watchOverLink();
        return;
    }
    m_probe =
        std::make_unique<StatusProbe>(m_setup.address, m_setup.statusPort, m_setup.statusLimitMs, nullptr, 1);
    connect(m_probe.get(), &StatusProbe::finished, this, [this] {
        const PrinterStatus s = m_probe->status();
        m_probe.release()->deleteLater();
        watched(s.answered ? std::optional<bool>(s.drawerPin3) : std::nullopt);
    });
}

void DrawerTest::watchOverLink()
{
    // The kick's job has completed: the server is not sending the printer anything of ours.
    QueueState idle = m_queue;
    idle.state = 3;
    readOverLink(idle, [this](const OwnWord& word) {
        watched(word.answered() ? std::optional<bool>(word.status.drawerPin3) : std::nullopt);
    });
}

void DrawerTest::watched(std::optional<bool> pin)
{
    if (m_done)
        return;
    if (pin && *pin != *m_before) {
        Verdict v = m_verdict;
        v.state = State::Ok;
        v.message = words::DrawerOpened();
        v.detail = words::DrawerSensorChanged();
        finish(v);
        return;
    }
    if (m_watching.elapsed() >= m_setup.watchLimit.count()) {
        Verdict v = m_verdict;
        v.state = State::Warning;
        // A sensor that read open before the kick works: the drawer had nowhere to go.
        v.message =
            *m_before ? words::DrawerWasOpen() : words::DrawerNotSeenOpen(int(m_setup.watchLimit.count()));
        finish(v);
        return;
    }
    QTimer::singleShot(100, this, &DrawerTest::watch);
}

void DrawerTest::giveUp()
{
    if (m_done)
        return;
    if (m_follower && !m_follower->done()) {
        m_follower->giveUp(); // cancels the kick and reports through followed()
        return;
    }
    Verdict v = m_verdict;
    v.message = words::DrawerTimedOut();
    finish(v);
}

void DrawerTest::finish(Verdict v)
{
    if (m_done)
        return;
    m_done = true;
    v.ms = m_elapsed.elapsed();
    m_verdict = v;
    emit finished();
}

} // namespace devices
