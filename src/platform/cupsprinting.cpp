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
