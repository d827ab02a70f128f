#include "platform/cupsprinting.h"

#include <cups/cups.h>
#include <dlfcn.h>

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
    X(cupsServer)                                                                                            \
    X(cupsStartDocument)                                                                                     \
    X(cupsWriteRequestData)                                                                                  \
    X(httpClose)                                                                                             \
    X(httpConnect2)                                                                                          \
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

QString lastReason()
{
    return QString::fromUtf8(cups().cupsLastErrorString());
}

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

CupsPrinting::~CupsPrinting()
{
    // A document still open would otherwise sit in the queue as an unfinished job.
    while (!m_open.empty()) {
        discard(m_open.back());
        m_open.pop_back();
    }
}

PrinterList CupsPrinting::installedPrinters()
{
    PrinterList list;
    if (!cups().error.isEmpty()) {
        list.reason = cups().error;
        return list;
    }
    cups_dest_t* dests = nullptr;
    const int count = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // An answering server without printers says "not found"; anything else with nothing
    // listed means no server answered.
    if (count == 0 && failed(cups().cupsLastError()) &&
        cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        list.reason = QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı: ") + lastReason();
        cups().cupsFreeDests(count, dests);
        return list;
    }
    list.ok = true;
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance) // instances are option sets of a printer, not printers
            list.names << QString::fromUtf8(dests[i].name);
    cups().cupsFreeDests(count, dests);
    return list;
}

QString CupsPrinting::currentPrinter()
{
    if (!m_current && cups().error.isEmpty()) {
        cups_dest_t* dests = nullptr;
        const int count = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        if (const cups_dest_t* d = cups().cupsGetDest(nullptr, nullptr, count, dests))
            m_current = QString::fromUtf8(d->name);
        else if (count > 0 || cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            m_current = QString(); // the server answered and has no default
        cups().cupsFreeDests(count, dests);
    }
    return m_current.value_or(QString());
}

void CupsPrinting::setCurrentPrinter(const QString& name)
{
    m_current = name;
}

PrintResult CupsPrinting::printText(const QString& text)
{
    if (!cups().error.isEmpty())
        return {false, cups().error};
    const QByteArray printer = currentPrinter().toUtf8();
    if (printer.isEmpty())
        return {false, QStringLiteral("Varsayılan yazıcı yok.")};

    // A connection of its own per document: a test started during another one's pumps prints
    // while the first document is still open on its connection.
    http_t* http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                       cups().cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return {false, lastReason()};
    Document doc{http, printer, 0};
    doc.job = cups().cupsCreateJob(http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
    if (doc.job == 0) {
        const QString why = lastReason();
        cups().httpClose(http);
        return {false, why};
    }
    // Receipt printers take CR LF as their line end and CUPS renders it the same on driver
    // queues, so the text goes out as it stands.
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    if (cups().cupsStartDocument(http, printer.constData(), doc.job, "fis", CUPS_FORMAT_TEXT, 1) !=
            HTTP_STATUS_CONTINUE ||
        cups().cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        const QString why = lastReason();
        discard(doc);
        return {false, why};
    }
    m_open.push_back(doc);
    return {true, {}};
}

PrintResult CupsPrinting::endDocument()
{
    if (m_open.empty())
        return {false, QStringLiteral("Açık belge yok.")};
    const Document doc = m_open.back();
    m_open.pop_back();
    if (failed(cups().cupsFinishDocument(doc.http, doc.printer.constData()))) {
        const QString why = lastReason();
        discard(doc);
        return {false, why};
    }
    cups().httpClose(doc.http);
    return {true, {}};
}

void CupsPrinting::discard(const Document& doc)
{
    // The document's own connection is mid-request; cancel over the shared one.
    cups().httpClose(doc.http);
    cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, doc.printer.constData(), doc.job, 0);
}

// ---- Queue state and raw jobs for the headless checks -------------------------------------------
// Self-contained: its own handful of libcups functions, resolved from the same library, and a
// connection of its own per call, so it may run on any thread.

namespace {

#define CUPS_IPP_FUNCTIONS(X)                                                                                \
    X(cupsDoRequest)                                                                                         \
    X(httpAssembleURIf)                                                                                      \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippFindAttribute)                                                                                      \
    X(ippGetBoolean)                                                                                         \
    X(ippGetCount)                                                                                           \
    X(ippGetInteger)                                                                                         \
    X(ippGetStatusCode)                                                                                      \
    X(ippGetString)                                                                                          \
    X(ippNewRequest)

struct LibcupsIpp
{
#define VORKASTA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    CUPS_IPP_FUNCTIONS(VORKASTA_CUPS_POINTER)
#undef VORKASTA_CUPS_POINTER
    QString error;

    LibcupsIpp()
    {
        if (!cups().error.isEmpty()) {
            error = cups().error;
            return;
        }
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
        CUPS_IPP_FUNCTIONS(VORKASTA_CUPS_RESOLVE)
#undef VORKASTA_CUPS_RESOLVE
    }
};

const LibcupsIpp& cupsIpp()
{
    static const LibcupsIpp lib;
    return lib;
}

http_t* connectToServer()
{
    return cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                               cups().cupsEncryption(), 1, 10000, nullptr);
}

