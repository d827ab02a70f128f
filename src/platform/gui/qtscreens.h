#pragma once

#include "platform/screens.h"

// The monitors as Qt's screens. On X11 each RandR monitor is a screen.
class QtScreens final : public Screens
{
public:
    std::vector<MonitorInfo> monitors() override;
    std::optional<QRect> windowRect(quintptr window) override;
    double twipsPerPixelX() override;
    double twipsPerPixelY() override;
};
