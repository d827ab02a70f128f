/*
 * Asks the X window manager to keep a window off the taskbar by adding _NET_WM_STATE_SKIP_TASKBAR
 * to the window's _NET_WM_STATE property, over Qt's own xcb connection. It interns both atoms,
 * reads the list the property holds, and writes it back with the new atom appended unless the atom
 * is already there. It does nothing when the platform is not xcb, when there is no connection, or
 * when an atom cannot be interned.
 */
#include "platform/gui/taskbar.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Waits for the server's reply. With the only-if-exists flag at 0 the name is created when
// missing, so NONE comes back only when the request fails.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

} // namespace

void KeepOffTaskbar(QWidget* window)
{
    // Only X11 has the window state; elsewhere (Wayland) there is nothing to ask for.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atomNamed(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atomNamed(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;

    // An unmapped window's states are its own property; Qt adds its states to what it finds
    // there when it maps the window.
    std::vector<xcb_atom_t> atoms;
    // Reads from offset 0, up to 1024 32-bit values; a property that is absent or of another type
    // leaves the list empty.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        atoms.assign(values, values + xcb_get_property_value_length(r) / sizeof(xcb_atom_t));
    }
    std::free(r);
    if (std::find(atoms.begin(), atoms.end(), skipTaskbar) != atoms.end())
        return;
    atoms.push_back(skipTaskbar);
    // Replaces the property with the whole list, old states first. The flush sends the request
    // now, since no reply is awaited that would push it out.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                        atoms.data());
    xcb_flush(c);
}
