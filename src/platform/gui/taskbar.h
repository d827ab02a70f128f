#pragma once

class QWidget;

// Asks the window manager to give the window no taskbar button. Takes effect when the window is
// next mapped, so it is called while the window is hidden; does nothing outside X11.
void KeepOffTaskbar(QWidget* window);
