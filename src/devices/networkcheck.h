#pragma once

#include "devices/escposstatus.h"
#include "devices/verdict.h"

#include <QString>
#include <optional>

// The network test's words and verdicts, the same for every front-end.
namespace networkcheck {

// "<address> GEÇERSİZ IP ADRESİ": refused before anything runs.
devices::Verdict Invalid(int slot, const QString& address);

// The address did not answer; `lastLine` is what ping said last, kept as detail.
devices::Verdict Unreachable(int slot, const QString& address, std::optional<qint64> ms,
                             const QString& lastLine);

// The address answered; the receipt printer's own status, when it was asked, may still fail or
// warn (paper out, cover open, ...).
devices::Verdict Reachable(int slot, const QString& address, qint64 ms,
                           const std::optional<devices::PrinterStatus>& status);

} // namespace networkcheck
