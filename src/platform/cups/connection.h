#pragma once

#include "platform/cups/libcups.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

namespace cupsclient {

// CUPS's own words, in Turkish where they are known ones.
QString inTurkish(const QString& said);
// Why libcups's last request on this thread failed, in those words.
QString lastReason();
bool failed(ipp_status_t status);

// "Yazdırma sunucusu (CUPS) yanıt vermiyor": the time limit of a request ran out.
QString notAnswering();
// The server could not be reached, and why.
QString unreachable(const QString& why);
// Nothing more is handed over once the program is on its way out.
QString endingWords();

// Opened, used and closed on worker threads, one at a time.
struct Connection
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

// Runs on a worker thread. A hung server accepts the connection and then says nothing: each
// wait for it ends after the limit.
std::shared_ptr<Connection> connectToServer(std::chrono::milliseconds limit);

} // namespace cupsclient
