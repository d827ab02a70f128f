#pragma once

#include <QString>
#include <QTime>
#include <optional>

namespace milisaniye {

// The local time of day as nine digits, hhmmsszzz, from one reading of the clock;
// the empty text when the clock gives no valid time.
QString MillisecondStamp();
QString StampOf(const QTime& time);

// Milliseconds from stamp t0 to stamp t1. A second stamp earlier in the day than the first
// was taken after midnight, so a day is added. Nothing for an empty or malformed stamp.
std::optional<qint64> ElapsedMs(const QString& t0, const QString& t1);

} // namespace milisaniye
