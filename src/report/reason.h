#pragma once

#include "devices/verdict.h"

#include <QString>

namespace report {

// Why a device failed or warns, as the JSON's "reason" and the table's last column say it:
// the console's words (first line, and the cause); empty when all is well.
QString ReasonOf(const devices::Verdict& d);

// The reason on one line, its lines read as sentences one after the other (words::OneLine), as
// a table row shows it.
QString ReasonLine(const devices::Verdict& d);

} // namespace report
