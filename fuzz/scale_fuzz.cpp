// What a scale's line carries: any device on a serial port, or a line at the wrong speed, sends
// arbitrary bytes. One input: the first byte picks the protocol, the second where the stream is cut
// in two reads; the rest is the stream. Frames come out whole and consistent, and reading the
// stream in two pieces finds exactly the frames reading it at once does.
#include "devices/scaleprotocol.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "scale_fuzz: %s\n", what);
        std::abort();
    }
}

void checkFrame(const devices::ScaleFrame& f)
{
    using Status = devices::ScaleFrame::Status;
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]*)?$"));
    if (!f.value.isEmpty()) {
        check(number.match(f.value).hasMatch(), "a weight that is no plain decimal");
        static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
        check(!f.value.startsWith(QLatin1Char('-')) || f.value.contains(nonZero), "a negative zero");
        check(QStringList{"kg", "g", "lb", "oz", ""}.contains(f.unit), "an unknown unit");
        const std::optional<double> kg = f.kilograms();
        check(kg && std::isfinite(*kg), "a weight without kilograms");
        check(!f.turkishWeight().contains(QLatin1Char('.')), "a point in the Turkish weight");
    } else {
        check(f.unit.isEmpty() && !f.kilograms() && f.turkishWeight().isEmpty(), "a unit without a weight");
    }
    check(f.status != Status::Stable || (!f.value.isEmpty() && !f.value.startsWith(QLatin1Char('-'))),
          "a stable frame without a weight, or below zero");
    check(f.status != Status::OverCapacity || f.value.isEmpty(), "a weight over capacity");
    check((f.status == Status::Fault) == (f.faults != 0), "faults exactly on a fault frame");
    check(f.status != Status::Fault || f.value.isEmpty(), "a weight on a fault frame");
    check((f.faults & devices::ErrorCode) || f.errorCode == 0, "an error number without its bit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::span<const devices::ScaleProtocol> all = devices::ScaleProtocols();
    const devices::ScaleProtocol& p = all[data[0] % all.size()];
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype cut = stream.size() * data[1] / 255;

    const devices::FrameScan whole = devices::ScanFrames(p, stream);
    check(whole.consumed >= 0 && whole.consumed <= stream.size(), "consumed beyond the stream");
    check(whole.consumed == 0 || stream[whole.consumed - 1] == p.end, "consumed up to no end byte");
    check(!stream.sliced(whole.consumed).contains(p.end), "an end byte left unconsumed");
    for (const devices::ScaleFrame& f : whole.frames)
        checkFrame(f);

    const devices::FrameScan first = devices::ScanFrames(p, stream.first(cut));
    const QByteArray rest = stream.sliced(first.consumed);
    const devices::FrameScan second = devices::ScanFrames(p, rest);
    check(first.frames + second.frames == whole.frames, "two reads found other frames than one");
    check(first.consumed + second.consumed == whole.consumed, "two reads used other bytes than one");
    return 0;
}
