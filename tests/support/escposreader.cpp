/*
 * Checks a stream of ESC/POS command bytes the way a printer would take it in, and turns it into a
 * Reading of printed items or the first fault. Read builds one Reader. Its read loop takes one
 * byte at a time and hands ESC and GS sequences to escape and group, which pull their parameters
 * through next and take. Printable bytes gather in a pending line whose style is fixed at its
 * first character. LF turns that line into a Line item, and printed resets the feed count that
 * cuts check. The first fail stops the loop, and at the end of the bytes, unprinted text or uncut
 * output is itself a fault.
 */
#include "escposreader.h"

#include <cctype>
#include <optional>

namespace escposreader {

namespace {

constexpr char LF = 0x0a;
constexpr char CR = 0x0d;
constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;

// Masks to the low eight bits first, because a char above 0x7f arrives here sign-extended: a byte
// 0x9b passed as char is -101, and -101 & 0xff gives 155, formatted "0x9b".
QString hex(int byte)
{
    return QStringLiteral("0x%1").arg(byte & 0xff, 2, 16, QLatin1Char('0'));
}

// CODE128's width in modules: the start code, one symbol for each character (two digits in code
// set C, "{" and the next byte in any set), the check symbol and the longer stop code.
std::optional<int> code128Modules(const QByteArray& data)
{
    // The data must open with "{" and a code set letter; that opening pair is the start code,
    // already counted by symbols = 1. Trace "{BAB": i moves 2→3→4 and symbols 1→2→3, giving 11 * 3
    // + 11 + 13 = 57 modules. "{C1234" also gives 57, since each digit pair is one symbol.
    if (data.size() < 3 || data[0] != '{' || (data[1] != 'A' && data[1] != 'B' && data[1] != 'C'))
        return std::nullopt;
    char set = data[1];
    int symbols = 1;
    // symbols grows once per pass, after a symbol's bytes are consumed, so every branch below must
    // advance i.
    for (qsizetype i = 2; i < data.size(); ++symbols) {
        // A "{" and the byte after it are one symbol. Only A, B or C switches the set; any other
        // byte after it is still counted but leaves the set as it was.
        if (data[i] == '{') {
            if (i + 1 >= data.size())
                return std::nullopt;
            const char f = data[i + 1];
            if (f == 'A' || f == 'B' || f == 'C')
                set = f;
            i += 2;
        } else if (set == 'C') {
            // In set C, a leftover odd digit or a non-digit cannot be encoded, so the data is
            // refused.
            if (i + 1 >= data.size() || !std::isdigit(uchar(data[i])) || !std::isdigit(uchar(data[i + 1])))
                return std::nullopt;
            i += 2;
        } else {
            ++i;
        }
    }
    return 11 * symbols + 11 + 13;
}

// Accepts twelve digits as they stand, or thirteen whose last one is the check digit. Weights
// alternate 1, 3 from the first digit. For "123456789012" the weighted sum is 92, so the check
// digit is (10 - 2) % 10 = 8 and "1234567890128" passes. The outer % 10 makes a sum ending in 0
// give check digit 0, not 10.
bool validEan13(const QByteArray& digits)
{
    if (digits.size() != 12 && digits.size() != 13)
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (!std::isdigit(uchar(digits[i])))
            return false;
        if (i < 12)
            sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    }
    return digits.size() == 12 || digits[12] - '0' == (10 - sum % 10) % 10;
}

// Holds the whole state of one pass over the bytes. It is used only through Read, which keeps the
// input alive for as long as the Reader runs, since m_in is a reference.
class Reader
{
public:
    Reader(const QByteArray& bytes, const Options& options) : m_in(bytes), m_options(options) {}

