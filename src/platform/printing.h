#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QObject;

// What a print operation came to; the reason is the print system's own words.
struct PrintResult : Result
{
    PrintResult(Result r, int job = 0) : Result(std::move(r)), job(job) {}
    int job; // the job's id in the queue, once the document has ended (0 where there is none)
};

// A queue's state as the print server reports it.
struct QueueState
{
    bool ok = false;        // false: the print server could not be asked (reason says why)
    bool found = false;     // the queue exists
    int state = 0;          // IPP printer-state: 3 idle, 4 processing, 5 stopped
    bool accepting = false; // printer-is-accepting-jobs
    QStringList reasons;    // printer-state-reasons without "none"
    QString message;        // printer-state-message
    bool raw = false;       // no driver: bytes go to the device unchanged
    QString encoding;       // the queue's vorkasta-encoding option, empty when unset
    QString dots;           // its vorkasta-dots-default option: the head's width, empty when unset
    // device-uri: how the server reaches the printer (socket://, serial:, usb://, ipp://, ...).
    // It may hold a password (smb://user:pass@...): never shown as it is.
    QString deviceUri;
    QString reason; // Turkish, when !ok
};

struct PrinterList
{
    bool ok = false;   // false when no print server answers; no printer at all is an empty list
    QStringList names; // device (queue) names in the print system's order
    QString reason;
};

// Where a job stands in its queue, as the print server last told.
struct JobState
{
    bool ok = false;     // false: the print server could not be asked (reason says why)
    int state = 0;       // IPP job-state: 3 pending ... 7 canceled, 8 aborted, 9 completed
    QStringList reasons; // job-state-reasons without "none"
    QString message;     // job-printer-state-message
    QueueState queue;    // the job's queue, when asked for
    QString reason;      // Turkish, when !ok
};

// What the way out of the program could not settle: jobs that may still print, with nobody there.
struct JobsLeft
{
    QStringList jobs;  // "<queue> #<job>": handed over, not known to have ended, not cancelled
    int handOffs = 0;  // hand-offs still waiting on the server: a job may yet come of them
    int cancelled = 0; // jobs this program cancelled, on the way out or before
    QString reason;    // why, in Turkish, when something is left
    bool none() const { return jobs.isEmpty() && handOffs == 0; }
};

// The printers of the till and the one current printer of the run. Windows get it passed in,
// so a test runs them against a print server of its own.
class Printing
{
public:
    virtual ~Printing() = default;

    virtual PrinterList installedPrinters() = 0;

    // Starts as the system's default printer (empty when there is none) and stays until changed.
    virtual QString currentPrinter() = 0;
    virtual void setCurrentPrinter(const QString& name) = 0;

    // Opens a document on the current printer holding the text and a line end.
    virtual PrintResult printText(const QString& text) = 0;
    // The same on the named queue, whatever the current printer is by then.
    virtual PrintResult printTextOn(const QString& queue, const QString& text) = 0;

    // Hands the document opened last, and not yet ended, to the printer's queue. Documents end in
    // the reverse order of their opening, as tests started from another test's pump do.
    virtual PrintResult endDocument() = 0;

    // Opens and ends one document on the named queue in one call, from any thread; the job id
    // comes back. Touches neither the current printer nor the documents left open.
    // A barcode, when given, ends the receipt (CODE128 on a receipt printer, its text elsewhere).
    virtual PrintResult printDocument(const QString& queue, const QString& text, const QString& barcode) = 0;

    virtual QueueState queueState(const QString& name) = 0;

    // Asks for a job's state without waiting: `done` runs later on the event loop of `context`'s
    // thread, never from inside this call, and not at all once `context` is gone.
    virtual void askJob(const QString& printer, int job, bool withQueue, QObject* context,
                        std::function<void(const JobState&)> done) = 0;

    // Cancels a job without waiting for the answer.
    virtual void cancelJob(const QString& printer, int job) = 0;
    // Cancels a job and waits for the server's answer, on the clock, at most `limit`: for a
    // program that is about to end.
    virtual void cancelJobAndWait(const QString& printer, int job, std::chrono::milliseconds limit) = 0;

    // Sends the bytes as one raw job (no filter) to the named queue, whatever the current
    // printer is: the cash drawer's pulse goes through the receipt printer this way. The job id
    // comes back, to follow the job.
    virtual PrintResult sendRaw(const QString& queue, const QByteArray& bytes) = 0;

    // The way out of the program: every job handed over is completed or cancelled before it
    // ends. Hands nothing over from now on, waits for the hand-offs under way, cancels every job
    // the server has not recorded as ended, and waits for those cancels; each wait is bounded.
    // What could not be settled comes back, to be said.
    virtual JobsLeft endJobs() = 0;
};
