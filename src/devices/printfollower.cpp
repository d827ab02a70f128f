#include "devices/printfollower.h"

#include "devices/words.h"
#include "platform/printing.h"

#include <QTimer>
#include <cmath>

namespace {

// IPP job-state
constexpr int jobStopped = 6;
constexpr int jobCanceled = 7;
constexpr int jobAborted = 8;
constexpr int jobCompleted = 9;

QString whyNotPrinted(const QString& printer, const JobState& s, bool outOfTime,
                      std::chrono::milliseconds limit)
{
    QStringList jobReasons;
    for (const QString& r : s.reasons)
        if (!words::InProgressReason(r))
            jobReasons << r;
    QStringList parts;
    if (outOfTime)
        parts << words::ReceiptNotOut(std::round(limit.count() / 100.0) / 10.0);
    else if (s.state == jobCanceled && jobReasons.isEmpty())
        parts << words::TurkishReason(QStringLiteral("job-canceled-by-user"), printer);
    else if (s.state == jobAborted && jobReasons.isEmpty())
        parts << words::TurkishReason(QStringLiteral("job-aborted-by-system"), printer);
    else if (s.state == jobStopped && jobReasons.isEmpty())
        parts << words::TurkishReason(QStringLiteral("job-stopped"), printer);
    for (const QString& p :
         {words::DescribeReasons({}, jobReasons, printer), words::DescribeReasons(s.message, {}, printer),
          words::DescribeReasons(s.queue.message == s.message ? QString() : s.queue.message, s.queue.reasons,
                                 printer)})
        if (!p.isEmpty() && !parts.contains(p))
            parts << p;
    return parts.join(QLatin1Char(' '));
}

// What the server said in its own words, for the detail.
QString serverSaid(const JobState& s)
{
    QStringList said;
    for (const QString& p :
         {words::ServerDetail(s.message, s.reasons),
          words::ServerDetail(s.queue.message == s.message ? QString() : s.queue.message, s.queue.reasons)})
        if (!p.isEmpty())
            said << p;
    return said.join(QStringLiteral("; "));
}

} // namespace

PrintFollower::PrintFollower(Printing& printing, const QString& printer, int job,
                             std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), m_printing(printing), m_printer(printer), m_job(job), m_limit(limit)
{
    m_next = new QTimer(this);
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, [this] { ask(false); });
    m_elapsed.start();
    ask(false);
}

void PrintFollower::ask(bool last)
{
    m_printing.askJob(m_printer, m_job, last, this, [this, last](const JobState& s) { answered(s, last); });
}

void PrintFollower::answered(const JobState& s, bool last)
{
    if (m_done)
        return;
    if (!s.ok) {
        // Not known to be gone: it must not come out later, when nobody takes it for a test.
        m_printing.cancelJob(m_printer, m_job);
        finish(false, s.reason);
        return;
    }
    if (s.state == jobCompleted) {
        finish(true, {});
        return;
    }
    const bool ended = s.state == jobStopped || s.state == jobCanceled || s.state == jobAborted;
    const bool outOfTime = !ended && m_elapsed.elapsed() >= m_limit.count();
    if (ended || outOfTime) {
        if (!last) {
            ask(true); // once more, with the queue's own reasons
            return;
        }
        // A receipt that comes out hours later, when the printer is back, would only confuse;
        // a stopped job goes on when its printer does.
        if (outOfTime || s.state == jobStopped)
            m_printing.cancelJob(m_printer, m_job);
        finish(false, whyNotPrinted(m_printer, s, outOfTime, m_limit), serverSaid(s));
        return;
    }
    // Often at first, when a local printer finishes; then at a steady pace.
    m_next->start(m_interval);
    m_interval = std::min(m_interval * 3 / 2, 100);
}

void PrintFollower::giveUp()
{
    if (m_done)
        return;
    // In the background: the program's way out waits for it (Printing::endJobs).
    m_printing.cancelJob(m_printer, m_job);
    stop();
}

void PrintFollower::stop()
{
    if (m_done)
        return;
    JobState unknown;
    finish(false, whyNotPrinted(m_printer, unknown, true, std::chrono::milliseconds(m_elapsed.elapsed())));
}

void PrintFollower::finish(bool printed, const QString& reason, const QString& detail)
{
    m_done = true;
    m_next->stop();
    emit finished(printed, reason, detail);
}