    // Each handler either consumes its parameters or records a fault, after which ok() ends the
    // loop.
    Reading read()
    {
        while (m_at < m_in.size() && m_reading.ok()) {
            // m_start marks the first byte of the command about to be read, so faults found while
            // reading its parameters still report where the command began.
            m_start = m_at;
            const char b = m_in[m_at++];
            if (b == LF)
                lineFeed();
            else if (b == CR)
                continue; // a line ends with LF; CR alone prints nothing
            else if (b == ESC)
                escape();
            else if (b == GS)
                group();
            else if (uchar(b) < 0x20)
                fail(QStringLiteral("unknown control byte %1").arg(hex(b)));
            else
                character(b);
        }
        // Checked only when there is no earlier fault, so an end-of-input error never hides the
        // first one. m_start moves past the last byte, so these faults point at the end.
        if (m_reading.ok()) {
            m_start = m_in.size();
            if (!m_pending.isEmpty())
                fail(QStringLiteral("the last line has no LF and never prints: '%1'")
                         .arg(QString::fromLatin1(m_pending)));
            else if (m_printedSinceCut)
                fail(QStringLiteral("what was printed last is never cut off"));
        }
        return m_reading;
    }

private:
    // Keeps only the first fault. Later calls return at once, so handlers may call fail after a
    // failed next or take without overwriting the first message.
    void fail(const QString& why)
    {
        if (!m_reading.ok())
            return;
        m_reading.error = QStringLiteral("byte %1: %2").arg(m_start).arg(why);
        m_reading.errorAt = m_start;
    }

    // The next parameter byte, or nothing (and the reading fails) at the end of the bytes.
    std::optional<int> next(const char* command)
    {
        if (m_at >= m_in.size()) {
            fail(QStringLiteral("%1 is cut short").arg(QLatin1String(command)));
            return std::nullopt;
        }
        // Returned as 0..255 through uchar, so the parameter checks compare against unsigned
        // values.
        return uchar(m_in[m_at++]);
    }

    std::optional<QByteArray> take(qsizetype n, const char* command)
    {
        // Compared against the bytes left rather than against m_at + n, so the sum is never
        // formed. On failure nothing is consumed.
        if (n > m_in.size() - m_at) {
            fail(QStringLiteral("%1 is cut short: %2 bytes declared, %3 left")
                     .arg(QLatin1String(command))
                     .arg(n)
                     .arg(m_in.size() - m_at));
            return std::nullopt;
        }
        const QByteArray data = m_in.mid(m_at, n);
        m_at += n;
        return data;
    }

    // Commands that print or reset on their own need the pending text to be empty. Otherwise they
    // fail and name the text that is waiting.
    bool atLineStart(const char* command)
    {
        if (m_pending.isEmpty())
            return true;
        fail(QStringLiteral("%1 in the middle of a line, after '%2'")
                 .arg(QLatin1String(command), QString::fromLatin1(m_pending)));
        return false;
    }

    // Fails with the command's name and the value when the value is not in allowed. Callers chain
    // it with &&, so nothing after a failed check runs.
    bool oneOf(int value, std::initializer_list<int> allowed, const char* command)
    {
        for (const int a : allowed)
            if (value == a)
                return true;
        fail(QStringLiteral("%1 with the parameter %2").arg(QLatin1String(command)).arg(value));
        return false;
    }

    // Every item that takes paper goes through here: it restarts the feed count for the next cut
    // and marks output as waiting for a cut. Cuts and drawer pulses append their items directly; a
    // pulse leaves both the feed count and the uncut flag alone.
    void printed(Item item)
    {
        m_reading.items << item;
        m_feeds = 0;
        m_printedSinceCut = true;
    }

    // The first character's style is copied into m_line, so a style change in mid-line does not
    // alter the Line item. Later characters are still measured with the current font and width.
    void character(char b)
    {
        if (m_pending.isEmpty()) {
            m_line = Item{};
            m_line.fontB = m_fontB;
            m_line.bold = m_bold;
            m_line.widthTimes = m_widthTimes;
            m_line.heightTimes = m_heightTimes;
            m_line.align = m_align;
        }
        m_pending += b;
        // In UTF-8 a character's continuation bytes take no room of their own.
        if (m_options.utf8 && (uchar(b) & 0xc0) == 0x80)
            return;
        // Font A takes 12 dots a character and font B takes 9, times the width factor. On 576
        // dots, 48 font A characters fit at width 1 and the 49th fails; at width 2, 24 fit.
        m_pendingDots += (m_fontB ? 9 : 12) * m_widthTimes;
        if (m_pendingDots > m_options.dots)
            fail(QStringLiteral("the line is wider than the paper's %1 dots: '%2'")
                     .arg(m_options.dots)
                     .arg(QString::fromLatin1(m_pending)));
    }

