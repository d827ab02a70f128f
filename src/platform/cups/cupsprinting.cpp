#include "platform/cups/cupsprinting.h"

#include "base/plaintext.h"
#include "platform/cups/boundedcall.h"
#include "platform/cups/cancels.h"
#include "platform/cups/connection.h"
#include "platform/cups/ippqueries.h"
#include "platform/cups/libcups.h"
#include "platform/escpos.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <mutex>
#include <thread>

using namespace cupsclient;

namespace {

struct Opened
{
    std::shared_ptr<Connection> connection;
    int job = 0;
    QString reason;
};

} // namespace

CupsPrinting::CupsPrinting(std::chrono::milliseconds requestLimit)
    : m_limit(requestLimit), m_ledger(std::make_shared<Ledger>())
{
}

CupsPrinting::~CupsPrinting()
{
    // A document still open would otherwise sit in the queue as an unfinished job.
    while (!m_open.empty()) {
        cancelDocument(*m_ledger, std::move(m_open.back().connection), m_open.back().printer,
                       m_open.back().job, m_limit);
        m_open.pop_back();
    }
}

PrinterList CupsPrinting::installedPrinters()
{
    if (!cups().error.isEmpty())
        return {false, {}, cups().error};
    const auto limit = m_limit;
    const auto list = runBounded<PrinterList>(
        [limit] {
            PrinterList list;
            const auto c = connectToServer(limit);
            if (!c->http) {
                list.reason = c->failure;
                return list;
            }
            cups_dest_t* dests = nullptr;
            const int count = cups().cupsGetDests2(c->http, &dests);
            // An answering server without printers says "not found"; anything else with nothing
            // listed means no server answered.
            if (c->timedOut || (count == 0 && failed(cups().cupsLastError()) &&
                                cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
                list.reason = c->timedOut ? notAnswering() : unreachable(lastReason());
                cups().cupsFreeDests(count, dests);
                return list;
            }
            list.ok = true;
            for (int i = 0; i < count; ++i)
                if (!dests[i].instance) // instances are option sets of a printer, not printers
                    list.names << plaintext::Plain(QString::fromUtf8(dests[i].name));
            cups().cupsFreeDests(count, dests);
            return list;
        },
        m_limit + m_limit / 2);
    return list ? *list : PrinterList{false, {}, notAnswering()};
}

QString CupsPrinting::currentPrinter()
{
    if (!m_current && cups().error.isEmpty()) {
        const auto limit = m_limit;
        const auto found = runBounded<std::optional<QString>>(
            [limit]() -> std::optional<QString> {
                const auto c = connectToServer(limit);
                if (!c->http)
                    return std::nullopt;
                std::optional<QString> name;
                cups_dest_t* dests = nullptr;
                const int count = cups().cupsGetDests2(c->http, &dests);
                if (c->timedOut)
                    ; // no answer: asked again next time
                else if (const cups_dest_t* d = cups().cupsGetDest(nullptr, nullptr, count, dests))
                    name = QString::fromUtf8(d->name);
                else if (count > 0 || cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
                    name = QString(); // the server answered and has no default
                cups().cupsFreeDests(count, dests);
                return name;
            },
            m_limit + m_limit / 2);
        // Another test may have chosen a printer while this one waited.
        if (!m_current && found && *found)
            m_current = **found;
    }
    return m_current.value_or(QString());
}

void CupsPrinting::setCurrentPrinter(const QString& name)
{
    m_current = name;
}

PrintResult CupsPrinting::printDocument(const QString& queue, const QString& text, const QString& barcode)
{
    // Opened and ended here, with nothing left open between: the document is this call's own,
    // whichever thread asks.
    Document doc;
    PrintResult opened = openDocument(queue, text, barcode, doc);
    if (!opened)
        return opened;
    return finishDocument(std::move(doc));
}

PrintResult CupsPrinting::printText(const QString& text)
{
    return printTextOn(currentPrinter(), text);
}

PrintResult CupsPrinting::printTextOn(const QString& queue, const QString& text)
{
    Document doc;
    PrintResult opened = openDocument(queue, text, {}, doc);
    if (opened) {
        std::lock_guard lock(m_mutex);
        m_open.push_back(std::move(doc));
    }
    return opened;
}

PrintResult CupsPrinting::openDocument(const QString& queue, const QString& text, const QString& barcode,
                                       Document& doc)
{
    if (!cups().error.isEmpty())
        return Result::failed(cups().error);
    const QByteArray printer = queue.toUtf8();
    if (printer.isEmpty())
        return Result::failed(QStringLiteral("Varsayılan yazıcı yok."));

    const auto limit = m_limit;
    const auto ledger = m_ledger;
    // A connection of its own per document: a test started during another one's wait prints
    // while the first document is still open on its connection.
    const auto opened = runBounded<Opened>(
        [limit, ledger, printer, text, barcode] {
            Opened o;
            HandOff handOff(*ledger);
            if (!handOff) {
                o.reason = endingWords();
                return o;
            }
            o.connection = connectToServer(limit);
            Connection& c = *o.connection;
            if (!c.http) {
                o.reason = c.failure;
                return o;
            }
            handOff.open(&c);
            const QueueState queue = askQueue(c, printer);
            handOff.close();
            if (!queue.ok || ledger->ending()) {
                o.reason = queue.ok || c.cut ? endingWords() : queue.reason;
                return o;
            }
            escpos::Encoding encoding = queue.raw ? escpos::Encoding::Cp857 : escpos::Encoding::Text;
            if (const auto named = escpos::EncodingNamed(queue.encoding))
                encoding = *named;
            o.job = cups().cupsCreateJob(c.http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
            // Known from the moment it has a number, whatever comes next.
            if (o.job != 0 && !ledger->created(printer, o.job)) {
                cancelDocument(*ledger, std::move(o.connection), printer, o.job, limit);
                o.reason = endingWords();
                o.job = 0;
                return o;
            }
            if (o.job == 0 || c.timedOut) {
                o.reason = c.reason();
                if (o.job != 0)
                    cancelLater(ledger, std::move(o.connection), printer, o.job, limit);
                o.job = 0;
                return o;
            }
            // Receipt printers take CR LF as their line end and CUPS renders it the same on
            // driver queues.
            const QString receipt = text + QStringLiteral("\r\n");
            const QByteArray bytes = escpos::Receipt(receipt, encoding, barcode);
            const char* format = encoding == escpos::Encoding::Text ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
            handOff.open(&c);
            const bool written = cups().cupsStartDocument(c.http, printer.constData(), o.job, "fis", format,
                                                          1) == HTTP_STATUS_CONTINUE &&
                                 cups().cupsWriteRequestData(c.http, bytes.constData(),
                                                             size_t(bytes.size())) == HTTP_STATUS_CONTINUE &&
                                 !c.cut;
            handOff.close();
            if (!written) {
                o.reason = c.reason();
                cancelLater(ledger, std::move(o.connection), printer, o.job, limit);
                o.job = 0;
            }
            return o;
        },
        m_limit + m_limit / 2,
        [limit, ledger, printer](Opened& o) {
            if (o.connection)
                cancelDocument(*ledger, std::move(o.connection), printer, o.job, limit);
        });
    if (!opened)
        return Result::failed(notAnswering());
    if (!opened->reason.isEmpty())
        return Result::failed(opened->reason);
    doc = {opened->connection, printer, opened->job};
    return Result::success();
}

PrintResult CupsPrinting::endDocument()
{
    std::unique_lock lock(m_mutex);
    if (m_open.empty())
        return Result::failed(QStringLiteral("Açık belge yok."));
    Document doc = std::move(m_open.back());
    m_open.pop_back();
    lock.unlock();
    return finishDocument(std::move(doc));
}

PrintResult CupsPrinting::finishDocument(Document doc)
{
    const auto limit = m_limit;
    const auto ledger = m_ledger;
    const auto ended = runBounded<QString>(
        [limit, ledger, doc]() mutable {
            // On the way out the job, known since it was numbered, is left to be cancelled.
            HandOff handOff(*ledger);
            if (!handOff)
                return endingWords();
            handOff.open(doc.connection.get());
            // A wait that ran out may leave the last status as it was: the limit decides.
            const bool finished =
                !failed(cups().cupsFinishDocument(doc.connection->http, doc.printer.constData())) &&
                !doc.connection->timedOut && !doc.connection->cut;
            handOff.close();
            if (!finished) {
                const QString why = doc.connection->reason();
                cancelLater(ledger, std::move(doc.connection), doc.printer, doc.job, limit);
                return why;
            }
            doc.connection.reset();
            return QString();
        },
        m_limit + m_limit / 2,
        [limit, ledger, doc](QString&) {
            cancelDocument(*ledger, doc.connection, doc.printer, doc.job, limit);
        });
    if (!ended)
        return Result::failed(notAnswering());
    if (!ended->isEmpty())
        return Result::failed(*ended);
    return {Result::success(), doc.job};
}

QueueState CupsPrinting::queueState(const QString& name)
{
    QueueState q;
    if (!cups().error.isEmpty()) {
        q.reason = cups().error;
        return q;
    }
    const auto limit = m_limit;
    const QByteArray printer = name.toUtf8();
    const auto asked = runBounded<QueueState>(
        [limit, printer] {
            const auto c = connectToServer(limit);
            return askQueue(*c, printer);
        },
        m_limit + m_limit / 2);
    if (!asked) {
        q.reason = notAnswering();
        return q;
    }
    return *asked;
}

void CupsPrinting::askJob(const QString& printer, int job, bool withQueue, QObject* context,
                          std::function<void(const JobState&)> done)
{
    // Handed back through the application object, which outlives every context; the context is
    // only looked at on its own thread.
    QPointer<QObject> guard(context);
    const QByteArray name = printer.toUtf8();
    const auto limit = m_limit;
    const auto ledger = m_ledger;
    const QString loadError = cups().error;
    std::thread([guard, name, job, withQueue, limit, ledger, loadError, done = std::move(done)] {
        JobState s;
        if (!loadError.isEmpty()) {
            s.reason = loadError;
        } else {
            const auto c = connectToServer(limit);
            s = askJobOn(*c, name, job, withQueue);
        }
        // Ended for good: nothing of it is left for the way out to cancel.
        if (s.ok && (s.state == jobCanceled || s.state == jobAborted || s.state == jobCompleted))
            ledger->ended(name, job, false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, s] {
                if (guard)
                    done(s);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CupsPrinting::cancelJob(const QString& printer, int job)
{
    if (!cups().error.isEmpty())
        return;
    const QByteArray name = printer.toUtf8();
    const auto limit = m_limit;
    cancelInBackground(m_ledger,
                       [ledger = m_ledger, name, job, limit] { cancelOn(*ledger, name, job, limit); });
}

JobsLeft CupsPrinting::endJobs()
{
    JobsLeft left;
    Ledger& ledger = *m_ledger;
    std::unique_lock lock(ledger.mutex);
    ledger.closing = true;
    // A hand-off under way ends at once, or after its Create-Job, which ends within the limit;
    // a job the server numbers meanwhile is cancelled by the hand-off itself.
    for (Connection* c : ledger.cuttable)
        Ledger::cutShort(c);
    const auto margin = std::chrono::milliseconds(500);
    ledger.changed.wait_for(lock, m_limit + margin, [&] { return ledger.handOffs == 0; });
    left.handOffs = ledger.handOffs;
    const std::vector<Ledger::Job> jobs = ledger.live;
    lock.unlock();
    // Asked only with jobs to cancel: a run that printed nothing never loads libcups for it.
    if (!jobs.empty() && cups().error.isEmpty())
        for (const auto& [printer, job] : jobs)
            cancelInBackground(m_ledger, [ledger = m_ledger, printer, job, limit = m_limit] {
                cancelOn(*ledger, printer, job, limit);
            });
    lock.lock();
    // Each cancel has a connection and a request, each of them within the limit.
    ledger.changed.wait_for(lock, 2 * m_limit + margin, [&] { return ledger.cancels == 0; });
    for (const auto& [printer, job] : ledger.live)
        left.jobs << QStringLiteral("%1 #%2").arg(QString::fromUtf8(printer)).arg(job);
    left.cancelled = ledger.cancelled;
    // A hand-off still under way waits on a server that does not answer; a cancel says why.
    if (!left.none())
        left.reason = left.jobs.isEmpty() || ledger.why.isEmpty() ? notAnswering() : ledger.why;
    return left;
}

PrintResult CupsPrinting::sendRaw(const QString& queue, const QByteArray& bytes)
{
    if (!cups().error.isEmpty())
        return Result::failed(cups().error);
    const auto limit = m_limit;
    const auto ledger = m_ledger;
    const QByteArray printer = queue.toUtf8();
    struct Sent
    {
        QString reason;
        int job = 0;
    };
    const auto sent = runBounded<Sent>(
        [limit, ledger, printer, bytes] {
            HandOff handOff(*ledger);
            if (!handOff)
                return Sent{endingWords(), 0};
            auto c = connectToServer(limit);
            if (!c->http)
                return Sent{c->failure, 0};
            if (ledger->ending())
                return Sent{endingWords(), 0};
            const int job = cups().cupsCreateJob(c->http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
            if (job != 0 && !ledger->created(printer, job)) {
                cancelDocument(*ledger, std::move(c), printer, job, limit);
                return Sent{endingWords(), 0};
            }
            if (job == 0 || c->timedOut) {
                const QString why = c->reason();
                cancelDocument(*ledger, std::move(c), printer, job, limit);
                return Sent{why, 0};
            }
            handOff.open(c.get());
            const bool sent = cups().cupsStartDocument(c->http, printer.constData(), job, "ham",
                                                       CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
                              cups().cupsWriteRequestData(c->http, bytes.constData(), size_t(bytes.size())) ==
                                  HTTP_STATUS_CONTINUE &&
                              !failed(cups().cupsFinishDocument(c->http, printer.constData())) &&
                              !c->timedOut && !c->cut;
            handOff.close();
            if (!sent) {
                const QString why = c->reason();
                // That connection is mid-request: the unfinished job is cancelled over a new one.
                cancelDocument(*ledger, std::move(c), printer, job, limit);
                return Sent{why, 0};
            }
            return Sent{QString(), job};
        },
        m_limit + m_limit / 2,
        // Handed over after the caller gave up: it must not fire later, with nobody there.
        [limit, ledger, printer](Sent& late) {
            if (late.job != 0)
                cancelDocument(*ledger, nullptr, printer, late.job, limit);
        });
    if (!sent)
        return Result::failed(notAnswering());
    if (!sent->reason.isEmpty())
        return Result::failed(sent->reason);
    return {Result::success(), sent->job};
}

void CupsPrinting::cancelJobAndWait(const QString& printer, int job, std::chrono::milliseconds limit)
{
    if (!cups().error.isEmpty() || job == 0)
        return;
    // On a thread of its own: the caller waits on the clock, never longer than the limit.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    cancelInBackground(m_ledger, [ledger = m_ledger, shared, name = printer.toUtf8(), job, limit] {
        cancelOn(*ledger, name, job, limit);
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, limit, [&] { return shared->finished; });
}
