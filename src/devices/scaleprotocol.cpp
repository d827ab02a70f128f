#include "devices/scaleprotocol.h"

#include <array>

namespace devices {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char LF = 0x0a;
constexpr char CR = 0x0d;

bool printable(char c)
{
    return c >= 0x20 && c <= 0x7e;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && s.front() == ' ')
        s = s.sliced(1);
    while (!s.isEmpty() && s.back() == ' ')
        s.chop(1);
    return s;
}

// A weight field: blanks, an optional sign (blanks may follow it), digits with at most one
// decimal point, blanks. Up to nine digits and point. Leading zeros are dropped ("01.234" is
// "1.234", ".5" is "0.5"); a zero is never negative.
std::optional<QString> plainNumber(QByteArrayView s)
{
    s = trimmed(s);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s = trimmed(s.sliced(1));
    }
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    int points = 0;
    bool anyDigit = false;
    bool nonZero = false;
    for (char c : s) {
        if (c == '.')
            ++points;
        else if (digit(c))
            anyDigit = true, nonZero = nonZero || c != '0';
        else
            return std::nullopt;
    }
    if (points > 1 || !anyDigit)
        return std::nullopt;
    QString text = QString::fromLatin1(s.data(), s.size());
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    text = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    return negative && nonZero ? QLatin1Char('-') + text : text;
}

// "kg", "g", "lb", "oz" in either letter case; nothing for anything else.
std::optional<QString> unitWord(QByteArrayView s)
{
    const QString u = QString::fromLatin1(trimmed(s).data(), trimmed(s).size()).toLower();
    for (const char* known : {"kg", "g", "lb", "oz"})
        if (u == QLatin1String(known))
            return u;
    return std::nullopt;
}

// A weight followed by its unit, with or without blanks or a comma between: "+  1.234kg",
// "1.234 kg", "- 0.012,kg". Without a unit when `unitMayLack`; the unit is then empty.
struct Weighed
{
    QString value;
    QString unit;
};
std::optional<Weighed> weightAndUnit(QByteArrayView s, bool unitMayLack)
{
    s = trimmed(s);
    qsizetype cut = s.size();
    while (cut > 0 && ((s[cut - 1] >= 'a' && s[cut - 1] <= 'z') || (s[cut - 1] >= 'A' && s[cut - 1] <= 'Z')))
        --cut;
    const QByteArrayView unitPart = s.sliced(cut);
    QByteArrayView numberPart = trimmed(s.first(cut));
    if (!numberPart.isEmpty() && numberPart.back() == ',')
        numberPart.chop(1);
    std::optional<QString> unit;
    if (unitPart.isEmpty()) {
        if (!unitMayLack)
            return std::nullopt;
        unit = QString();
    } else {
        unit = unitWord(unitPart);
    }
    const std::optional<QString> value = plainNumber(numberPart);
    if (!unit || !value)
        return std::nullopt;
    return Weighed{*value, *unit};
}

ScaleFrame weighed(ScaleFrame::Status status, const Weighed& w)
{
    ScaleFrame f;
    f.status = status;
    f.value = w.value;
    f.unit = w.unit;
    // A stable weight below zero is the scale asking to be zeroed.
    if (status == ScaleFrame::Status::Stable && f.value.startsWith(QLatin1Char('-')))
        f.status = ScaleFrame::Status::UnderZero;
    return f;
}

ScaleFrame bare(ScaleFrame::Status status, unsigned faults = 0)
{
    ScaleFrame f;
    f.status = status;
    f.faults = faults;
    return f;
}

bool allPrintable(QByteArrayView s)
{
    for (char c : s)
        if (!printable(c))
            return false;
    return true;
}

