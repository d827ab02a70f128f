/*
 * Compiles keyboard layouts into xkbcommon keymaps and translates between text and the key strokes
 * that type it. A keymap comes from the window system's own layout, from layout and variant names,
 * or from a shell-style keyboard defaults file. CurrentKeymap tries these in a fixed order (window
 * system, XKB_DEFAULT_* variables, /etc/default/keyboard) and falls back to "us". strokesFor
 * finds, for each character, the key and modifiers that reach it at the lowest level. textOf plays
 * strokes back through an xkb state, so both directions use the keymap's group.
 */
#include "devices/keymap.h"

#include <QFile>
#include <QRegularExpression>
#include <bit>
#include <xkbcommon/xkbcommon.h>

namespace scanner {

namespace {

// Deleters that let unique_ptr release xkb contexts and states through their own unref functions.
struct ContextUnref
{
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct StateUnref
{
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using Context = std::unique_ptr<xkb_context, ContextUnref>;
using State = std::unique_ptr<xkb_state, StateUnref>;

Context newContext(xkb_context_flags flags)
{
    // Names come only from our callers, never from the XKB_DEFAULT_* variables behind their back.
    Context c(xkb_context_new(xkb_context_flags(flags | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    // A null context is returned as it is; callers check it before use.
    if (c)
        xkb_context_set_log_level(c.get(), XKB_LOG_LEVEL_CRITICAL);
    return c;
}

// A layout or variant name is a plain word; anything else never reaches the XKB compiler, which
// would take it as part of a file name.
bool plainName(const QString& name)
{
    // The empty name matches too, so an absent variant passes; at most 64 characters.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]{0,64}$"));
    return word.match(name).hasMatch();
}

// Key pad keysyms (KP_Space to KP_Equal): the same characters as the main block, but no
// scanner types there.
bool keypad(xkb_keysym_t sym)
{
    return sym >= 0xff80 && sym <= 0xffbd;
}

// A null error pointer means the caller does not want the reason.
void setError(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

QString firstOfList(const QString& list)
{
    // The first entry of a comma list, trimmed: "de, us" gives "de"; an empty list gives an empty
    // name.
    return list.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace

// Exact pairs only: "tr" with variant "f" has its own entry, while an unknown variant of "tr"
// finds nothing and the empty result sends displayName to its fallbacks.
QString LayoutName(const QString& layout, const QString& variant)
{
    struct Entry
    {
        const char* layout;
        const char* variant;
        const char* name;
    };
    static const Entry names[] = {
        {"us", "", "ABD"},       {"tr", "", "Türkçe Q"}, {"tr", "f", "Türkçe F"}, {"de", "", "Almanca"},
        {"fr", "", "Fransızca"}, {"gb", "", "İngiliz"},  {"it", "", "İtalyanca"}, {"es", "", "İspanyolca"},
    };
    for (const Entry& e : names)
        if (layout == QLatin1String(e.layout) && variant == QLatin1String(e.variant))
            return QString::fromUtf8(e.name);
    return {};
}

std::optional<Keymap> Keymap::fromNames(const QString& layout, const QString& variant, QString* error)
{
    if (!plainName(layout) || !plainName(variant)) {
        setError(error, QStringLiteral("geçersiz klavye düzeni adı: %1 %2").arg(layout, variant));
        return std::nullopt;
    }
    Context context = newContext(XKB_CONTEXT_NO_FLAGS);
    if (!context) {
        setError(error, QStringLiteral("xkbcommon başlatılamadı"));
        return std::nullopt;
    }
    const QByteArray l = layout.toUtf8();
    const QByteArray v = variant.toUtf8();
    // Rules "evdev", model "pc105", no options; only layout and variant come from the caller.
    const xkb_rule_names names = {"evdev", "pc105", l.constData(), v.constData(), ""};
    xkb_keymap* compiled = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!compiled) {
        // trimmed() drops the trailing space that an empty variant leaves in the message.
        setError(error, QStringLiteral("klavye düzeni derlenemedi: %1 %2").arg(layout, variant).trimmed());
        return std::nullopt;
    }
    Keymap k;
    // The keymap is held with xkb_keymap_unref as its deleter, so copies of a Keymap share one
    // compiled map.
    k.m_keymap.reset(compiled, xkb_keymap_unref);
    // An empty layout is recorded as "us", so displayName finds a name for it.
    k.m_layout = layout.isEmpty() ? QStringLiteral("us") : layout;
    k.m_variant = variant;
    if (const char* d = xkb_keymap_layout_get_name(compiled, 0))
        k.m_description = QString::fromUtf8(d);
    k.m_source = QStringLiteral("xkbcommon");
    return k;
}

std::optional<Keymap> Keymap::fromWindowSystem(const KeyboardLayout& layout)
{
    if (!layout.keymap)
        return std::nullopt;
    Keymap k;
    // The window system's keymap is shared, not recompiled; its group selects which layout of a
    // multi-layout keymap is used.
    k.m_keymap = layout.keymap;
    k.m_group = layout.group;
    k.m_source = layout.source;
    if (const char* d = xkb_keymap_layout_get_name(k.m_keymap.get(), k.m_group))
        k.m_description = QString::fromUtf8(d);
    // The names stay as they were when a keymap is loaded some other way (xkbcomp): they count
    // only when they still make the layout the system has.
    if (layout.named) {
        // The named compile is compared by the description of its first layout against the window
        // system's group; only on a match are the names kept, otherwise m_layout stays empty and
        // displayName falls back to the description.
        const std::optional<Keymap> named = fromNames(layout.layout, layout.variant);
        if (named && named->m_description == k.m_description) {
            k.m_layout = layout.layout;
            k.m_variant = layout.variant;
        }
    }
    return k;
}

std::optional<Keymap> Keymap::fromKeyboardFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1 okunamadı").arg(path));
        return std::nullopt;
    }
    // A shell file by its form, read as text: KEY="value" lines, nothing in it is run.
    QString layout, variant;
    while (!f.atEnd()) {
        // Lines are read in pieces of at most 4096 bytes; a longer line is split and its tail read
        // as a line of its own.
        const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Quotes are stripped only when the same kind opens and closes: "\"tr\"" gives tr, while
        // "\"tr'" stays as it is.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A key given twice takes its last value.
        if (key == QLatin1String("XKBLAYOUT"))
            layout = firstOfList(value);
        else if (key == QLatin1String("XKBVARIANT"))
            variant = firstOfList(value);
    }
    if (layout.isEmpty()) {
        setError(error, QStringLiteral("%1 dosyasında XKBLAYOUT yok").arg(path));
        return std::nullopt;
    }
    std::optional<Keymap> k = fromNames(layout, variant, error);
    if (k)
        k->m_source = path;
    return k;
}

std::optional<Keymap> CurrentKeymap(const KeyboardLayoutSource* windowSystem, QString* error)
{
    QString why;
    if (windowSystem)
        if (const std::optional<KeyboardLayout> layout = windowSystem->current(&why))
            if (std::optional<Keymap> k = Keymap::fromWindowSystem(*layout))
                return k;
    const QString envLayout = qEnvironmentVariable("XKB_DEFAULT_LAYOUT");
    if (!envLayout.isEmpty()) {
        // With XKB_DEFAULT_LAYOUT="tr,us" and XKB_DEFAULT_VARIANT="f," this compiles tr with
        // variant f.
        std::optional<Keymap> k = Keymap::fromNames(firstOfList(envLayout),
                                                    firstOfList(qEnvironmentVariable("XKB_DEFAULT_VARIANT")));
        if (k)
            return k;
    }
    const QString file = QStringLiteral("/etc/default/keyboard");
    if (QFile::exists(file))
        if (std::optional<Keymap> k = Keymap::fromKeyboardFile(file))
            return k;
    // Only this last fallback's failure reaches the caller's error; earlier failures just move on
    // to the next source.
    std::optional<Keymap> k = Keymap::fromNames(QStringLiteral("us"), {}, &why);
    if (!k)
        setError(error, why);
    return k;
}

QString Keymap::displayName() const
{
    const QString name = LayoutName(m_layout, m_variant);
    if (!name.isEmpty())
        return name;
    // Unnamed pairs show as "layout(variant)", and without a layout the keymap's description or
    // "bilinmeyen" is shown.
    if (!m_layout.isEmpty())
        return m_variant.isEmpty() ? m_layout : QStringLiteral("%1(%2)").arg(m_layout, m_variant);
    return m_description.isEmpty() ? QStringLiteral("bilinmeyen") : m_description;
}

quint32 Keymap::keycodeOf(const QByteArray& key) const
{
    const xkb_keycode_t kc = xkb_keymap_key_by_name(m_keymap.get(), key.constData());
    // A key name the keymap does not know gives 0, which textOf skips.
    return kc == XKB_KEYCODE_INVALID ? 0 : kc;
}

std::optional<QList<KeyStroke>> Keymap::strokesFor(QStringView text) const
{
    xkb_keymap* km = m_keymap.get();
    QList<KeyStroke> strokes;
    for (const char32_t c : text.toUcs4()) {
        // The key that types it at the lowest level (no Shift before Shift); of equals, the one
        // with the lowest code, which is the main block's.
        xkb_keycode_t bestKey = XKB_KEYCODE_INVALID;
        xkb_level_index_t bestLevel = 0;
        xkb_mod_mask_t bestMask = 0;
        for (xkb_keycode_t kc = xkb_keymap_min_keycode(km); kc <= xkb_keymap_max_keycode(km); ++kc) {
            const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(km, kc);
            if (groups == 0)
                continue;
            // A key with fewer layouts than the keymap's group is read in its first layout.
            const xkb_layout_index_t group = m_group < groups ? m_group : 0;
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(km, kc, group);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                // Once a key is found, a later key can win only at a strictly lower level; at an
                // equal level the earlier key, with the lower code, stays.
                if (bestKey != XKB_KEYCODE_INVALID && level >= bestLevel)
                    break;
                const xkb_keysym_t* syms = nullptr;
                // Only levels that produce exactly one keysym count, and key pad keysyms are
                // skipped.
                if (xkb_keymap_key_get_syms_by_level(km, kc, group, level, &syms) != 1 || keypad(syms[0]) ||
                    xkb_keysym_to_utf32(syms[0]) != c)
                    continue;
                // The modifiers that reach the level; Shift rather than Caps Lock, the fewest.
                xkb_mod_mask_t masks[16];
                const size_t n = xkb_keymap_key_get_mods_for_level(km, kc, group, level, masks, 16);
                // A level above the first that no modifier mask reaches cannot be typed, so it is
                // passed over.
                if (n == 0 && level != 0)
                    continue;
                const xkb_mod_index_t lock = xkb_keymap_mod_get_index(km, XKB_MOD_NAME_CAPS);
                const auto cost = [&](xkb_mod_mask_t m) {
                    // Caps Lock costs 100 and each modifier 1: a mask with Shift alone (1) beats
                    // Lock alone (100) and Shift with Lock (101).
                    return (lock != XKB_MOD_INVALID && (m & (1u << lock)) ? 100 : 0) + std::popcount(m);
                };
                xkb_mod_mask_t mask = n ? masks[0] : 0;
                for (size_t i = 1; i < n; ++i)
                    if (cost(masks[i]) < cost(mask))
                        mask = masks[i];
                bestKey = kc;
                bestLevel = level;
                bestMask = mask;
                break;
            }
        }
        // One character that no key types makes the whole text fail, not just that stroke.
        if (bestKey == XKB_KEYCODE_INVALID)
            return std::nullopt;
        KeyStroke s;
        s.key = xkb_keymap_key_get_name(km, bestKey);
        // Modifier indexes past 31 cannot be held in the 32-bit mask and are not named.
        for (xkb_mod_index_t i = 0; i < xkb_keymap_num_mods(km) && i < 32; ++i)
            if (bestMask & (1u << i))
                s.modifiers << QString::fromUtf8(xkb_keymap_mod_get_name(km, i));
        strokes << s;
    }
    return strokes;
}

QString Keymap::textOf(const QList<KeyStroke>& strokes) const
{
    xkb_keymap* km = m_keymap.get();
    State state(xkb_state_new(km));
    if (!state)
        return {};
    QString text;
    for (const KeyStroke& s : strokes) {
        const quint32 kc = keycodeOf(s.key);
        if (kc == 0)
            continue;
        xkb_mod_mask_t mask = 0;
        for (const QString& m : s.modifiers) {
            const xkb_mod_index_t i = xkb_keymap_mod_get_index(km, m.toUtf8().constData());
            if (i != XKB_MOD_INVALID && i < 32)
                mask |= 1u << i;
        }
        // The modifiers are set as depressed and the group as locked, so each stroke is read on
        // its own, with nothing carried over from the one before.
        xkb_state_update_mask(state.get(), mask, 0, 0, 0, 0, m_group);
        char buffer[64];
        const int n = xkb_state_key_get_utf8(state.get(), kc, buffer, sizeof buffer);
        // n is the UTF-8 length without the terminating zero; n at or above the buffer size means
        // the output was cut, and that stroke adds nothing.
        if (n > 0 && size_t(n) < sizeof buffer)
            text += QString::fromUtf8(buffer, n);
    }
    return text;
}

} // namespace scanner
