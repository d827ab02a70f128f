/*
 * Cancels jobs and records each outcome in the ledger. cancelOn opens a connection of its own;
 * cancelDocument first lets go of the document's connection; cancelLater runs cancelDocument on a
 * detached thread, counted in the ledger's cancels.
 */
#include "platform/cups/cancels.h"

namespace cupsclient {

void cancelOn(Ledger& ledger, const QByteArray& printer, int job, std::chrono::milliseconds limit)
{
    const auto c = connectToServer(limit);
    if (!c->http) {
        ledger.notCancelled(c->failure);
        return;
    }
    const ipp_status_t status = cups().cupsCancelJob2(c->http, printer.constData(), job, 0);
    // The time limit decides before the status does. On an expired wait the job stays live in the
    // ledger, and notAnswering becomes the reason.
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

void cancelDocument(Ledger& ledger, std::shared_ptr<Connection> document, const QByteArray& printer, int job,
                    std::chrono::milliseconds limit)
{
    // Released first, so the document's connection closes before the cancel whenever this was its
    // last owner. A job of 0 was never numbered, so nothing is cancelled.
    document.reset();
    if (job != 0)
        cancelOn(ledger, printer, job, limit);
}

void cancelLater(const std::shared_ptr<Ledger>& ledger, std::shared_ptr<Connection> document,
                 const QByteArray& printer, int job, std::chrono::milliseconds limit)
{
    cancelInBackground(ledger, [ledger, document = std::move(document), printer, job, limit]() mutable {
        cancelDocument(*ledger, std::move(document), printer, job, limit);
    });
}

} // namespace cupsclient