// Request and answer, 9600 7E1 (the layout known as Toledo 8213, which many scales offer):
//   till:  W
//   scale: STX weight CR                  weight: up to nine digits and one point ("01.234"),
//                                         kilograms unless a unit follows ("01.234kg")
//          STX '?' status CR              when it has no valid weight
// The status byte has bits 5 and 6 set (bit 7 is the parity bit on an 8-bit line): bit 0 in
// motion, bit 1 over capacity, bit 2 under zero, bit 3 outside the zero capture range, bit 4 at
// the centre of zero. Bytes ahead of the last STX are skipped.
std::optional<ScaleFrame> parseToledo(QByteArrayView c)
{
    const qsizetype stx = c.lastIndexOf(STX);
    if (stx < 0 || c.back() != CR)
        return std::nullopt;
    const QByteArrayView body = c.sliced(stx + 1, c.size() - stx - 2);
    if (!body.isEmpty() && body.front() == '?') {
        if (body.size() != 2)
            return std::nullopt;
        const auto s = quint8(body[1]);
        if ((s & 0x60) != 0x60)
            return std::nullopt;
        if (s & 0x02)
            return bare(ScaleFrame::Status::OverCapacity);
        if (s & 0x04)
            return bare(ScaleFrame::Status::UnderZero);
        if (s & 0x08)
            return bare(ScaleFrame::Status::Fault, OutsideZeroRange);
        if (s & 0x01)
            return bare(ScaleFrame::Status::Motion);
        return bare(ScaleFrame::Status::Fault, NoWeight);
    }
    if (!allPrintable(body) || body.contains('+') || body.contains('-') || body.contains(','))
        return std::nullopt;
    std::optional<Weighed> w = weightAndUnit(body, true);
    if (!w)
        return std::nullopt;
    if (w->unit.isEmpty())
        w->unit = QStringLiteral("kg");
    return weighed(ScaleFrame::Status::Stable, *w);
}

// Continuous output, 9600 8N1 (the common indicator line; the scale sends it all the time):
//   S1 ',' S2 ',' weight unit CR LF       e.g. "ST,GS,+  1.234kg" CR LF
// S1 is ST (stable), US (unstable) or OL (overload, the weight field then says nothing); S2 is GS
// (gross) or NT (net). The weight takes a sign (+, - or blank), may be followed by a comma before
// the unit, and the unit is kg, g, lb or oz. Bytes ahead of the first "ST,", "US," or "OL," are
// skipped; everything from there is printable.
std::optional<ScaleFrame> parseContinuous(QByteArrayView c)
{
    if (c.size() < 3 || c.back() != LF || c[c.size() - 2] != CR)
        return std::nullopt;
    const QByteArrayView line = c.first(c.size() - 2);
    qsizetype at = -1;
    for (const char* head : {"ST,", "US,", "OL,"}) {
        const qsizetype i = line.indexOf(QByteArrayView(head));
        if (i >= 0 && (at < 0 || i < at))
            at = i;
    }
    if (at < 0)
        return std::nullopt;
    const QByteArrayView frame = line.sliced(at);
    if (!allPrintable(frame) || frame.size() < 7 || frame[5] != ',')
        return std::nullopt;
    const QByteArrayView mode = frame.sliced(3, 2);
    if (mode != QByteArrayView("GS") && mode != QByteArrayView("NT"))
        return std::nullopt;
    const QByteArrayView head = frame.first(2);
    if (head == QByteArrayView("OL"))
        return bare(ScaleFrame::Status::OverCapacity);
    const std::optional<Weighed> w = weightAndUnit(frame.sliced(6), false);
    if (!w)
        return std::nullopt;
    return weighed(head == QByteArrayView("ST") ? ScaleFrame::Status::Stable : ScaleFrame::Status::Motion,
                   *w);
}

// Request and answer, 4800 8N1 (small market scales that answer their print key's request with
// the line they would print, in the 16- or 22-character layout of balance printouts):
//   till:  P
//   scale: 14 or 20 printable characters, CR LF:
//          sign weight unit                "+     1.234 kg "; the unit is left blank while the
//                                          weight moves (the display shows none then)
//          H                               overload
//          L                               underload, below zero
//          Err number                      an error of the scale ("Err 101")
// The sign is +, - or blank; blanks fill the rest. The fixed width tells a whole line from the
// tail of one joined in its middle.
std::optional<ScaleFrame> parsePrintLine(QByteArrayView c)
{
    if (c.size() < 3 || c.back() != LF || c[c.size() - 2] != CR)
        return std::nullopt;
    const QByteArrayView line = c.first(c.size() - 2);
    if ((line.size() != 14 && line.size() != 20) || !allPrintable(line))
        return std::nullopt;
    QByteArrayView t = trimmed(line);
    if (!t.isEmpty() && (t.front() == '+' || t.front() == '-')) {
        // "+ H": a sign before a code says nothing.
        const QByteArrayView rest = trimmed(t.sliced(1));
        if (!rest.isEmpty() && (rest.front() == 'H' || rest.front() == 'L' || rest.front() == 'E'))
            t = rest;
    }
    if (t == QByteArrayView("H"))
        return bare(ScaleFrame::Status::OverCapacity);
    if (t == QByteArrayView("L"))
        return bare(ScaleFrame::Status::UnderZero);
    if (t.startsWith(QByteArrayView("Err"))) {
        const QByteArrayView code = trimmed(t.sliced(3));
        if (code.isEmpty() || code.size() > 4)
            return std::nullopt;
        int n = 0;
        for (char d : code) {
            if (!digit(d))
                return std::nullopt;
            n = n * 10 + (d - '0');
        }
        ScaleFrame f = bare(ScaleFrame::Status::Fault, ErrorCode);
        f.errorCode = n;
        return f;
    }
    const std::optional<Weighed> w = weightAndUnit(t, true);
    if (!w)
        return std::nullopt;
    return weighed(w->unit.isEmpty() ? ScaleFrame::Status::Motion : ScaleFrame::Status::Stable, *w);
}

