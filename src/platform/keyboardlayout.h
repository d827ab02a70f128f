#pragma once

#include <QString>
#include <memory>
#include <optional>

struct xkb_keymap;

// A keyboard layout as the window system holds it: the keymap, compiled by xkbcommon, the
// layout (group) in use now, and the names it was made from where the system still says them.
struct KeyboardLayout
{
    std::shared_ptr<xkb_keymap> keymap;
    quint32 group = 0;
    bool named = false; // the system said the names below
    QString layout;     // of the group in use ("tr"), as the system names it
    QString variant;    // "f"
    QString source;     // where it was read ("X sunucusu")
};

// Where this computer's keyboard layout in use is read: the window system's own.
class KeyboardLayoutSource
{
public:
    virtual ~KeyboardLayoutSource() = default;

    // The layout in use now; nothing, and why in *error, without a window system that says it.
    virtual std::optional<KeyboardLayout> current(QString* error) const = 0;
};
