#pragma once

#include <QWidget>

class QLabel;

// The second-screen marker: a borderless window with the large text "2. EKRAN". One for the
// whole run; the monitor test places, shows and raises it again each time it finds two monitors.
class monitorarka final : public QWidget
{
    Q_OBJECT
public:
    explicit monitorarka(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;

    // Where and how large the window is when it is not filling a monitor.
    static QRect restoredBounds();

    // Fills the monitor with the given bounds. On X11 by geometry rather than by asking the
    // window manager to maximize, since some maximize onto the monitor under the pointer. A
    // Wayland client cannot place a window, so there it is shown full screen on that monitor.
    void coverMonitor(const QRect& monitor);

protected:
    void showEvent(QShowEvent* event) override;
};