// The status bytes of the NCI layout: bits 4 and 5 set, bit 6 clear, bit 7 the parity bit on an
// 8-bit line.
bool nciStatusByte(char b)
{
    return (quint8(b) & 0x70) == 0x30;
}

// A weight field that holds no weight: '^' (over), '_' (under) or '-' (zero error) all along,
// with or without the unit behind.
bool filledField(QByteArrayView field)
{
    QByteArrayView t = trimmed(field);
    while (!t.isEmpty() && ((t.back() >= 'a' && t.back() <= 'z') || (t.back() >= 'A' && t.back() <= 'Z')))
        t.chop(1);
    t = trimmed(t);
    if (t.size() < 3)
        return false;
    for (char c : t)
        if (c != t.front())
            return false;
    return t.front() == '^' || t.front() == '_' || t.front() == '-';
}

// Request and answer, 9600 8N1 (the NCI general serial layout):
//   till:  W CR
//   scale: LF weight unit CR LF status CR ETX     a weight, "<LF>  1.234kg<CR><LF>00<CR><ETX>"
//          LF status CR ETX                       no weight (moving, below zero, out of range)
//          LF '?' CR ETX                          a request it did not understand
// The weight field takes a blank or '-' as its sign; filled with '^', '_' or '-' it holds no
// weight. Two or three status bytes: the first says in motion (bit 0), at zero (1), RAM error (2),
// EEPROM error (3); the second under capacity (0), over capacity (1), ROM error (2), calibration
// error (3); the third, when sent, range (0), net (1), initial zero error (2). The frame starts at
// the first LF that follows no CR; bytes ahead of it are skipped (a frame joined in its middle
// leaves "<CR><LF>status<CR><ETX>", which is not taken for a frame).
std::optional<ScaleFrame> parseNci(QByteArrayView c)
{
    if (c.isEmpty() || c.back() != ETX)
        return std::nullopt;
    qsizetype start = -1;
    for (qsizetype i = 0; i < c.size(); ++i)
        if (c[i] == LF && (i == 0 || c[i - 1] != CR)) {
            start = i;
            break;
        }
    if (start < 0)
        return std::nullopt;
    const QByteArrayView f = c.sliced(start + 1, c.size() - start - 2); // between LF and ETX
    if (f.size() < 2 || f.back() != CR)
        return std::nullopt;
    if (f == QByteArrayView("?\r"))
        return bare(ScaleFrame::Status::Fault, UnknownCommand);
    QByteArrayView field;
    QByteArrayView status = f.first(f.size() - 1);
    if (const qsizetype split = f.indexOf(QByteArrayView("\r\n")); split >= 0) {
        field = f.first(split);
        status = f.sliced(split + 2, f.size() - split - 3);
    }
    if (status.size() < 2 || status.size() > 3)
        return std::nullopt;
    for (char b : status)
        if (!nciStatusByte(b))
            return std::nullopt;
    if (!allPrintable(field))
        return std::nullopt;
    const auto s1 = quint8(status[0]), s2 = quint8(status[1]);
    const quint8 s3 = status.size() > 2 ? quint8(status[2]) : 0x30;

    std::optional<Weighed> w;
    if (!trimmed(field).isEmpty() && !filledField(field)) {
        w = weightAndUnit(field, false);
        if (!w)
            return std::nullopt;
    }
    unsigned faults = 0;
    faults |= (s1 & 0x04) ? unsigned(RamError) : 0u;
    faults |= (s1 & 0x08) ? unsigned(EepromError) : 0u;
    faults |= (s2 & 0x04) ? unsigned(RomError) : 0u;
    faults |= (s2 & 0x08) ? unsigned(CalibrationError) : 0u;
    faults |= (s3 & 0x04) ? unsigned(InitialZeroError) : 0u;
    if (faults)
        return bare(ScaleFrame::Status::Fault, faults);
    if (s2 & 0x02)
        return bare(ScaleFrame::Status::OverCapacity);
    const auto withWeight = [&](ScaleFrame::Status status) {
        ScaleFrame frame = w ? weighed(status, *w) : bare(status);
        frame.status = status;
        return frame;
    };
    if (s2 & 0x01)
        return withWeight(ScaleFrame::Status::UnderZero);
    if (s1 & 0x01)
        return withWeight(ScaleFrame::Status::Motion);
    if (w)
        return weighed(ScaleFrame::Status::Stable, *w);
    return bare(ScaleFrame::Status::Fault, NoWeight);
}

