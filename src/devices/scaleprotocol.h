#pragma once

#include "platform/serialport.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <string_view>

// The serial protocols of retail scales: one table, each with its framing, its request and a
// parser for its frames. The parsers are pure functions over bytes.
namespace devices {

// The two framings scales are set to: 7 data bits, even parity, 1 stop bit; or 8, none, 1.
enum class Framing
{
    SevenE1,
    EightN1
};
QString FramingName(Framing f); // "7E1", "8N1"
LineSettings LineOf(int speed, Framing f);

// What a scale reports beside (or instead of) a weight, as bits of ScaleFrame::faults.
enum ScaleFault : unsigned
{
    RamError = 1u << 0,
    RomError = 1u << 1,
    EepromError = 1u << 2,
    CalibrationError = 1u << 3,
    InitialZeroError = 1u << 4, // no zero could be taken at power-on
    OutsideZeroRange = 1u << 5, // beyond the range a zero may be taken in
    UnknownCommand = 1u << 6,   // the scale did not understand the request
    NoWeight = 1u << 7,         // a status without a weight and without a reason
    ErrorCode = 1u << 8,        // an error number, in ScaleFrame::errorCode
};

// One frame as a scale sent it.
struct ScaleFrame
{
    enum class Status
    {
        Stable,
        Motion,
        UnderZero,
        OverCapacity,
        Fault
    };
    Status status = Status::Fault;
    // The weight as a plain decimal, leading zeros dropped ("1.234", "-0.012", "250"); empty when
    // the frame carries none.
    QString value;
    QString unit; // "kg", "g", "lb" or "oz" beside a value
    unsigned faults = 0;
    int errorCode = 0;

    std::optional<double> kilograms() const;
    QString turkishWeight() const; // "1,234 kg"; empty without a value

    bool operator==(const ScaleFrame&) const = default;
};

// Reads one frame from `candidate`: the bytes after the previous end byte up to and including
// the next one. Bytes ahead of the frame (a frame joined in its middle, noise) are skipped where
// the protocol has a start byte; nothing when no well-formed frame is there.
using FrameParser = std::optional<ScaleFrame> (*)(QByteArrayView candidate);

struct ScaleProtocol
{
    const char* word;         // its word in tartiprotokol
    const char* title;        // for people
    int speed;                // the speed such scales leave the factory with
    Framing framing;          // and their framing
    std::string_view request; // what the till sends for a weight; empty: the scale sends by itself
    char end;                 // the byte that ends every frame
    FrameParser parse;

    bool continuous() const { return request.empty(); }
};

// Every protocol, in the order a search tries them at one line setting.
std::span<const ScaleProtocol> ScaleProtocols();

// The word of tartiprotokol: the protocol's word, followed by "-8n1" or "-7e1" when the scale is
// set to the framing the protocol does not usually use ("toledo", "toledo-8n1").
QString ProtocolWord(const ScaleProtocol& p, Framing f);
struct ProtocolChoice
{
    const ScaleProtocol* protocol = nullptr;
    Framing framing = Framing::EightN1;
};
// Letter case and blanks around the word do not matter; nothing for any other text.
std::optional<ProtocolChoice> ParseProtocolWord(const QString& word);
QStringList ProtocolWords(); // every word tartiprotokol may hold

// The frames in `bytes`, in order, and how many bytes they used up: everything up to the last end
// byte. The rest is the start of a frame still coming and stays for the next scan.
struct FrameScan
{
    QList<ScaleFrame> frames;
    qsizetype consumed = 0;
};
FrameScan ScanFrames(const ScaleProtocol& p, QByteArrayView bytes);

} // namespace devices