    // Clears the pending text before printed runs, so the next character starts a fresh line and a
    // fresh style snapshot.
    void endLine()
    {
        m_line.kind = Item::Line;
        m_line.data = m_pending;
        m_line.dots = m_pendingDots;
        m_pending.clear();
        m_pendingDots = 0;
        printed(m_line);
    }

    // An LF that ends a line is not a feed, because endLine's printed resets m_feeds to 0; only
    // the LFs after it count toward the cut's feedLines. With the default of three, "TOTAL" needs
    // four LFs before GS V 0.
    void lineFeed()
    {
        if (m_pending.isEmpty())
            ++m_feeds;
        else
            endLine();
    }

    // The feed check applies even when nothing was printed, so a stream that opens with GS V 0
    // fails unless feedLines is 0. Only GS V 65 and 66 pass feedsItself and skip the check. A cut
    // resets the feed count and clears the uncut flag.
    void cut(Item::Kind kind, bool feedsItself)
    {
        if (!atLineStart("a cut"))
            return;
        if (!feedsItself && m_feeds < m_options.feedLines) {
            fail(QStringLiteral("a cut %1 lines after the last print: the paper has to be fed %2 "
                                "lines first, past the cutter")
                     .arg(m_feeds)
                     .arg(m_options.feedLines));
            return;
        }
        Item item;
        item.kind = kind;
        m_reading.items << item;
        m_feeds = 0;
        m_printedSinceCut = false;
    }

    // Restores the style defaults and drops a stored QR code. Pending text, the feed count and the
    // uncut flag are left as they were.
    void reset()
    {
        m_fontB = m_bold = false;
        m_widthTimes = m_heightTimes = 1;
        m_align = 0;
        m_barcodeWidth = 3;
        m_qr.reset();
    }

    void escape()
    {
        const auto c = next("ESC");
        if (!c)
            return;
        switch (*c) {
        case '@':
            // Initialising empties the print buffer: a line not yet ended is lost.
            if (atLineStart("ESC @"))
                reset();
            return;
        // Code pages are recorded as given, without checking n.
        case 't':
            if (const auto n = next("ESC t"))
                m_reading.codePages << *n;
            return;
        // 48 to 50 are the ASCII forms of 0 to 2, and % 48 maps both forms to 0..2: 49 % 48 = 1,
        // and 2 % 48 = 2. Alignment belongs to a whole line, so it may change only at a line
        // start.
        case 'a':
            if (const auto n = next("ESC a");
                n && oneOf(*n, {0, 1, 2, 48, 49, 50}, "ESC a") && atLineStart("ESC a"))
                m_align = *n % 48;
            return;
        // Any n is taken; only bit 0 counts, so 1 and 49 (0x31) both set bold.
        case 'E':
            if (const auto n = next("ESC E"))
                m_bold = *n & 1;
            return;
        // 49 is odd, so & 1 selects font B for both 1 and 49.
        case 'M':
            if (const auto n = next("ESC M"); n && oneOf(*n, {0, 1, 48, 49}, "ESC M"))
                m_fontB = *n & 1;
            return;
        // One byte sets everything at once: bit 0 is font B, bit 3 bold, bit 4 double height and
        // bit 5 double width. 0x38 gives bold font A at twice the width and height, and 0 restores
        // plain font A.
        case '!':
            if (const auto n = next("ESC !")) {
                m_fontB = *n & 0x01;
                m_bold = *n & 0x08;
                m_heightTimes = *n & 0x10 ? 2 : 1;
                m_widthTimes = *n & 0x20 ? 2 : 1;
            }
            return;
        // With text pending, the first of the n feeds ends the line, and endLine resets m_feeds.
        // So "TOTAL" followed by ESC d 4 leaves three feeds counted. ESC d 0 feeds nothing and
        // leaves the text pending.
        case 'd':
            if (const auto n = next("ESC d")) {
                // Prints the line and feeds n lines in all, as n LFs would.
                int feeds = *n;
                if (!m_pending.isEmpty() && feeds > 0) {
                    endLine();
                    --feeds;
                }
                m_feeds += feeds;
            }
            return;
        // Each parameter is read only if the one before it arrived, so a short command fails once,
        // at the first missing byte. The pulse is kept as the three bytes m, t1 and t2 and
        // bypasses printed, so it takes no paper.
        case 'p': {
            const auto m = next("ESC p");
            const auto on = m ? next("ESC p") : std::nullopt;
            const auto off = on ? next("ESC p") : std::nullopt;
            if (off && oneOf(*m, {0, 1, 48, 49}, "ESC p")) {
                Item item;
                item.kind = Item::Pulse;
                item.data = QByteArray(1, char(*m)) + char(*on) + char(*off);
                m_reading.items << item;
            }
            return;
        }
        default:
            fail(QStringLiteral("unknown command ESC %1").arg(hex(*c)));
        }
    }

