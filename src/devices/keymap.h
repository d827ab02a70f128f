#pragma once

#include "platform/keyboardlayout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct xkb_keymap;

namespace scanner {

// One key press as a keyboard sends it: the key's position by its XKB name ("AB04", "AE11"),
// and the modifiers held down while it goes (by name: "Shift", "Mod5"). A position, not a
// character: what it types is up to the layout of the computer that receives it.
struct KeyStroke
{
    QByteArray key;
    QStringList modifiers;
    bool operator==(const KeyStroke&) const = default;
};

// A keyboard layout compiled by xkbcommon: one layout (group) of a keymap, with the names it
// was made from where they are known.
class Keymap final
{
public:
    // Compiled from the layout names xkb-data knows ("us", "tr" with variant "f", "de", ...);
    // nothing (and why in *error) for a name it lacks.
    static std::optional<Keymap> fromNames(const QString& layout, const QString& variant = {},
                                           QString* error = nullptr);
    // The window system's keyboard and its layout now in use, as the platform read it.
    static std::optional<Keymap> fromWindowSystem(const KeyboardLayout& layout);
    // XKBLAYOUT and XKBVARIANT of a file like /etc/default/keyboard, its first layout.
    static std::optional<Keymap> fromKeyboardFile(const QString& path, QString* error = nullptr);

    QString layout() const { return m_layout; }   // "tr"; empty when the server did not say
    QString variant() const { return m_variant; } // "f"
    // The layout as the staff know it: "ABD", "Türkçe Q", ...; else its XKB name.
    QString displayName() const;
    // Where this keymap came from ("X sunucusu", a file's path, "xkbcommon").
    QString source() const { return m_source; }

    // The keys this layout presses for each character of the text; nothing when one of them
    // has no key (a key pad key does not count: scanners type on the main block).
    std::optional<QList<KeyStroke>> strokesFor(QStringView text) const;
    // What this layout types for those keys. A dead key and a key this keyboard lacks type
    // nothing.
    QString textOf(const QList<KeyStroke>& strokes) const;
    // The key code of a named key in this keymap, 0 when there is none.
    quint32 keycodeOf(const QByteArray& key) const;

private:
    Keymap() = default;

    std::shared_ptr<xkb_keymap> m_keymap;
    quint32 m_group = 0;
    QString m_layout;
    QString m_variant;
    QString m_description; // the layout's own name in the keymap ("Turkish (F)")
    QString m_source;
};

// The Turkish name of a layout the staff may meet; empty for any other.
QString LayoutName(const QString& layout, const QString& variant);

// This computer's layout: the window system's when there is one (platform/gui reads the X
// server's), else XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT, else /etc/default/keyboard, else
// xkbcommon's default (US).
std::optional<Keymap> CurrentKeymap(const KeyboardLayoutSource* windowSystem = nullptr,
                                    QString* error = nullptr);

} // namespace scanner
