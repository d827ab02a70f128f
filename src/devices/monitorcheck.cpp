/*
 * Builds the monitor test's verdicts and chooses the monitor the marker window lands on. Counted
 * turns a list of monitors into a verdict whose message comes from Sentence and whose detail comes
 * from Bounds. An empty list fails the test. MarkerMonitor reads the monitors from Screens once
 * and scores them against the placed rectangle.
 */
#include "devices/monitorcheck.h"

#include "devices/words.h"

#include <QStringList>

namespace monitorcheck {

QString Sentence(qsizetype count)
{
    return QStringLiteral("TOPLAM ") + QString::number(count) + QStringLiteral(" ADET EKRAN BULUNDU");
}

QString Bounds(const std::vector<MonitorInfo>& monitors)
{
    // Zero and positive offsets get a '+', and QString::number already writes the '-' of a
    // negative one, so a monitor left of the primary reads "1280x1024-1280+0".
    const auto signedNumber = [](int n) {
        return (n < 0 ? QString() : QStringLiteral("+")) + QString::number(n);
    };
    QStringList bounds;
    for (const MonitorInfo& m : monitors)
        bounds << QString::number(m.rect.width()) + QLatin1Char('x') + QString::number(m.rect.height()) +
                      signedNumber(m.rect.x()) + signedNumber(m.rect.y()) +
                      (m.primary ? QStringLiteral(" (birincil)") : QString());
    return bounds.join(QStringLiteral(", "));
}

devices::Verdict Counted(const std::vector<MonitorInfo>& monitors, qint64 ms)
{
    devices::Verdict v;
    v.kind = QStringLiteral("monitors");
    v.target = QString::number(monitors.size());
    v.ms = ms;
    v.detail = Bounds(monitors);
    v.message = Sentence(qsizetype(monitors.size()));
    // Finding no monitor at all is the only failing case; any count from one up passes.
    v.state = monitors.empty() ? devices::State::Failed : devices::State::Ok;
    return v;
}

devices::Verdict NotChecked(const QString& why)
{
    devices::Verdict v;
    v.kind = QStringLiteral("monitors");
    v.target = QStringLiteral("test edilmedi");
    v.state = devices::State::NotChecked;
    v.message = words::MonitorsNotTested(why);
    return v;
}

std::optional<QRect> MarkerMonitor(Screens& screens, const QRect& placed)
{
    const std::vector<MonitorInfo> monitors = screens.monitors();
    const MonitorInfo* best = nullptr;
    qint64 bestArea = -1;
    for (const MonitorInfo& m : monitors) {
        // A monitor whose horizontal span misses the rectangle's left edge is never a candidate,
        // however much of the rectangle it overlaps.
        if (placed.left() < m.rect.left() || placed.left() > m.rect.right())
            continue;
        const QRect part = m.rect.intersected(placed);
        const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
        // bestArea starts at -1, so an eligible monitor that overlaps with area 0 is still chosen,
        // such as one lying wholly below the rectangle. Ties keep the first monitor listed.
        if (area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    if (best)
        return best->rect;
    // Reached only when no monitor's span holds the left edge; Screens then picks the monitor for
    // the rectangle.
    return screens.monitorRect(screens.monitorFromRect(placed));
}

} // namespace monitorcheck
