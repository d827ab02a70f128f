#pragma once

#include <QString>

// The device behind COM port n, with links resolved, or the empty text when there is none.
//
// A ports/ folder in the program folder alone decides: ports/COMn is the device of COM n
// (usually a link such as ports/COM5 -> /dev/ttyUSB0), and a number without an entry has no
// port. Without that folder the numbering is the one Windows programs see under Wine: the
// existing ttyS0, ttyS1, ... up to the first missing one, then ttyUSB0, ..., then ttyACM0, ...
QString ComPortDevice(int n);
QString ComPortDeviceIn(int n, const QString& programFolder, const QString& devFolder);
