#include "platform/cupsprinting.h"

#include "base/plaintext.h"
#include "platform/escpos.h"
#include "platform/serverwords.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cups/cups.h>
#include <dlfcn.h>
#include <mutex>
#include <sys/socket.h>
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
    X(httpGetFd)                                                                                             \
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

// The C library's words in English whatever the locale, so that the table knows them: a Turkish
// message is quoted as not ours.
QString systemWords(int err)
{
    const char* said = ::strerrordesc_np(err);
    return said ? QString::fromUtf8(said) : QStringLiteral("hata %1").arg(err);
}

QString lastReason()
{
    return inTurkish(plaintext::Plain(QString::fromUtf8(cups().cupsLastErrorString())));
}

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// IPP job-state values that end a job for good.
constexpr int jobCanceled = 7;
constexpr int jobAborted = 8;
constexpr int jobCompleted = 9;

// A function, not a static: a worker may still ask for it while the program ends.
QString notAnswering()
{
    return QStringLiteral("Yazdırma sunucusu (CUPS) yanıt vermiyor");
}

QString unreachable(const QString& why)
{
    return QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı: ") + why;
}

QString endingWords()
{
    return QStringLiteral("Program kapanıyor; yazdırma sunucusuna iş verilmedi");
}

} // namespace

// Opened, used and closed on worker threads, one at a time.
struct CupsPrinting::Connection
{
    http_t* http = nullptr;
    std::atomic<bool> timedOut{false};
    std::atomic<bool> cut{false}; // cut short by the program's way out
    QString failure;              // why it did not open

    ~Connection()
    {
        if (http)
            cups().httpClose(http);
    }
    // Why the last request on it failed: the way out, its time limit, or the server's own words.
    QString reason() const { return cut ? endingWords() : timedOut ? notAnswering() : lastReason(); }
};

// The jobs this program handed over, from the moment the server numbered each until it is known
// to have ended or was cancelled, and the hand-offs under way: what the way out settles. Shared
// with the workers, which may outlive the printing object.
struct CupsPrinting::Ledger
{
    using Job = std::pair<QByteArray, int>;

    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    int handOffs = 0; // hand-offs under way: each may yet get a job from the server
    int cancels = 0;  // cancels on their way to the server
    int cancelled = 0;
    std::vector<Job> live;
    std::vector<Connection*> cuttable; // hand-offs' connections the way out may cut short
    QString why;                       // why the last cancel did not get through

    // Ends the wait of a request on it at once; only the descriptor is touched, while the
    // connection is registered (and so open).
    static void cutShort(Connection* c)
    {
        c->cut = true;
        ::shutdown(cups().httpGetFd(c->http), SHUT_RDWR);
    }

    // False once the program is on its way out: nothing more is handed over.
    bool beginHandOff()
    {
        std::lock_guard lock(mutex);
        if (closing)
            return false;
        ++handOffs;
        return true;
    }
    void endHandOff()
    {
        std::lock_guard lock(mutex);
        --handOffs;
        changed.notify_all();
    }
    bool ending()
    {
        std::lock_guard lock(mutex);
        return closing;
    }
    // A job the server has just numbered. False when the program is on its way out meanwhile:
    // the hand-off then goes no further and cancels it itself.
    bool created(const QByteArray& printer, int job)
    {
        std::lock_guard lock(mutex);
        live.emplace_back(printer, job);
        return !closing;
    }
    void ended(const QByteArray& printer, int job, bool byCancel)
    {
        std::lock_guard lock(mutex);
        if (const auto it = std::find(live.begin(), live.end(), Job(printer, job)); it != live.end()) {
            live.erase(it);
            cancelled += byCancel;
        }
        changed.notify_all();
    }
    void notCancelled(const QString& reason)
    {
        std::lock_guard lock(mutex);
        why = reason;
    }
};

namespace {

using Connection = CupsPrinting::Connection;
using Ledger = CupsPrinting::Ledger;

// One hand-off, counted while it runs: the way out waits for it. Its connection may be cut
// short meanwhile (open() to close()), except while Create-Job waits for its answer: that
// answer is the job's number, which the way out needs to cancel it. Before it there is no job,
// after it the number is known.
class HandOff
{
public:
    explicit HandOff(Ledger& ledger) : m_ledger(ledger), m_on(ledger.beginHandOff()) {}
    ~HandOff()
    {
        close();
        if (m_on)
            m_ledger.endHandOff();
    }
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;
    explicit operator bool() const { return m_on; }

