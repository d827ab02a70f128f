#include "platform/cupsprinting.h"

#include "platform/escpos.h"
#include "platform/serverwords.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cups/cups.h>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

// libcups, and the TLS, Kerberos and Avahi libraries it brings, cost the console several
// milliseconds at every start; it is loaded when printing is first asked for instead.
#define CUPS_FUNCTIONS(X)                                                                                    \
    X(cupsCancelJob2)                                                                                        \
    X(cupsCreateJob)                                                                                         \
    X(cupsEncryption)                                                                                        \
    X(cupsFinishDocument)                                                                                    \
    X(cupsFreeDests)                                                                                         \
    X(cupsGetDest)                                                                                           \
    X(cupsGetDests2)                                                                                         \
    X(cupsLastError)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsDoRequest)                                                                                         \
    X(cupsServer)                                                                                            \
    X(cupsStartDocument)                                                                                     \
    X(cupsWriteRequestData)                                                                                  \
    X(httpClose)                                                                                             \
    X(httpAssembleURIf)                                                                                      \
    X(httpConnect2)                                                                                          \
    X(httpSetTimeout)                                                                                        \
    X(ippAddInteger)                                                                                         \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippFindAttribute)                                                                                      \
    X(ippGetBoolean)                                                                                         \
    X(ippGetCount)                                                                                           \
    X(ippGetInteger)                                                                                         \
    X(ippGetString)                                                                                          \
    X(ippNewRequest)                                                                                         \
    X(ippPort)

struct Libcups
{
#define VORKASTA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    CUPS_FUNCTIONS(VORKASTA_CUPS_POINTER)
#undef VORKASTA_CUPS_POINTER
    QString error; // why it could not be loaded; empty once loaded

    Libcups()
    {
        void* lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            error = QStringLiteral("CUPS kitaplığı yüklenemedi: ") + QString::fromLocal8Bit(::dlerror());
            return;
        }
#define VORKASTA_CUPS_RESOLVE(name)                                                                          \
    name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));                                         \
    if (!name) {                                                                                             \
        error = QStringLiteral("CUPS kitaplığında eksik işlev: " #name);                                     \
        return;                                                                                              \
    }
        CUPS_FUNCTIONS(VORKASTA_CUPS_RESOLVE)
#undef VORKASTA_CUPS_RESOLVE
    }
};

// Loaded once, at the first call, and kept for the run.
const Libcups& cups()
{
    static const Libcups lib;
    return lib;
}

// CUPS's own words, in Turkish where they are known ones.
QString inTurkish(const QString& said)
{
    const QString words = ServerWords(said);
    return words.isEmpty() ? said : words;
}

QString lastReason()
{
    return inTurkish(QString::fromUtf8(cups().cupsLastErrorString()));
}

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// A function, not a static: a worker may still ask for it while the program ends.
QString notAnswering()
{
    return QStringLiteral("Yazdırma sunucusu (CUPS) yanıt vermiyor");
}

QString unreachable(const QString& why)
{
    return QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı: ") + why;
}

} // namespace

// Opened, used and closed on worker threads, one at a time.
struct CupsPrinting::Connection
{
    http_t* http = nullptr;
    std::atomic<bool> timedOut{false};
    QString failure; // why it did not open

    ~Connection()
    {
        if (http)
            cups().httpClose(http);
    }
    // Why the last request on it failed: its time limit, or the server's own words.
    QString reason() const { return timedOut ? notAnswering() : lastReason(); }
};

namespace {

using Connection = CupsPrinting::Connection;

int giveUp(http_t*, void* connection)
{
    static_cast<Connection*>(connection)->timedOut = true;
    return 0; // no second wait
}

// Runs on a worker thread. A hung server accepts the connection and then says nothing: each
// wait for it ends after the limit.
std::shared_ptr<Connection> connectToServer(std::chrono::milliseconds limit)
{
    auto c = std::make_shared<Connection>();
    c->http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                  cups().cupsEncryption(), 1, int(limit.count()), nullptr);
    if (!c->http) {
        c->failure = unreachable(inTurkish(QString::fromLocal8Bit(std::strerror(errno))));
        return c;
    }
    cups().httpSetTimeout(c->http, double(limit.count()) / 1000.0, giveUp, c.get());
    return c;
}

