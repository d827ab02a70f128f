#pragma once

#include "devices/keymap.h"
#include "devices/verdict.h"

#include <QList>
#include <QString>
#include <optional>

// The barcode scanner as a keyboard (a "keyboard wedge"): it types the code it reads, key by
// key, in the layout it is set to, and this computer reads those keys in its own layout.
namespace scanner {

// The test barcode: each character in it lies on another key in the US layout (a scanner's
// factory setting) than in Turkish Q or F, so a scanner set to the wrong layout cannot read it
// right by chance.
inline QString TestCode()
{
    return QStringLiteral("VK-0123.i/");
}

// One key as the input saw it: the text it typed and when (ms, any clock that only goes on).
struct KeyText
{
    QString text;
    qint64 ms = 0;
};

// What the scanner sent after the code.
enum class Suffix
{
    None,
    Enter,
    Tab,
};

// The scanner's row: kind "scanner", the reading's time from the first key to the last.
using State = devices::State;
using Verdict = devices::Verdict;

// A person types slower than this on average between keys; a scanner far faster.
inline constexpr qint64 ScannerGapMs = 50;

// The keys so far came as a scanner sends them: at least two that typed something, at most
// ScannerGapMs apart on average. A pause may then end the reading; a person's pause may not.
bool AtScannerPace(const QList<KeyText>& keys);

// The layouts scanners are usually set to, in the order a diagnosis names them (a factory US
// scanner first): US, Turkish Q, Turkish F, German, French, UK, Italian, Spanish.
const QList<Keymap>& UsualScannerKeymaps();

// The verdict on one reading: its keys (keys that typed nothing, such as Shift, may be left
// in) and its suffix, against this computer's layout. Without a layout (xkbcommon could not
// tell), a wrong reading is only "another code".
Verdict ScanVerdict(const QList<KeyText>& keys, Suffix suffix, const std::optional<Keymap>& computer,
                    const QList<Keymap>& scanners = UsualScannerKeymaps());

// No key came within the time the caller waited.
Verdict NothingRead(qint64 waitedMs);

} // namespace scanner
