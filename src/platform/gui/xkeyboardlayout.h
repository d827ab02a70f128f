#pragma once

#include "platform/keyboardlayout.h"

// The X server's keyboard and its layout now in use, read over XKB; an empty display means
// $DISPLAY, and no $DISPLAY no server.
class XKeyboardLayout final : public KeyboardLayoutSource
{
public:
    explicit XKeyboardLayout(QString display = {}) : m_display(std::move(display)) {}

    std::optional<KeyboardLayout> current(QString* error) const override;

private:
    QString m_display;
};
