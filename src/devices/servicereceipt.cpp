/*
 * Plans and runs a service receipt test on a print queue. PlanServiceReceipt builds on the queue
 * judgement from printercheck, refuses queues that would not pass ESC/POS through, and picks the
 * code page and dot width. ServiceReceiptTest then runs asynchronously: start, an optional printer
 * question before the job, send, a PrintFollower, and an optional second question after printing.
 * Each step ends in finish, which takes effect only once. m_done is checked after every blocking
 * or signalled step, because giveUp can arrive at any point.
 */
#include "devices/servicereceipt.h"

#include "base/plaintext.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "devices/scanner.h"
#include "devices/words.h"
#include "platform/printing.h"

#include <QSysInfo>

namespace devices {

namespace {

const QString Kind = QStringLiteral("service");

// When either part is empty, the other comes back without a separator.
QString joined(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + QStringLiteral("; ") + b;
}

// Sentences one after another.
QString sentences(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + QLatin1Char(' ') + b;
}

} // namespace

ServicePlan PlanServiceReceipt(int slot, const QString& queue, const QueueState& state)
{
    ServicePlan plan;
    const printercheck::QueueDecision d =
        printercheck::JudgeQueue(slot, queue, state, printercheck::Use::Print);
    // The queue judgement's verdict is kept but relabelled as this test's kind; when it does not
    // allow sending, the plan goes back with send false.
    plan.verdict = d.verdict;
    plan.verdict.kind = Kind;
    if (!d.send)
        return plan;

    // CUPS renders what a driver queue gets; a queue set to plain text has a printer that does
    // not take ESC/POS. Either would print the commands as text, or nothing.
    const std::optional<escpos::Encoding> named = escpos::EncodingNamed(state.encoding);
    QString why;
    // A driver queue is reported before a text encoding; only a raw queue gets as far as the
    // encoding check.
    if (!state.raw)
        why = QStringLiteral("Bu kuyrukta yazıcı sürücüsü var. Yazıcı için sürücüsüz (raw) bir kuyruk kurun "
                             "ve onu seçin.");
    else if (named == escpos::Encoding::Text)
        why = QStringLiteral("Bu kuyruk düz metin alıyor. Kuyruğun kod sayfasını ayarlayın (lpadmin -p %1 -o "
                             "vorkasta-encoding-default=PC857).")
                  .arg(plaintext::Plain(queue));
    if (!why.isEmpty()) {
        plan.verdict.state = State::Failed;
        plan.verdict.message =
            words::WithCause(words::ServiceNotSent(queue), sentences(words::ServiceNeedsRawQueue(), why));
        return plan;
    }

    plan.send = true;
    // No encoding on the queue, or an unknown name, prints in Cp857.
    plan.encoding = named.value_or(escpos::Encoding::Cp857);
    plan.note = d.note;
    const QString dots = state.dots.trimmed();
    // A blank setting says nothing; an unrecognised one adds a note, which later turns an Ok into
    // a Warning, and the width stays as ServicePlan sets it.
    if (const std::optional<int> known = escpos::DotsNamed(dots))
        plan.dots = *known;
    else if (!dots.isEmpty())
        plan.note = sentences(plan.note, words::UnknownDots(queue, plaintext::Plain(dots),
                                                            QString::number(escpos::DefaultDots)));
    plan.verdict.detail =
        joined(plan.verdict.detail,
               QStringLiteral("%1 nokta, %2").arg(plan.dots).arg(escpos::CodePageName(plan.encoding)));
    return plan;
}

ServiceReceiptTest::ServiceReceiptTest(Printing& printing, Setup setup, QObject* parent)
    : QObject(parent), m_printing(printing), m_setup(std::move(setup))
{
    // The blank verdict that later steps copy and fill in.
    m_verdict = Verdict::Of(Kind, m_setup.slot, m_setup.queue);
}

ServiceReceiptTest::~ServiceReceiptTest() = default;

void ServiceReceiptTest::start()
{
    m_elapsed.start();
    // The time is fixed at start, so the receipt shows when the test was asked for, unless the
    // setup supplies a time.
    m_asked = m_setup.time.isValid() ? m_setup.time : QDateTime::currentDateTime();
    const QueueState state = m_printing.queueState(m_setup.queue);
    const ServicePlan plan = PlanServiceReceipt(m_setup.slot, m_setup.queue, state);
    if (m_done)
        return; // given up while the server was asked
    if (!plan.send) {
        finish(plan.verdict);
        return;
    }
    m_plan = plan;
    m_verdict.detail = plan.verdict.detail;
    m_note = plan.note;
    // Without a way to ask the printer, the job goes out at once.
    if (!m_setup.askOver) {
        send();
        return;
    }
    // Before the job, while the printer's one connection is free: afterwards the server may
    // still be sending it the receipt.
    m_ask = new PrinterAsk(state, *m_setup.askOver, m_setup.askLimit, this);
    connect(m_ask, &PrinterAsk::finished, this, [this] { asked(m_ask->word()); });
}

void ServiceReceiptTest::asked(const OwnWord& word)
{
    if (m_ask)
        m_ask->deleteLater();
    if (m_done)
        return;
    // Only what the printer said replaces what the caller knew.
    if (!word.make.isEmpty() || !word.model.isEmpty() || !word.serial.isEmpty())
        m_setup.identity = {word.make, word.model, word.serial};
    if (const QString who = word.identity(); !who.isEmpty())
        m_verdict.detail = joined(m_verdict.detail, QStringLiteral("yazıcı: ") + plaintext::Plain(who));
    send();
}

void ServiceReceiptTest::send()
{
    escpos::ServiceReceiptInput in;
    in.dots = m_plan.dots;
    in.encoding = m_plan.encoding;
    in.time = m_asked;
    in.host = m_setup.host.isEmpty() ? QSysInfo::machineHostName() : m_setup.host;
    in.queue = m_setup.queue;
    in.identity = m_setup.identity;
    in.code = scanner::TestCode();
    // Sending can block, so m_done is checked only after it returns; a job accepted after giving
    // up is cancelled, waiting up to two seconds.
    const PrintResult sent = m_printing.sendRaw(m_setup.queue, escpos::ServiceReceipt(in));
    if (m_done) {
        // Given up during the hand-off: nobody waits for the receipt any more.
        if (sent.job != 0)
            m_printing.cancelJobAndWait(m_setup.queue, sent.job, std::chrono::seconds(2));
        return;
    }
    // No job number counts as a failure even when the send reports success; the plan's note is
    // added to the reason.
    if (!sent || sent.job == 0) {
        Verdict v = m_verdict;
        v.message = words::WithCause(words::PrintNotSent(m_setup.queue),
                                     sentences(words::WithAction(sent.reason), m_note));
        finish(v);
        return;
    }
    // The job number is kept for the printer question asked after printing.
    m_job = sent.job;
    m_follower = new PrintFollower(m_printing, m_setup.queue, sent.job, m_setup.followLimit, this);
    connect(m_follower, &PrintFollower::finished, this, &ServiceReceiptTest::followed);
}

void ServiceReceiptTest::followed(bool printed, const QString& reason, const QString& detail)
{
    // deleteLater, because this slot runs inside the follower's own signal.
    if (m_follower)
        m_follower->deleteLater();
    Verdict v = m_verdict;
    if (!printed) {
        v.message = words::WithCause(words::ServiceNotPrinted(m_setup.queue), sentences(reason, m_note));
        v.detail = joined(v.detail, detail);
        finish(v);
        return;
    }
    // A note from planning, such as an unknown dot width, makes a printed receipt a Warning.
    v.state = m_note.isEmpty() ? State::Ok : State::Warning;
    v.message = words::WithCause(words::ServiceReceiptPrinted(), m_note);
    if (!m_setup.askOver || m_done) {
        finish(v);
        return;
    }
    // Kept so that giveUp during the second question still reports the receipt as printed.
    m_printed = v;
    // "Completed" only says the printer took the bytes: out of paper or with its cover open it
    // printed nothing, and says so when asked.
    m_ask = new PrinterAsk(m_printing, m_setup.queue, m_job, *m_setup.askOver, m_setup.askLimit, this);
    connect(m_ask, &PrinterAsk::finished, this, [this, v] {
        m_ask->deleteLater();
        // The printer's answer can change the verdict: a printer that reports no paper or an open
        // cover overrides the printed result.
        finish(printercheck::WithOwnWord(v, m_ask->word(), printercheck::Use::Print));
    });
}

void ServiceReceiptTest::giveUp()
{
    if (m_done)
        return;
    // A running follower cancels the job itself and ends the test through followed().
    if (m_follower && !m_follower->done()) {
        m_follower->giveUp(); // cancels the job and reports through followed()
        return;
    }
    if (m_printed) {
        finish(*m_printed); // printed; only the printer's answer came too late
        return;
    }
    // Reached while planning, during the first question or during sending: the job did not finish
    // in time.
    Verdict v = m_verdict;
    v.message = words::WithCause(
        words::ServiceNotPrinted(m_setup.queue),
        QStringLiteral("Yazdırma işi zamanında bitmedi. Yazıcının açık olduğunu, kağıdını ve "
                       "kablosunu kontrol edip yeniden test edin."));
    finish(v);
}

void ServiceReceiptTest::finish(Verdict v)
{
    // Only the first call counts; later results, such as a follower's report after a give-up, are
    // dropped.
    if (m_done)
        return;
    m_done = true;
    // Time from start() to the verdict, across every step.
    v.ms = m_elapsed.elapsed();
    m_verdict = v;
    emit finished();
}

} // namespace devices
