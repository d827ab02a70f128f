#pragma once

#include "devices/scalesearch.h"
#include "headless/run.h"

#include <QString>

namespace headless {

// The lines --find-scale prints: one per scale found, "COM2 4800 8N1 yazdir /dev/ttyUSB0".
QString FormatFoundScales(const devices::ScaleSearchResult& result);
// The same as a JSON document: host, time, version, found, skipped, stopped, timedOut and, with
// --save, saved.
QString FormatFoundScalesJson(const devices::ScaleSearchResult& result, const QString& host,
                              const QString& time, const QString& version, const std::optional<bool>& saved);

// --find-scale [--save]: searches on a worker thread, progress on standard error, a signal stops
// it. 0 when a scale was found (and, with --save, saved), 2 when none was, 3 when the search could
// not run or the save failed.
Ending FindScale(const Options& options, const Setup& setup);

} // namespace headless
