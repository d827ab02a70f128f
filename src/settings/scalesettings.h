#pragma once

#include "base/result.h"

#include <QString>

// The scale's keys in the settings file, and the one save of a scale that a search found.
namespace scalesettings {

// The texts as stored, read in one go; the display's port rides along, since the scale may not
// share it.
struct Stored
{
    QString port;        // tartiport
    QString speed;       // tartihiz
    QString protocol;    // tartiprotokol
    QString displayPort; // teraziport
};
Stored Read(const QString& file);

// Stores port, speed and protocol word in one replace of the file (all three new, or all three
// as they were), keeping every other key. Refused for the customer display's port: the display
// and the scale cannot share a line.
[[nodiscard]] Result Save(int port, int speed, const QString& protocolWord, const QString& file);

} // namespace scalesettings