    // From now on the way out may cut the connection; at once when it has begun.
    void open(Connection* c)
    {
        close();
        if (!c || !c->http)
            return;
        std::lock_guard lock(m_ledger.mutex);
        m_connection = c;
        m_ledger.cuttable.push_back(c);
        if (m_ledger.closing)
            Ledger::cutShort(c);
    }
    // Before the connection goes elsewhere (or away), or a request that must not be cut.
    void close()
    {
        if (!m_connection)
            return;
        std::lock_guard lock(m_ledger.mutex);
        std::erase(m_ledger.cuttable, m_connection);
        m_connection = nullptr;
    }

private:
    Ledger& m_ledger;
    bool m_on;
    Connection* m_connection = nullptr;
};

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
        c->failure = unreachable(inTurkish(systemWords(errno)));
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

// Cancels the job over a connection of its own; the ledger learns whether the server took it.
void cancelOn(Ledger& ledger, const QByteArray& printer, int job, std::chrono::milliseconds limit)
{
    const auto c = connectToServer(limit);
    if (!c->http) {
        ledger.notCancelled(c->failure);
        return;
    }
    const ipp_status_t status = cups().cupsCancelJob2(c->http, printer.constData(), job, 0);
    if (c->timedOut)
        ledger.notCancelled(notAnswering());
    else if (!failed(status))
        ledger.ended(printer, job, true);
    // Ended meanwhile (completed, say), or no longer known to the server: nothing left to print.
    else if (status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_NOT_FOUND)
        ledger.ended(printer, job, false);
    else
        ledger.notCancelled(lastReason());
}

// The job's queue is gone with its document's connection closed; a fresh connection cancels it.
void cancelDocument(Ledger& ledger, std::shared_ptr<Connection> document, const QByteArray& printer, int job,
                    std::chrono::milliseconds limit)
{
    document.reset();
    if (job != 0)
        cancelOn(ledger, printer, job, limit);
}

// Counted in the ledger while on its way; never waits for it here.
template <typename Work> void cancelInBackground(const std::shared_ptr<Ledger>& ledger, Work work)
{
    {
        std::lock_guard lock(ledger->mutex);
        ++ledger->cancels;
    }
    std::thread([ledger, work = std::move(work)]() mutable {
        work();
        std::lock_guard lock(ledger->mutex);
        --ledger->cancels;
        ledger->changed.notify_all();
    }).detach();
}

// The failure is reported now; the cancel may wait on a server that has stopped answering.
void cancelLater(const std::shared_ptr<Ledger>& ledger, std::shared_ptr<Connection> document,
                 const QByteArray& printer, int job, std::chrono::milliseconds limit)
{
    cancelInBackground(ledger, [ledger, document = std::move(document), printer, job, limit]() mutable {
        cancelDocument(*ledger, std::move(document), printer, job, limit);
    });
}

QString rawAttributeText(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* s = a ? cups().ippGetString(a, 0, nullptr) : nullptr;
    return s ? QString::fromUtf8(s) : QString();
}

// What the server says is anyone's who may set a queue's message or options (cupsdisable -r,
// lpadmin, a backend): plain text before it goes anywhere.
QString attributeText(ipp_t* response, const char* name)
{
    return plaintext::Plain(rawAttributeText(response, name));
}

QStringList attributeKeywords(ipp_t* response, const char* name)
{
    QStringList list;
    ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; a && i < cups().ippGetCount(a); ++i)
        if (const char* s = cups().ippGetString(a, i, nullptr); s && std::strcmp(s, "none") != 0)
            list << plaintext::Plain(QString::fromUtf8(s));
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
    static const char* const wanted[] = {"printer-state",
                                         "printer-is-accepting-jobs",
                                         "printer-state-reasons",
                                         "printer-state-message",
                                         "printer-make-and-model",
                                         "vorkasta-encoding-default",
                                         "vorkasta-dots-default",
                                         "printer-name",
                                         "device-uri"};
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
        // Blanks around a known name still name it.
        q.encoding = plaintext::Plain(rawAttributeText(response, "vorkasta-encoding-default").trimmed());
        q.dots = plaintext::Plain(rawAttributeText(response, "vorkasta-dots-default").trimmed());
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