    void group()
    {
        const auto c = next("GS");
        if (!c)
            return;
        switch (*c) {
        // Bits 3 and 7 must be clear. Bits 4 to 6 give the width and bits 0 to 2 the height, each
        // plus one, so 0x11 doubles both and 0x77 gives eight times each.
        case '!':
            if (const auto n = next("GS !")) {
                if (*n & 0x88)
                    fail(QStringLiteral("GS ! with the parameter %1").arg(hex(*n)));
                m_widthTimes = ((*n >> 4) & 7) + 1;
                m_heightTimes = (*n & 7) + 1;
            }
            return;
        case 'v':
            raster();
            return;
        // Only GS ( k is known; any other function letter fails.
        case '(':
            if (const auto k = next("GS ("); k && *k == 'k')
                twoDimensional();
            else if (k)
                fail(QStringLiteral("unknown command GS ( %1").arg(hex(*k)));
            return;
        case 'k':
            barcode();
            return;
        // Only a height of 0 is refused; the value is not kept.
        case 'h':
            if (const auto n = next("GS h"); n && *n == 0)
                fail(QStringLiteral("GS h: a barcode no dot high"));
            return;
        // The module width multiplies a barcode's modules into dots in barcode().
        case 'w':
            if (const auto n = next("GS w"); n && oneOf(*n, {2, 3, 4, 5, 6}, "GS w"))
                m_barcodeWidth = *n;
            return;
        // GS H and GS f are only validated; they change nothing in the reading.
        case 'H':
            if (const auto n = next("GS H"))
                oneOf(*n, {0, 1, 2, 3, 48, 49, 50, 51}, "GS H");
            return;
        case 'f':
            if (const auto n = next("GS f"))
                oneOf(*n, {0, 1, 48, 49}, "GS f");
            return;
        // 0 and 48 are full cuts, and 1 and 49 are partial. 65 and 66 take a further feed byte,
        // which is read but not checked, and cut without the feed check.
        case 'V':
            if (const auto m = next("GS V")) {
                if (*m == 0 || *m == 48)
                    cut(Item::FullCut, false);
                else if (*m == 1 || *m == 49)
                    cut(Item::PartialCut, false);
                else if ((*m == 65 || *m == 66) && next("GS V"))
                    cut(*m == 65 ? Item::FullCut : Item::PartialCut, true); // feeds to the cutter itself
                else if (m_reading.ok())
                    fail(QStringLiteral("GS V with the parameter %1").arg(*m));
            }
            return;
        default:
            fail(QStringLiteral("unknown command GS %1").arg(hex(*c)));
        }
    }