// Runs `work` on a thread of its own. On the event loop's thread the caller waits in a nested
// event loop, so the windows repaint and take clicks; elsewhere it simply waits. Nothing comes
// back when `work` outlasts `wait`: `orphan` then gets its result on the worker, to undo it.
template <class R>
std::optional<R> runBounded(std::function<R()> work, std::chrono::milliseconds wait,
                            std::function<void(R&)> orphan = {})
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return work(); // no window to keep answering; each wait inside is limited all the same

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<R> result;
        QEventLoop* loop = nullptr;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    {
        std::lock_guard lock(shared->mutex);
        shared->loop = &loop;
    }
    std::thread([shared, work = std::move(work), orphan = std::move(orphan)] {
        R r = work();
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) {
            if (orphan)
                orphan(r);
            return;
        }
        shared->result = std::move(r);
        shared->done.notify_all();
        if (shared->loop)
            QMetaObject::invokeMethod(shared->loop, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(wait);
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::unique_lock lock(shared->mutex);
        if (shared->result || !deadline.isActive() || std::chrono::steady_clock::now() >= end) {
            shared->loop = nullptr;
            shared->abandoned = !shared->result;
            return std::move(shared->result);
        }
        lock.unlock();
        // Once the application quits, every nested loop returns at once (with -1): the rest of
        // the wait is on the clock, not a spinning loop.
        if (loop.exec() == -1) {
            lock.lock();
            shared->done.wait_until(lock, end, [&] { return shared->result.has_value(); });
        }
    }
}

void cancelOn(http_t* http, const QByteArray& printer, int job)
{
    cups().cupsCancelJob2(http, printer.constData(), job, 0);
}

// The job's queue is gone with its document's connection closed; a fresh connection cancels it.
void cancelDocument(std::shared_ptr<Connection> document, const QByteArray& printer, int job,
                    std::chrono::milliseconds limit)
{
    document.reset();
    if (job == 0)
        return;
    const auto c = connectToServer(limit);
    if (c->http)
        cancelOn(c->http, printer, job);
}

// Cancels still on their way to the server. The program may end right after reporting a
// failure; it waits for these first, or a receipt it gave up on could print later. Never freed:
// a cancel's thread may outlive the statics.
struct Cancels
{
    std::mutex mutex;
    std::condition_variable settled;
    int running = 0;
};

Cancels& cancels()
{
    static auto* c = new Cancels;
    return *c;
}

template <typename Work> void cancelInBackground(Work work)
{
    Cancels& c = cancels();
    {
        std::lock_guard lock(c.mutex);
        ++c.running;
    }
    std::thread([work = std::move(work), &c]() mutable {
        work();
        std::lock_guard lock(c.mutex);
        --c.running;
        c.settled.notify_all();
    }).detach();
}

// The failure is reported now; the cancel may wait on a server that has stopped answering.
void cancelLater(std::shared_ptr<Connection> document, const QByteArray& printer, int job,
                 std::chrono::milliseconds limit)
{
    cancelInBackground([document = std::move(document), printer, job, limit]() mutable {
        cancelDocument(std::move(document), printer, job, limit);
    });
}

QString attributeText(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* s = a ? cups().ippGetString(a, 0, nullptr) : nullptr;
    return s ? QString::fromUtf8(s) : QString();
}

QStringList attributeKeywords(ipp_t* response, const char* name)
{
    QStringList list;
    ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; a && i < cups().ippGetCount(a); ++i)
        if (const char* s = cups().ippGetString(a, i, nullptr); s && std::strcmp(s, "none") != 0)
            list << QString::fromUtf8(s);
    return list;
}

QByteArray printerUri(const QByteArray& printer)
{
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                            cups().ippPort(), "/printers/%s", printer.constData());
    return QByteArray(uri);
}

