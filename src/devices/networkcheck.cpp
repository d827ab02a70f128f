/*
 * Builds the network test's verdicts, each started from Verdict::Of with kind "network", the slot
 * and the address text. Invalid and Unreachable only add words, with Unreachable also adding the
 * time and ping's last line. Reachable starts as Ok and lets the printer's own status lower it.
 */
#include "devices/networkcheck.h"

#include "devices/words.h"

#include <QStringList>

namespace networkcheck {

namespace {

devices::Verdict address(int slot, const QString& target)
{
    return devices::Verdict::Of(QStringLiteral("network"), slot, target);
}

} // namespace

devices::Verdict Invalid(int slot, const QString& target)
{
    devices::Verdict v = address(slot, target);
    v.message = words::AddressInvalid(target);
    return v;
}

devices::Verdict Unreachable(int slot, const QString& target, std::optional<qint64> ms,
                             const QString& lastLine)
{
    devices::Verdict v = address(slot, target);
    v.ms = ms;
    v.message = words::AddressUnreachable(target);
    v.detail = lastLine;
    return v;
}

devices::Verdict Reachable(int slot, const QString& target, qint64 ms,
                           const std::optional<devices::PrinterStatus>& status)
{
    devices::Verdict v = address(slot, target);
    v.ms = ms;
    v.state = devices::State::Ok;
    v.message = QStringLiteral("Bağlantı var");
    // Without a printer status, an answering address is a plain success.
    if (!status)
        return v;
    const devices::PrinterStatus& s = *status;
    // The printer was not asked or gave no usable answer: the network is fine, so this warns
    // rather than fails.
    if (!s.answered) {
        v.state = devices::State::Warning;
        v.message += QLatin1Char('\n') + words::StatusNotAsked(s.unknownWhy);
        v.detail = s.unknownDetail;
        return v;
    }
    // Faults outrank paper running low: a printer with both fails and names only its faults,
    // joined by spaces.
    if (const QStringList faults = words::PrinterFaults(s); !faults.isEmpty()) {
        v.state = devices::State::Failed;
        v.message += QLatin1Char('\n') + faults.join(QLatin1Char(' '));
    } else if (s.paperNearEnd) {
        v.state = devices::State::Warning;
        v.message += QLatin1Char('\n') + words::PaperNearEnd();
    } else {
        // Only a printer with no fault and enough paper gets this detail.
        v.detail = QStringLiteral("Yazıcı hazır");
    }
    return v;
}

} // namespace networkcheck
