/*
 * Summarises a report: CountsOf tallies device states for words::Counts, status() turns the till's
 * problem, its own warning and each device's result into the plugin exit status, and warning()
 * flags a till expected to have devices when none, or only monitors, were found.
 */
#include "report/report.h"

#include "devices/words.h"

#include <algorithm>

namespace report {

QString CountsOf(const QList<DeviceResult>& devices)
{
    int ok = 0, warnings = 0, failed = 0, notChecked = 0;
    for (const DeviceResult& d : devices) {
        ok += d.state == devices::State::Ok;
        warnings += d.state == devices::State::Warning;
        failed += d.state == devices::State::Failed;
        notChecked += d.state == devices::State::NotChecked;
    }
    return words::Counts(ok, warnings, failed, notChecked);
}

Status Report::status() const
{
    // A problem outranks every device result, failures included.
    if (!problem.isEmpty())
        return Unknown;
    Status s = warning().isEmpty() ? Ok : Warning;
    // The first device that is not ok returns Critical at once; warnings only raise Ok to Warning.
    for (const DeviceResult& d : devices) {
        if (!d.ok())
            return Critical;
        if (d.warning())
            s = Warning;
    }
    return s;
}

QString Report::warning() const
{
    if (!expectsDevices)
        return {};
    // The monitors are counted on every till; they are not a device the settings name.
    const bool any = std::any_of(devices.begin(), devices.end(),
                                 [](const DeviceResult& d) { return d.kind != QLatin1String("monitors"); });
    return any ? QString() : QStringLiteral("TANIMLI AYGIT YOK");
}

QString StatusWord(Status s)
{
    return words::TillStateWord(int(s));
}

} // namespace report