// ---- The queue's state: one request, on a worker thread. -------------------------------------
QueueState askQueue(Connection& c, const QByteArray& printer)
{
    QueueState q;
    if (!c.http) {
        q.reason = c.failure;
        return q;
    }
    ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri(printer).constData());
    static const char* const wanted[] = {"printer-state",          "printer-is-accepting-jobs",
                                         "printer-state-reasons",  "printer-state-message",
                                         "printer-make-and-model", "vorkasta-encoding-default",
                                         "printer-name",           "device-uri"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cups().cupsDoRequest(c.http, request, "/");
    const ipp_status_t status = cups().cupsLastError();
    if (c.timedOut) {
        q.reason = notAnswering();
    } else if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        q.ok = true;
    } else if (!response || failed(status)) {
        q.reason = c.timedOut ? notAnswering() : unreachable(lastReason());
    } else if (attributeText(response, "printer-name") != QString::fromUtf8(printer)) {
        // CUPS finds a queue whatever the letter case; the till's settings name it exactly.
        q.ok = true;
    } else {
        q.ok = true;
        q.found = true;
        if (ipp_attribute_t* a = cups().ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            q.state = cups().ippGetInteger(a, 0);
        if (ipp_attribute_t* a =
                cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            q.accepting = cups().ippGetBoolean(a, 0) != 0;
        q.reasons = attributeKeywords(response, "printer-state-reasons");
        q.message = attributeText(response, "printer-state-message");
        // A queue without a driver: lpadmin -m raw, or no model at all.
        const QString model = attributeText(response, "printer-make-and-model");
        q.raw = model.isEmpty() || model == QLatin1String("Local Raw Printer");
        q.encoding = attributeText(response, "vorkasta-encoding-default");
        q.deviceUri = attributeText(response, "device-uri");
    }
    cups().ippDelete(response);
    return q;
}
// -----------------------------------------------------------------------------------------------

JobState askJobOn(Connection& c, const QByteArray& printer, int job, bool withQueue)
{
    JobState s;
    if (!c.http) {
        s.reason = c.failure;
        return s;
    }
    ipp_t* request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri(printer).constData());
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cups().cupsDoRequest(c.http, request, "/");
    if (c.timedOut || !response || failed(cups().cupsLastError())) {
        s.reason = c.timedOut ? notAnswering() : unreachable(lastReason());
    } else {
        s.ok = true;
        if (ipp_attribute_t* a = cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            s.state = cups().ippGetInteger(a, 0);
        s.reasons = attributeKeywords(response, "job-state-reasons");
        s.message = attributeText(response, "job-printer-state-message");
    }
    cups().ippDelete(response);
    if (s.ok && withQueue)
        s.queue = askQueue(c, printer);
    return s;
}

struct Opened
{
    std::shared_ptr<Connection> connection;
    int job = 0;
    QString reason;
};

} // namespace

CupsPrinting::CupsPrinting(std::chrono::milliseconds requestLimit) : m_limit(requestLimit) {}