QString unreachableServer()
{
    return QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı: ") + lastReason();
}

} // namespace

QueueState CupsPrinting::queueState(const QString& name)
{
    QueueState q;
    const LibcupsIpp& ipp = cupsIpp();
    if (!ipp.error.isEmpty()) {
        q.reason = ipp.error;
        return q;
    }
    http_t* http = connectToServer();
    if (!http) {
        q.reason = unreachableServer();
        return q;
    }
    char uri[1024];
    ipp.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name.toUtf8().constData());
    ipp_t* request = ipp.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ipp.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state",          "printer-is-accepting-jobs",
                                         "printer-state-reasons",  "printer-state-message",
                                         "printer-make-and-model", "vorkasta-encoding-default"};
    ipp.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
    ipp_t* response = ipp.cupsDoRequest(http, request, "/");
    const ipp_status_t status = response ? ipp.ippGetStatusCode(response) : cups().cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        q.ok = true;
    } else if (!response || failed(status)) {
        q.reason = response ? lastReason() : unreachableServer();
    } else {
        q.ok = q.found = true;
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            q.state = ipp.ippGetInteger(a, 0);
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            q.accepting = ipp.ippGetBoolean(a, 0) != 0;
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < ipp.ippGetCount(a); ++i)
                if (const QString r = QString::fromUtf8(ipp.ippGetString(a, i, nullptr));
                    r != QLatin1String("none"))
                    q.reasons << r;
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            q.message = QString::fromUtf8(ipp.ippGetString(a, 0, nullptr));
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT))
            q.raw = QString::fromUtf8(ipp.ippGetString(a, 0, nullptr)) == QLatin1String("Local Raw Printer");
        if (ipp_attribute_t* a = ipp.ippFindAttribute(response, "vorkasta-encoding-default", IPP_TAG_ZERO))
            q.encoding = QString::fromUtf8(ipp.ippGetString(a, 0, nullptr));
    }
    if (response)
        ipp.ippDelete(response);
    cups().httpClose(http);
    return q;
}

PrintResult CupsPrinting::sendRaw(const QString& queue, const QByteArray& bytes)
{
    if (!cups().error.isEmpty())
        return {false, cups().error};
    http_t* http = connectToServer();
    if (!http)
        return {false, unreachableServer()};
    const QByteArray printer = queue.toUtf8();
    const int job = cups().cupsCreateJob(http, printer.constData(), "TEST PROGRAMI", 0, nullptr);
    PrintResult result{true, {}};
    if (job == 0) {
        result = {false, lastReason()};
    } else if (cups().cupsStartDocument(http, printer.constData(), job, "ham", CUPS_FORMAT_RAW, 1) !=
                   HTTP_STATUS_CONTINUE ||
               cups().cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) !=
                   HTTP_STATUS_CONTINUE ||
               failed(cups().cupsFinishDocument(http, printer.constData()))) {
        result = {false, lastReason()};
        // That connection is mid-request: cancel the unfinished job over a new one.
        cups().httpClose(http);
        http = connectToServer();
        if (http)
            cups().cupsCancelJob2(http, printer.constData(), job, 0);
    }
    if (http)
        cups().httpClose(http);
    return result;
}
// ---- end of queue state and raw jobs ------------------------------------------------------------
