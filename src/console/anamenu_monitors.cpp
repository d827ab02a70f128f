#include "console/anamenu.h"

#include "devices/monitorcheck.h"
#include "monitors/mdlMonitors.h"
#include "monitors/monitorarka.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "widgets/form.h"

#include <optional>

namespace {

// Twips to pixels with the metrics the monitor table was made with, so that a monitor's left
// edge in twips comes back to the same pixel.
int pixelsOf(std::int32_t twips, std::int32_t twipsPerPixel)
{
    return twipsPerPixel > 0 ? twips / twipsPerPixel : twips / 15;
}

} // namespace

void anamenu::Command3_Click()
{
    Screens* screens = m_platform.screens;
    if (screens)
        mdlMonitors::EnumMonitors(*screens, winId());

    const std::int32_t count = mdlMonitors::MonitorCount;
    const QString found = monitorcheck::Sentence(count);
    if (count != 2 || mdlMonitors::Monitors.size() < 2) {
        m_platform.toolkit->showMessage(this, found);
        return;
    }

    if (!monitorarkaForm) {
        // A window of its own, not a child: the main window can come in front of it, and
        // closing the main window by its frame leaves it open. It goes when the main window goes.
        monitorarkaForm = new monitorarka;
        MarkAsForm(monitorarkaForm);
        connect(this, &QObject::destroyed, monitorarkaForm, [m = monitorarkaForm] { delete m; });
    }
    // Placed at the second reported monitor's left edge, top 0, at its restored size, and made
    // to fill the monitor under that left edge: a smaller monitor aligned at the bottom may lie
    // wholly below the placed rectangle.
    const QRect placed(QPoint(pixelsOf(mdlMonitors::Monitors[1].LeftTwips, mdlMonitors::TwipsX),
                              pixelsOf(0, mdlMonitors::TwipsY)),
                       monitorarka::restoredBounds().size());
    const std::optional<QRect> monitor =
        screens ? monitorcheck::MarkerMonitor(*screens, placed) : std::nullopt;
    if (monitor)
        monitorarkaForm->coverMonitor(*monitor);
    monitorarkaForm->show();
    monitorarkaForm->raise();
    monitorarkaForm->activateWindow();
    m_platform.toolkit->showMessage(this, found + QStringLiteral(". 2. EKRANA GÖRÜNTÜ GÖNDERİLDİ"));
}