CupsPrinting::~CupsPrinting()
{
    // A document still open would otherwise sit in the queue as an unfinished job.
    while (!m_open.empty()) {
        cancelDocument(std::move(m_open.back().connection), m_open.back().printer, m_open.back().job,
                       m_limit);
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
                    list.names << QString::fromUtf8(dests[i].name);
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
    // A connection of its own per document: a test started during another one's wait prints
    // while the first document is still open on its connection.
    const auto opened = runBounded<Opened>(
        [limit, printer, text, barcode] {
            Opened o;
            o.connection = connectToServer(limit);
            Connection& c = *o.connection;
            if (!c.http) {
                o.reason = c.failure;
                return o;
            }
            const QueueState queue = askQueue(c, printer);
            if (!queue.ok) {
                o.reason = queue.reason;
                return o;
            }
            escpos::Encoding encoding = queue.raw ? escpos::Encoding::Cp857 : escpos::Encoding::Text;
            if (const auto named = escpos::EncodingNamed(queue.encoding))
                encoding = *named;
            o.job = cups().cupsCreateJob(c.http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
            if (o.job == 0 || c.timedOut) {
                o.reason = c.reason();
                if (o.job != 0)
                    cancelLater(std::move(o.connection), printer, o.job, limit);
                o.job = 0;
                return o;
            }
            // Receipt printers take CR LF as their line end and CUPS renders it the same on
            // driver queues.
            const QString receipt = text + QStringLiteral("\r\n");
            const QByteArray bytes = escpos::Receipt(receipt, encoding, barcode);
            const char* format = encoding == escpos::Encoding::Text ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
            if (cups().cupsStartDocument(c.http, printer.constData(), o.job, "fis", format, 1) !=
                    HTTP_STATUS_CONTINUE ||
                cups().cupsWriteRequestData(c.http, bytes.constData(), size_t(bytes.size())) !=
                    HTTP_STATUS_CONTINUE) {
                o.reason = c.reason();
                cancelLater(std::move(o.connection), printer, o.job, limit);
                o.job = 0;
            }
            return o;
        },
        m_limit + m_limit / 2,
        [limit, printer](Opened& o) {
            if (o.connection)
                cancelDocument(std::move(o.connection), printer, o.job, limit);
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
    const auto ended = runBounded<QString>(
        [limit, doc]() mutable {
            // A wait that ran out may leave the last status as it was: the limit decides.
            if (failed(cups().cupsFinishDocument(doc.connection->http, doc.printer.constData())) ||
                doc.connection->timedOut) {
                const QString why = doc.connection->reason();
                cancelLater(std::move(doc.connection), doc.printer, doc.job, limit);
                return why;
            }
            doc.connection.reset();
            return QString();
        },
        m_limit + m_limit / 2,
        [limit, doc](QString&) { cancelDocument(doc.connection, doc.printer, doc.job, limit); });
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
    const QString loadError = cups().error;
    std::thread([guard, name, job, withQueue, limit, loadError, done = std::move(done)] {
        JobState s;
        if (!loadError.isEmpty()) {
            s.reason = loadError;
        } else {
            const auto c = connectToServer(limit);
            s = askJobOn(*c, name, job, withQueue);
        }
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
    cancelInBackground([name, job, limit] {
        const auto c = connectToServer(limit);
        if (c->http)
            cancelOn(c->http, name, job);
    });
}

bool CupsPrinting::cancelsSent(std::chrono::milliseconds wait)
{
    Cancels& c = cancels();
    std::unique_lock lock(c.mutex);
    return c.settled.wait_for(lock, wait, [&] { return c.running == 0; });
}

PrintResult CupsPrinting::sendRaw(const QString& queue, const QByteArray& bytes)
{
    if (!cups().error.isEmpty())
        return Result::failed(cups().error);
    const auto limit = m_limit;
    const QByteArray printer = queue.toUtf8();
    struct Sent
    {
        QString reason;
        int job = 0;
    };
    const auto sent = runBounded<Sent>(
        [limit, printer, bytes] {
            auto c = connectToServer(limit);
            if (!c->http)
                return Sent{c->failure, 0};
            const int job = cups().cupsCreateJob(c->http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
            if (job == 0 || c->timedOut)
                return Sent{c->reason(), 0};
            if (cups().cupsStartDocument(c->http, printer.constData(), job, "ham", CUPS_FORMAT_RAW, 1) !=
                    HTTP_STATUS_CONTINUE ||
                cups().cupsWriteRequestData(c->http, bytes.constData(), size_t(bytes.size())) !=
                    HTTP_STATUS_CONTINUE ||
                failed(cups().cupsFinishDocument(c->http, printer.constData())) || c->timedOut) {
                const QString why = c->reason();
                // That connection is mid-request: the unfinished job is cancelled over a new one.
                cancelDocument(std::move(c), printer, job, limit);
                return Sent{why, 0};
            }
            return Sent{QString(), job};
        },
        m_limit + m_limit / 2,
        // Handed over after the caller gave up: it must not fire later, with nobody there.
        [limit, printer](Sent& late) {
            if (late.job != 0)
                cancelDocument(nullptr, printer, late.job, limit);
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
    cancelInBackground([shared, name = printer.toUtf8(), job, limit] {
        const auto c = connectToServer(limit);
        if (c->http)
            cancelOn(c->http, name, job);
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, limit, [&] { return shared->finished; });
}