    // GS v 0 m xL xH yL yH: rows of xL + xH * 256 bytes, yL + yH * 256 of them.
    void raster()
    {
        // GS v must be followed by '0'; any other byte fails as an unknown command.
        const auto zero = next("GS v");
        if (!zero)
            return;
        if (*zero != '0') {
            fail(QStringLiteral("unknown command GS v %1").arg(hex(*zero)));
            return;
        }
        // p holds m, xL, xH, yL and yH in that order, and all five are read before any is checked.
        int p[5];
        for (int& v : p) {
            const auto b = next("GS v 0");
            if (!b)
                return;
            v = *b;
        }
        if (!oneOf(p[0], {0, 1, 2, 3, 48, 49, 50, 51}, "GS v 0") || !atLineStart("GS v 0"))
            return;
        const int width = p[1] + p[2] * 256;
        const int rows = p[3] + p[4] * 256;
        if (width == 0 || rows == 0) {
            fail(QStringLiteral("GS v 0: an empty image, %1 bytes by %2 rows").arg(width).arg(rows));
            return;
        }
        // Modes with bit 0 set (1, 3, 49, 51) double each dot's width. A row of 72 bytes gives 576
        // dots in mode 0 but 1152 in mode 1, too wide for the default head.
        const int dots = width * 8 * (p[0] & 1 ? 2 : 1);
        if (dots > m_options.dots) {
            fail(QStringLiteral("GS v 0: an image %1 dots wide on a paper of %2")
                     .arg(dots)
                     .arg(m_options.dots));
            return;
        }
        // Widened to qsizetype before multiplying, since 65535 bytes by 65535 rows exceeds int.
        // The rows go into the item as one block of rowBytes bytes each.
        const auto data = take(qsizetype(width) * rows, "GS v 0");
        if (!data)
            return;
        Item item;
        item.kind = Item::Raster;
        item.data = *data;
        item.dots = dots;
        item.rows = rows;
        item.rowBytes = width;
        printed(item);
    }

    // GS ( k pL pH cn fn ...: the QR code's functions (cn 49), pL + pH * 256 bytes from cn on.
    void twoDimensional()
    {
        // pL and pH count the bytes from cn on, so the whole body is consumed before any of it is
        // inspected. A body shorter than cn, fn and one parameter fails after being consumed.
        const auto pL = next("GS ( k");
        const auto pH = pL ? next("GS ( k") : std::nullopt;
        if (!pH)
            return;
        const int p = *pL + *pH * 256;
        const auto body = take(p, "GS ( k");
        if (!body)
            return;
        if (p < 3 || uchar(body->at(0)) != 49) {
            fail(QStringLiteral("GS ( k: no QR code function in %1 bytes").arg(p));
            return;
        }
        // fn selects the QR function, and n is its first parameter byte, whose meaning depends on
        // fn.
        const int fn = uchar(body->at(1));
        const int n = uchar(body->at(2));
        switch (fn) {
        case 65: // model
            // The model command has one more byte after n, which must be 0, so the length must be
            // exactly 4.
            if (p != 4 || !oneOf(n, {49, 50, 51}, "GS ( k model") || body->at(3) != 0)
                fail(QStringLiteral("GS ( k: a QR model command of %1 bytes").arg(p));
            return;
        case 67: // module size
            // n is the module size in dots, from 1 to 16.
            if (p != 3 || n < 1 || n > 16)
                fail(QStringLiteral("GS ( k: a QR module of %1 dots in %2 bytes").arg(n).arg(p));
            return;
        case 69: // error level
            if (p != 3 || !oneOf(n, {48, 49, 50, 51}, "GS ( k error level"))
                fail(QStringLiteral("GS ( k: a QR error level command of %1 bytes").arg(p));
            return;
        // Storing needs m 48 and at least one data byte, that is p of 4 or more. A later store
        // replaces the earlier data.
        case 80: // store: cn, fn and m, then the data
            if (n != 48 || p < 4)
                fail(QStringLiteral("GS ( k: a QR store command with m %1 and %2 bytes").arg(n).arg(p));
            else
                m_qr = body->mid(3);
            return;
        // Printing keeps the stored data, so the same code may be printed again without another
        // store.
        case 81: // print
            if (p != 3 || n != 48)
                fail(QStringLiteral("GS ( k: a QR print command with m %1 and %2 bytes").arg(n).arg(p));
            else if (!m_qr)
                fail(QStringLiteral("GS ( k: a QR code printed before any was stored"));
            else if (atLineStart("GS ( k print")) {
                Item item;
                item.kind = Item::Qr;
                item.data = *m_qr;
                printed(item);
            }
            return;
        default:
            fail(QStringLiteral("GS ( k: unknown QR function %1").arg(fn));
        }
    }

