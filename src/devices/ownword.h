#pragma once

#include "devices/escposstatus.h"

#include <QString>

namespace devices {

// What a printer said of itself when asked over its queue's link (its own word, beside what the
// print server knows).
struct OwnWord
{
    enum class Outcome
    {
        NotAsked, // the link has no way to ask (IPP, driverless, ...): the server's reasons tell
        Answered, // status holds the answer
        NoAnswer, // asked, no answer in time or the link failed: why says which
        Busy,     // the print server is sending it a job, or another program holds it
        Denied    // this user may not open the printer's device: why says which group to join
    };
    Outcome outcome = Outcome::NotAsked;
    PrinterStatus status;
    QString why;  // Turkish, when not answered
    QString link; // how it was asked, for people: "TCP 127.0.0.1:9100"
    // Who answered, where its device ID tells (USB).
    QString make, model, serial;

    bool answered() const { return outcome == Outcome::Answered; }
    // "EPSON TM-T20II, seri no X4BG012345"; empty when unknown.
    QString identity() const;
};

} // namespace devices
