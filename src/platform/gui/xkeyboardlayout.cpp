/*
 * Reads the X server's keyboard layout in use. It connects with xcb, sets up XKB, compiles the
 * core keyboard's keymap with xkbcommon, takes the effective group from the server's state, and
 * then reads the layout and variant of that group from the root window's rules names. The
 * unique_ptr deleters release the connection, context and state on every return path, while the
 * keymap passes to the result's shared_ptr. Each failure returns nothing, with a Turkish reason in
 * *error.
 */
#include "platform/gui/xkeyboardlayout.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Deleters so that unique_ptr frees the xkbcommon and xcb objects with their own release calls.
struct ContextUnref
{
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct StateUnref
{
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Context = std::unique_ptr<xkb_context, ContextUnref>;
using State = std::unique_ptr<xkb_state, StateUnref>;
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The error pointer is optional; with null the reason is dropped.
void setError(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

// The names it was made from: the root window's _XKB_RULES_NAMES, "rules\0model\0layouts\0
// variants\0options", as setxkbmap and the server leave it; those of the group in use.
void readNames(xcb_connection_t* c, int screen, KeyboardLayout& layout)
{
    static const char atomName[] = "_XKB_RULES_NAMES";
    // The only-if-exists flag is 1, so on a server without the atom this gets NONE and creates
    // nothing.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof atomName - 1, atomName), nullptr);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen number that xcb_connect reported; a number past the last root leaves rem
    // at 0, and nothing is read.
    for (int i = 0; i < screen && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (atom && atom->atom != XCB_ATOM_NONE && roots.rem) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, roots.data->root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
        if (p && p->format == 8) {
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(p)),
                                   xcb_get_property_value_length(p));
            const QList<QByteArray> fields = value.split('\0');
            // Field 2 holds the layouts and field 3 the variants, each comma separated and picked
            // by group. Example: "evdev\0pc105\0us,tr\0,f\0" with group 1 gives layout "tr" and
            // variant "f". A missing entry gives an empty string.
            const auto nth = [&](int field) {
                const QList<QByteArray> list = fields.value(field).split(',');
                return QString::fromUtf8(list.value(int(layout.group))).trimmed();
            };
            // Set once the property is read, even when the picked fields come out empty.
            layout.named = true;
            layout.layout = nth(2);
            layout.variant = nth(3);
        }
        free(p);
    }
    free(atom);
}

} // namespace

std::optional<KeyboardLayout> XKeyboardLayout::current(QString* error) const
{
    // With no display name of its own and no $DISPLAY, it does not try to connect at all.
    if (m_display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        setError(error, QStringLiteral("X sunucusuna bağlanılamadı"));
        return std::nullopt;
    }
    const QByteArray name = m_display.toLocal8Bit();
    int screen = 0;
    // xcb_connect returns a connection object even on failure; the error check follows, and the
    // deleter disconnects it either way.
    Connection c(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen));
    if (xcb_connection_has_error(c.get())) {
        setError(error, QStringLiteral("X sunucusuna bağlanılamadı"));
        return std::nullopt;
    }
    if (!xkb_x11_setup_xkb_extension(c.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr)) {
        setError(error, QStringLiteral("X sunucusunda XKB yok"));
        return std::nullopt;
    }
    // This is -1 when the server names no core keyboard, and then no keymap is built.
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c.get());
    // Names come only from the server, never from the XKB_DEFAULT_* variables behind its back.
    Context context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (context)
        xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    xkb_keymap* keymap =
        (device == -1 || !context)
            ? nullptr
            : xkb_x11_keymap_new_from_device(context.get(), c.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        setError(error, QStringLiteral("X sunucusunun klavye düzeni okunamadı"));
        return std::nullopt;
    }
    KeyboardLayout layout;
    // From here the shared_ptr owns the keymap and unrefs it when its last copy goes.
    layout.keymap.reset(keymap, xkb_keymap_unref);
    layout.source = QStringLiteral("X sunucusu");
    // The layout in use now: the server's own state, which switches with the user's layout key.
    if (State state{xkb_x11_state_new_from_device(keymap, c.get(), device)}) {
        // The last active index wins. If no state can be made, group stays 0.
        for (xkb_layout_index_t i = 0; i < xkb_keymap_num_layouts(keymap); ++i)
            if (xkb_state_layout_index_is_active(state.get(), i, XKB_STATE_LAYOUT_EFFECTIVE) > 0)
                layout.group = i;
    }
    // Runs after group is known, because the names are picked by it.
    readNames(c.get(), screen, layout);
    return layout;
}
