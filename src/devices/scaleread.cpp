/*
 * Reads one weight from a scale over a serial line and turns the result into a Verdict. CheckScale
 * checks the stored settings (port, protocol word, speed), makes sure the scale does not sit on
 * the display's port, opens the line, runs ReadScale, closes the line and hands the reading to
 * ScaleVerdict. ReadScale sends the protocol's request, reads in short slices, cuts the bytes into
 * frames with ScanFrames and stops at the first frame not in motion or when its time runs out.
 * ScaleSite carries the chosen port, device, speed, framing and protocol between these steps.
 */
#include "devices/scaleread.h"

#include "devices/displaysession.h"
#include "devices/words.h"
#include "platform/comports.h"
#include "settings/storedport.h"

#include <QElapsedTimer>
#include <algorithm>

namespace devices {

namespace {

// The longest single read wait, so the stop flag and a due request are looked at again within
// about this many milliseconds.
constexpr int sliceMs = 50;
// Cap on the raw bytes kept for the verdict's search for another protocol; byteCount still counts
// every byte.
constexpr qsizetype keptBytes = 4096;

} // namespace

// `stop` may be null. Frame at the first frame not in motion; Unsettled when only moving frames
// came; Silent with no byte at all; Unreadable with bytes but no frame; LineFailed on a write or
// read error, with why and whyDetail taken from the line.
ScaleReading ReadScale(SerialLine& line, const ScaleProtocol& protocol, const ScaleTiming& timing,
                       const std::atomic<bool>* stop)
{
    ScaleReading r;
    QElapsedTimer clock;
    clock.start();
    const auto finish = [&](ScaleReading::Outcome outcome) {
        r.outcome = outcome;
        r.waitedMs = clock.elapsed();
        return r;
    };
    const QByteArray request(protocol.request.data(), qsizetype(protocol.request.size()));
    const auto ask = [&] {
        const SerialResult sent = line.write(request);
        if (!sent) {
            r.why = sent.reason;
            r.whyDetail = sent.detail;
        }
        return bool(sent);
    };

    // Bytes left from before the request would otherwise be read as its answer.
    line.discardInput();
    if (!protocol.continuous() && !ask())
        return finish(ScaleReading::Outcome::LineFailed);
    // A continuous scale gets listenMs to send a frame by itself; a scale that is asked gets
    // answerMs to answer.
    const int frameWait = protocol.continuous() ? timing.listenMs : timing.answerMs;
    qint64 frameDeadline = frameWait;
    qint64 askAgainAt = -1; // when to ask again while the weight moves; -1: not
    QByteArray pending;     // the start of a frame still coming
    for (;;) {
        if (stop && stop->load())
            return finish(ScaleReading::Outcome::Stopped);
        qint64 now = clock.elapsed();
        if (askAgainAt >= 0 && now >= askAgainAt) {
            askAgainAt = -1;
            if (!ask())
                return finish(ScaleReading::Outcome::LineFailed);
            frameDeadline = now + timing.answerMs;
        }
        // A due request bounds the wait before the frame deadline does; e.g. with answerMs 1000
        // and nothing arriving, the loop leaves at 1000 ms.
        const qint64 until = askAgainAt >= 0 ? askAgainAt : frameDeadline;
        if (now >= until)
            break;
        QByteArray got;
        if (const SerialResult read = line.read(got, int(std::min<qint64>(until - now, sliceMs))); !read) {
            r.why = read.reason;
            r.whyDetail = read.detail;
            return finish(ScaleReading::Outcome::LineFailed);
        }
        if (got.isEmpty())
            continue;
        r.byteCount += got.size();
        if (r.bytes.size() < keptBytes)
            r.bytes += got.left(keptBytes - r.bytes.size());
        pending += got;
        const FrameScan scan = ScanFrames(protocol, pending);
        // Only the bytes the frames used are dropped; the start of a frame still coming stays for
        // the next scan.
        pending.remove(0, scan.consumed);
        // Each frame overwrites r.frame, so an Unsettled result carries the last moving weight.
        for (const ScaleFrame& f : scan.frames) {
            r.frame = f;
            if (f.status != ScaleFrame::Status::Motion)
                return finish(ScaleReading::Outcome::Frame);
        }
        if (scan.frames.isEmpty())
            continue;
        // Only frames in motion: wait for the weight to settle, within its time.
        now = clock.elapsed();
        // settleMs counts from the start of the reading, not from the first moving frame: with
        // settleMs 3000, a moving frame at 3100 ms ends it.
        if (now >= timing.settleMs)
            return finish(ScaleReading::Outcome::Unsettled);
        // A continuous scale gets a fresh listen window; an asked one is asked again after
        // repeatMs, but no later than settleMs (now 2800, repeatMs 500, settleMs 3000: asked at
        // 3000).
        if (protocol.continuous())
            frameDeadline = now + timing.listenMs;
        else
            askAgainAt = std::min<qint64>(now + timing.repeatMs, timing.settleMs);
    }
    // The time ran out after moving frames only; without any frame, whether bytes came tells
    // Silent from Unreadable.
    if (r.frame)
        return finish(ScaleReading::Outcome::Unsettled);
    return finish(r.byteCount == 0 ? ScaleReading::Outcome::Silent : ScaleReading::Outcome::Unreadable);
}

QString ScaleSite::port() const
{
    return QStringLiteral("COM%1").arg(com);
}

QString ScaleSite::line() const
{
    return QStringLiteral("%1 %2").arg(speed).arg(FramingName(framing));
}

QString ScaleSite::protocolWord() const
{
    return protocol ? ProtocolWord(*protocol, framing) : QString();
}

QString ScaleSite::description() const
{
    // Reads as "COM3 (device), 9600 7E1, toledo", with the protocol word carrying the framing
    // suffix when it differs.
    return QStringLiteral("%1 (%2), %3, %4").arg(port(), device, line(), protocolWord());
}

LineSettings ScaleSite::settings() const
{
    return LineOf(speed, framing);
}

// Outcomes that set no state here keep the state Verdict::Of gave; `site.protocol` must be set,
// since Silent reads it.
Verdict ScaleVerdict(const ScaleSite& site, const ScaleReading& reading, const ScaleTiming& timing)
{
    Verdict v = Verdict::Of(QStringLiteral("scale"), std::nullopt, site.port());
    v.detail = site.description();
    using Outcome = ScaleReading::Outcome;
    using Status = ScaleFrame::Status;
    switch (reading.outcome) {
    case Outcome::Frame: {
        // ReadScale returns Frame only after storing that frame, so the optional is filled here.
        const ScaleFrame& f = *reading.frame;
        switch (f.status) {
        case Status::Stable:
            v.state = State::Ok;
            v.message = words::ScaleRead(f.turkishWeight());
            v.weight = f.kilograms();
            break;
        case Status::UnderZero:
            v.state = State::Warning;
            v.message = words::ScaleUnderZero(f.turkishWeight());
            v.weight = f.kilograms();
            break;
        case Status::OverCapacity:
            v.message = words::ScaleOverCapacity();
            break;
        case Status::Fault:
        case Status::Motion: // never ends a reading
            v.message = words::ScaleFault(f.faults, f.errorCode);
            break;
        }
        break;
    }
    case Outcome::Unsettled:
        v.state = State::Warning;
        v.message = words::ScaleUnsettled(timing.settleMs,
                                          reading.frame ? reading.frame->turkishWeight() : QString());
        break;
    case Outcome::Silent:
        v.message = words::ScaleSilent(site.port(), site.line(),
                                       site.protocol->continuous() ? timing.listenMs : timing.answerMs);
        break;
    case Outcome::Unreadable: {
        // Bytes that another protocol reads mean a scale set to that one.
        QString other;
        // The kept bytes (at most keptBytes) are scanned with every other protocol; the first one
        // that finds a frame is named, with the site's framing.
        for (const ScaleProtocol& p : ScaleProtocols())
            if (&p != site.protocol && !ScanFrames(p, reading.bytes).frames.isEmpty()) {
                other = ProtocolWord(p, site.framing);
                break;
            }
        v.message = words::ScaleUnreadable(reading.byteCount, site.protocolWord(), site.line(), other);
        break;
    }
    case Outcome::LineFailed:
        v.message = words::ScaleLineFailed(reading.why);
        if (!reading.whyDetail.isEmpty())
            v.detail += QStringLiteral("; ") + reading.whyDetail;
        break;
    case Outcome::Stopped:
        v.state = State::NotChecked;
        v.message = words::ScaleStopped();
        break;
    }
    return v;
}

// Checks run in order and the first failure returns: port blank (NotChecked), port number,
// protocol word, speed, port shared with the display, device missing, line not opened. Every
// return goes through done, which stamps the elapsed ms.
Verdict CheckScale(SerialPorts& ports, const ayarmodul::DeviceSettings& settings, const ScaleTiming& timing,
                   const std::atomic<bool>* stop)
{
    QElapsedTimer clock;
    clock.start();
    Verdict v = Verdict::Of(QStringLiteral("scale"), std::nullopt, settings.scalePort.trimmed());
    const auto done = [&](Verdict out) {
        out.ms = clock.elapsed();
        return out;
    };
    const auto wrong = [&](const QString& message) {
        v.message = message;
        return done(v);
    };
    if (settings.scalePort.trimmed().isEmpty()) {
        v.state = State::NotChecked;
        v.message = words::ScaleNotSet();
        return done(v);
    }
    const std::optional<int> com = StoredPortNumber(settings.scalePort);
    if (!com || *com < 1)
        return wrong(words::ScalePortNotNumber(settings.scalePort));
    ScaleSite site;
    site.com = *com;
    v.target = site.port();
    const std::optional<ProtocolChoice> choice = ParseProtocolWord(settings.scaleProtocol);
    if (!choice)
        return wrong(words::ScaleProtocolUnknown(settings.scaleProtocol, ProtocolWords()));
    site.protocol = choice->protocol;
    site.framing = choice->framing;
    site.speed = site.protocol->speed;
    // A blank speed keeps the protocol's factory speed; any other text must be a whole number from
    // 50 to 4000000.
    if (!settings.scaleSpeed.trimmed().isEmpty()) {
        bool ok = false;
        site.speed = settings.scaleSpeed.trimmed().toInt(&ok);
        if (!ok || site.speed < 50 || site.speed > 4000000)
            return wrong(words::ScaleSpeedWrong(settings.scaleSpeed));
    }
    site.device = ComPortDevice(site.com);
    const std::optional<int> display = StoredPortNumber(settings.port);
    // `display == site.com` holds only when display has a value, so *display is set in both
    // branches; the second catches two numbers that lead to the same device.
    if (display == site.com || (display && !site.device.isEmpty() && ComPortDevice(*display) == site.device))
        return wrong(words::ScaleSharesDisplayPort(site.port(), *display));
    if (site.device.isEmpty()) {
        v.message = words::ScalePortMissing(site.port());
        return done(v);
    }

    // The line is closed only after a successful open, and before the verdict is built.
    const std::unique_ptr<SerialLine> line = ports.MakeLine();
    const SerialResult opened = line->open(site.device, site.settings(), site.port());
    if (!opened) {
        v.message = words::ScalePortNotOpened(opened.reason, opened.permissionDenied);
        v.detail = opened.detail.isEmpty() ? site.description()
                                           : site.description() + QStringLiteral("; ") + opened.detail;
        return done(v);
    }
    const ScaleReading reading = ReadScale(*line, *site.protocol, timing, stop);
    line->close();
    return done(ScaleVerdict(site, reading, timing));
}

} // namespace devices
