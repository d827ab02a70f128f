#pragma once

#include "devices/scaleprotocol.h"
#include "devices/verdict.h"
#include "platform/serialport.h"
#include "settings/devicesettings.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

// Reading a weight from the till's scale, and what the reading comes to.
namespace devices {

struct ScaleTiming
{
    int listenMs = 500;  // a continuous scale: the longest wait for a whole frame
    int answerMs = 1000; // a scale that is asked: the longest wait for its answer
    int settleMs = 3000; // how long a weight may move before that is a warning
    int repeatMs = 200;  // between two requests while the weight moves
};

// What one reading came to.
struct ScaleReading
{
    enum class Outcome
    {
        Frame,      // a frame that is not "in motion": stable, under zero, over capacity, a fault
        Unsettled,  // only frames in motion until the settling time ran out
        Silent,     // not a byte
        Unreadable, // bytes, but no frame of the protocol among them
        LineFailed, // the line failed (the device went away)
        Stopped
    };
    Outcome outcome = Outcome::Silent;
    std::optional<ScaleFrame> frame; // the frame that ended the reading; Unsettled: the last one
    QByteArray bytes;                // what came (the first 4 KB)
    qsizetype byteCount = 0;
    QString why;       // LineFailed: the line's reason
    QString whyDetail; // and the system's own words for it
    qint64 waitedMs = 0;
};

// Reads a weight on an open line, blocking, for a worker thread. Drops stale input, then listens
// for a continuous scale, or sends the protocol's request and waits for the answer. While the
// weight moves it keeps listening, or asks again every repeatMs, until settleMs have passed. The
// line is read in slices, so a stop ends it within 50 ms.
ScaleReading ReadScale(SerialLine& line, const ScaleProtocol& protocol, const ScaleTiming& timing,
                       const std::atomic<bool>* stop = nullptr);

// Where a scale is and how it talks.
struct ScaleSite
{
    int com = 0;
    QString device;
    int speed = 9600;
    Framing framing = Framing::EightN1;
    const ScaleProtocol* protocol = nullptr;

    QString port() const;          // "COM3"
    QString line() const;          // "9600 7E1"
    QString protocolWord() const;  // tartiprotokol: "toledo", "toledo-8n1"
    QString description() const;   // "COM3 (/dev/ttyUSB0), 9600 7E1, toledo"
    LineSettings settings() const; // the line settings it is opened at
};

// The reading as a verdict of kind "scale": a stable weight is TAMAM with the weight in kilograms;
// a weight that does not settle or stands below zero is UYARI; over capacity, the scale's own
// faults, silence, unreadable bytes and a failing line are HATA.
Verdict ScaleVerdict(const ScaleSite& site, const ScaleReading& reading, const ScaleTiming& timing);

// The scale's test from the settings (tartiport, tartihiz, tartiprotokol): checks them (a scale on
// the customer display's port is a settings error), opens the port, reads a weight and closes it.
// An empty tartiport is a till without a scale: not checked.
Verdict CheckScale(SerialPorts& ports, const ayarmodul::DeviceSettings& settings,
                   const ScaleTiming& timing = {}, const std::atomic<bool>* stop = nullptr);

} // namespace devices