constexpr std::array<ScaleProtocol, 4> protocols{{
    {"toledo", "Toledo 8213 (W, STX ağırlık CR)", 9600, Framing::SevenE1, "W", CR, parseToledo},
    {"surekli", "Sürekli gönderim (ST,GS,+  1.234kg)", 9600, Framing::EightN1, "", LF, parseContinuous},
    {"nci", "NCI (W CR, LF ağırlık CR LF durum CR ETX)", 9600, Framing::EightN1, "W\r", ETX, parseNci},
    {"yazdir", "Yazdırma satırı (P, +  1.234 kg CR LF)", 4800, Framing::EightN1, "P", LF, parsePrintLine},
}};

Framing otherFraming(Framing f)
{
    return f == Framing::SevenE1 ? Framing::EightN1 : Framing::SevenE1;
}

} // namespace

QString FramingName(Framing f)
{
    return f == Framing::SevenE1 ? QStringLiteral("7E1") : QStringLiteral("8N1");
}

LineSettings LineOf(int speed, Framing f)
{
    return f == Framing::SevenE1 ? LineSettings{speed, 'E', 7, 10} : LineSettings{speed, 'N', 8, 10};
}

std::optional<double> ScaleFrame::kilograms() const
{
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (unit == QLatin1String("g"))
        return v / 1000;
    if (unit == QLatin1String("lb"))
        return v * 0.45359237;
    if (unit == QLatin1String("oz"))
        return v * 0.028349523125;
    return v;
}

QString ScaleFrame::turkishWeight() const
{
    if (value.isEmpty())
        return {};
    QString v = value;
    v.replace(QLatin1Char('.'), QLatin1Char(','));
    return unit.isEmpty() ? v : v + QLatin1Char(' ') + unit;
}

std::span<const ScaleProtocol> ScaleProtocols()
{
    return protocols;
}

QString ProtocolWord(const ScaleProtocol& p, Framing f)
{
    const QString word = QLatin1String(p.word);
    return f == p.framing ? word : word + QLatin1Char('-') + FramingName(f).toLower();
}

std::optional<ProtocolChoice> ParseProtocolWord(const QString& text)
{
    const QString word = text.trimmed().toLower();
    for (const ScaleProtocol& p : protocols)
        for (Framing f : {p.framing, otherFraming(p.framing)})
            if (word == ProtocolWord(p, f))
                return ProtocolChoice{&p, f};
    return std::nullopt;
}

QStringList ProtocolWords()
{
    QStringList words;
    for (const ScaleProtocol& p : protocols)
        words << ProtocolWord(p, p.framing) << ProtocolWord(p, otherFraming(p.framing));
    return words;
}

FrameScan ScanFrames(const ScaleProtocol& p, QByteArrayView bytes)
{
    FrameScan scan;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != p.end)
            continue;
        if (const std::optional<ScaleFrame> f = p.parse(bytes.sliced(start, i + 1 - start)))
            scan.frames << *f;
        start = i + 1;
    }
    scan.consumed = start;
    return scan;
}

} // namespace devices
