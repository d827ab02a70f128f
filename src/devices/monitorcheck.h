#pragma once

#include "devices/verdict.h"
#include "platform/screens.h"

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

// The monitor test's words and rules, the same for every front-end.
namespace monitorcheck {

// "TOPLAM 2 ADET EKRAN BULUNDU"
QString Sentence(qsizetype count);

// Each monitor's bounds: "1920x1080+0+0 (birincil), 1280x1024+1920+0".
QString Bounds(const std::vector<MonitorInfo>& monitors);

devices::Verdict Counted(const std::vector<MonitorInfo>& monitors, qint64 ms);
// No window system to ask (over SSH): no fault of the till.
devices::Verdict NotChecked(const QString& why);

// The monitor the marker covers, given where it is placed (the second monitor's left edge, top 0,
// the marker's restored size): the monitor whose horizontal span holds the left edge (a smaller
// monitor aligned at the bottom may lie wholly below the placed rectangle), the one holding most
// of the rectangle among several, else the one holding most of it, else the nearest.
std::optional<QRect> MarkerMonitor(Screens& screens, const QRect& placed);

} // namespace monitorcheck