    // GS k m n d1...dn, for the two kinds this program prints.
    void barcode()
    {
        // Only 67 (EAN-13) and 73 (CODE128) are accepted.
        const auto m = next("GS k");
        if (!m)
            return;
        if (*m != 67 && *m != 73) {
            fail(QStringLiteral("GS k: unknown barcode type %1").arg(*m));
            return;
        }
        // n counts the data bytes, which are consumed before the line-start check.
        const auto n = next("GS k");
        const auto data = n ? take(*n, "GS k") : std::nullopt;
        if (!data || !atLineStart("GS k"))
            return;
        std::optional<int> modules;
        if (*m == 67) {
            if (!validEan13(*data)) {
                fail(QStringLiteral("GS k: '%1' is no EAN-13").arg(QString::fromLatin1(*data)));
                return;
            }
            // EAN-13 always takes 95 modules, whatever the digits.
            modules = 95;
        } else {
            modules = code128Modules(*data);
            if (!modules) {
                fail(QStringLiteral("GS k: '%1' is no CODE128 data").arg(QString::fromLatin1(*data)));
                return;
            }
        }
        Item item;
        item.kind = Item::Barcode;
        item.type = *m;
        item.data = *data;
        // Dots are modules times the GS w width. EAN-13 at the default width of 3 takes 285 dots.
        // "{B" plus ten characters in CODE128 takes 145 modules, which is 435 dots.
        item.dots = *modules * m_barcodeWidth;
        if (item.dots > m_options.dots) {
            fail(QStringLiteral("GS k: a barcode %1 dots wide on a paper of %2")
                     .arg(item.dots)
                     .arg(m_options.dots));
            return;
        }
        printed(item);
    }

    // Refers to the caller's bytes, which Read keeps alive while the Reader runs.
    const QByteArray& m_in;
    const Options m_options;
    Reading m_reading;
    // m_at is the next byte to read; m_start is the first byte of the command being read, which
    // fail reports.
    qsizetype m_at = 0;
    qsizetype m_start = 0;

    QByteArray m_pending; // the line not yet printed
    int m_pendingDots = 0;
    Item m_line; // its style
    // LFs fed since the last printed item or cut; ESC d adds to it as well.
    int m_feeds = 0;
    // Set by printed and cleared by a cut; checked once the bytes run out.
    bool m_printedSinceCut = false;

    bool m_fontB = false;
    bool m_bold = false;
    int m_widthTimes = 1;
    int m_heightTimes = 1;
    int m_align = 0;
    // The GS w module width, which ESC @ resets to 3.
    int m_barcodeWidth = 3;
    // Empty until GS ( k stores data, and empty again after ESC @.
    std::optional<QByteArray> m_qr;
};

} // namespace

// Keeps the items in the order they were printed.
QList<Item> Reading::of(Item::Kind kind) const
{
    QList<Item> found;
    for (const Item& i : items)
        if (i.kind == kind)
            found << i;
    return found;
}

// Each Line item's bytes in print order, without the LF.
QByteArrayList Reading::lines() const
{
    QByteArrayList found;
    for (const Item& i : of(Item::Line))
        found << i.data;
    return found;
}

// A fresh Reader for each call, so no state carries over between readings.
Reading Read(const QByteArray& bytes, const Options& options)
{
    return Reader(bytes, options).read();
}

} // namespace escposreader
