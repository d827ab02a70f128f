#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace check {

// The areas a check looks at (--only picks from them).
enum class Area
{
    Printers,
    Network,
    Display,
    Monitors,
    Scale
};

// Every area: what a check looks at unless told otherwise.
QSet<Area> AllAreas();

struct Plan
{
    QSet<Area> areas;
    bool print = false;
    int timeoutMs = 15000;
    quint16 statusPort = 9100;
    int statusLimitMs = 1000;
    QString receipt;          // printed by --print
    QStringList displayLines; // written to the display by --print
};

} // namespace check
