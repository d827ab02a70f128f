#pragma once

#include "platform/cups/connection.h"
#include "platform/printing.h"

#include <QByteArray>

namespace cupsclient {

// IPP job-state values that end a job for good.
constexpr int jobCanceled = 7;
constexpr int jobAborted = 8;
constexpr int jobCompleted = 9;

// The queue's state, its raw or driver form and its vorkasta options: one request, on a worker
// thread. A queue whose name differs in letter case is not found: the till's settings name it
// exactly.
QueueState askQueue(Connection& c, const QByteArray& printer);

// The job's state and the printer's message about it, and the queue's state with it when asked.
JobState askJobOn(Connection& c, const QByteArray& printer, int job, bool withQueue);

} // namespace cupsclient
