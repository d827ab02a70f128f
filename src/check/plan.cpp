/*
 * Collects all five Area values into one set for a check.
 */
#include "check/plan.h"

namespace check {

QSet<Area> AllAreas()
{
    QSet<Area> all;
    for (Area a : {Area::Printers, Area::Network, Area::Display, Area::Monitors, Area::Scale})
        all.insert(a);
    return all;
}

} // namespace check
