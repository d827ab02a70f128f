#pragma once

#include "devices/ownword.h"
#include "devices/verdict.h"
#include "platform/printing.h"

#include <QString>

// The printer test's rules, the same for every front-end: what a queue's state allows, how a
// receipt reaches the queue that was checked, and the words for each outcome.
namespace printercheck {

enum class Use
{
    Check, // only look: nothing is printed
    Print  // the receipt is about to be sent
};

struct QueueDecision
{
    bool send = false;        // the receipt may go to this queue
    devices::Verdict verdict; // the outcome when nothing is sent, else the queue as it was seen
    // A word on the queue's set-up that goes with whatever comes of the receipt: a code page
    // option nobody knows, the receipt then going out in the default one.
    QString note;
};

// The queue's state, judged once for everyone. A paused queue or one that refuses jobs would
// only hold the receipt: refused, nothing sent. A reason ending in "-error" is the printer's
// last report: a look alone fails on it, while a test print goes ahead (the print is what
// refreshes a stale report, and the job's own end says whether it still holds). A reason ending
// in "-warning" warns, and so does a code page option that names no known page. `nameAsUtf8`:
// the name as UTF-8 reads it, where the settings file seems saved so without its mark; a queue
// not found then says so below its first line.
QueueDecision JudgeQueue(int slot, const QString& name, const QueueState& queue, Use use,
                         const QString& nameAsUtf8 = {});

// The queue's state as words for people: "boşta, iş kabul ediyor, media-low-warning".
QString QueueDetail(const QueueState& queue);

// After the hand-off: the receipt could not be handed over. The queue's note joins the reason.
devices::Verdict NotSent(int slot, const QString& name, const QString& reason, const QString& note = {});
// After following the job: printed, or the printer's reason it was not. A printed receipt with
// a note is a warning that says it. `detail` is what the server said in its own words.
devices::Verdict Followed(int slot, const QString& name, bool printed, const QString& reason,
                          const QString& note = {}, const QString& detail = {});

// The printer's own word on its queue's verdict: after a job the server called completed
// (Use::Print) or a look without printing (Use::Check). Paper end, an open cover, an error or
// off line fail, with the cause ("Kağıt bitti. ..."), as a receipt that did not print; paper near
// end warns; a printer that could not be asked keeps the verdict, the detail saying why ("durum
// sorulamadı: ..."): many printers never answer. A user who may not open the printer's device
// is told which group to join, as a warning. A verdict that already failed only gains the detail.
devices::Verdict WithOwnWord(devices::Verdict verdict, const devices::OwnWord& word, Use use);

// The whole receipt on the named queue, whatever printer is current by then: opened, written
// and handed to the queue, ending with the scanner's test code as a barcode. The job's id comes
// back.
PrintResult HandOff(Printing& printing, const QString& queue, const QString& receipt);

} // namespace printercheck
