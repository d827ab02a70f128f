/*
 * Builds and sends IPP queries over a Connection that is already open: one Get-Printer-Attributes
 * request for a queue and one Get-Job-Attributes request for a job, each asking only for the
 * attributes it reads. newRequest lays out the operation attributes, cupsDoRequest sends them, and
 * the answer is copied into a QueueState or JobState. Strings the server supplies go through
 * plaintext::Plain first. A connection that never opened, or whose wait ran out, yields a reason
 * instead of a result.
 */
#include "platform/cups/ippqueries.h"

#include "base/plaintext.h"

#include <cstddef>
#include <cstring>

namespace cupsclient {

namespace {

// Returns the attribute's first value as UTF-8, or an empty string when the attribute is missing
// or has no string value; nothing is filtered here, so callers that trim first filter afterwards.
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

// Collects every value of a multi-valued attribute and drops the IPP placeholder "none": a
// printer-state-reasons of just "none", or no such attribute, gives an empty list.
QStringList attributeKeywords(ipp_t* response, const char* name)
{
    QStringList list;
    ipp_attribute_t* a = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; a && i < cups().ippGetCount(a); ++i)
        if (const char* s = cups().ippGetString(a, i, nullptr); s && std::strcmp(s, "none") != 0)
            list << plaintext::Plain(QString::fromUtf8(s));
    return list;
}

// The URI names the queue under /printers/ on localhost; the request itself travels over the
// connection it is sent on.
QByteArray printerUri(const QByteArray& printer)
{
    char uri[HTTP_MAX_URI];
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                            cups().ippPort(), "/printers/%s", printer.constData());
    return QByteArray(uri);
}

// A request about one queue, or one of its jobs (job > 0), asking only for the attributes named;
// the target comes before what is asked, as IPP orders operation attributes.
template <std::size_t N>
ipp_t* newRequest(ipp_op_t operation, const QByteArray& printer, const char* const (&wanted)[N], int job = 0)
{
    // N comes from the array, so askQueue's nine names go out as one nine-valued
    // requested-attributes.
    ipp_t* request = cups().ippNewRequest(operation);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri(printer).constData());
    if (job > 0)
        cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(N), nullptr,
                         wanted);
    return request;
}

} // namespace

// ---- The queue's state: one request, on a worker thread. -------------------------------------
QueueState askQueue(Connection& c, const QByteArray& printer)
{
    QueueState q;
    // No connection: the reason it failed to open is returned, no request is sent, and q.ok stays
    // false.
    if (!c.http) {
        q.reason = c.failure;
        return q;
    }
    static const char* const wanted[] = {"printer-state",
                                         "printer-is-accepting-jobs",
                                         "printer-state-reasons",
                                         "printer-state-message",
                                         "printer-make-and-model",
                                         "vorkasta-encoding-default",
                                         "vorkasta-dots-default",
                                         "printer-name",
                                         "device-uri"};
    ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer, wanted);
    // cupsDoRequest frees the request; the status is read at once, before another libcups call can
    // replace it.
    ipp_t* response = cups().cupsDoRequest(c.http, request, "/");
    const ipp_status_t status = cups().cupsLastError();
    // The time limit is checked first because a wait that ran out may leave a stale status.
    // NOT_FOUND is an answer, so it gives ok with found left false.
    if (c.timedOut) {
        q.reason = notAnswering();
    } else if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        q.ok = true;
    } else if (!response || failed(status)) {
        q.reason = unreachable(lastReason());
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
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, printer, wanted, job);
    ipp_t* response = cups().cupsDoRequest(c.http, request, "/");
    // A wait that ran out, a missing answer or an error status all leave s.ok false with a reason.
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
    // The queue is asked on the same connection only after the job answered, so a dead server
    // costs one timed-out request, not two.
    if (s.ok && withQueue)
        s.queue = askQueue(c, printer);
    return s;
}

} // namespace cupsclient
