#pragma once

#include "base/result.h"

#include <QString>

// The one save of a scale that a search found (DeviceSettings reads the scale's keys).
namespace scalesettings {

// Stores port, speed and protocol word in one replace of the file (all three new, or all three
// as they were), keeping every other key. Refused for the customer display's port: the display
// and the scale cannot share a line.
[[nodiscard]] Result Save(int port, int speed, const QString& protocolWord, const QString& file);

} // namespace scalesettings
