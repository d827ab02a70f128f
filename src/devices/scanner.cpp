#include "devices/scanner.h"

#include "base/plaintext.h"
#include "devices/words.h"

#include <algorithm>

namespace scanner {

namespace {

QString suffixText(Suffix s)
{
    switch (s) {
    case Suffix::Enter:
        return QStringLiteral("son ek: Enter");
    case Suffix::Tab:
        return QStringLiteral("son ek: Tab");
    case Suffix::None:
        break;
    }
    return QStringLiteral("son ek yok");
}

// Only what a key typed counts; Enter or Tab ending the code is the suffix, not the code.
bool typedSomething(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c != u'\x7f'; });
}

// The keys that typed something: how many, and the times of the first and the last.
struct Typed
{
    int count = 0;
    qint64 first = 0, last = 0;
};

Typed typedKeys(const QList<KeyText>& keys)
{
    Typed t;
    for (const KeyText& k : keys) {
        if (!typedSomething(k.text))
            continue;
        if (t.count++ == 0)
            t.first = k.ms;
        t.last = k.ms;
    }
    return t;
}

// Average gap between keys over the whole reading: one late key from a scanner is not a person.
bool scannerPace(const Typed& t)
{
    return t.count >= 2 && std::max<qint64>(t.last - t.first, 0) <= ScannerGapMs * (t.count - 1);
}

} // namespace

bool AtScannerPace(const QList<KeyText>& keys)
{
    return scannerPace(typedKeys(keys));
}

const QList<Keymap>& UsualScannerKeymaps()
{
    static const QList<Keymap> keymaps = [] {
        QList<Keymap> list;
        const std::pair<const char*, const char*> names[] = {{"us", ""}, {"tr", ""}, {"tr", "f"}, {"de", ""},
                                                             {"fr", ""}, {"gb", ""}, {"it", ""},  {"es", ""}};
        for (const auto& [layout, variant] : names)
            if (std::optional<Keymap> k = Keymap::fromNames(QLatin1String(layout), QLatin1String(variant)))
                list << *k;
        return list;
    }();
    return keymaps;
}

Verdict ScanVerdict(const QList<KeyText>& keys, Suffix suffix, const std::optional<Keymap>& computer,
                    const QList<Keymap>& scanners)
{
    QString text;
    for (const KeyText& k : keys)
        if (typedSomething(k.text))
            text += k.text;
    const Typed typed = typedKeys(keys);
    const int count = typed.count;
    const qint64 first = typed.first, last = typed.last;
    Verdict v;
    v.kind = QStringLiteral("scanner");
    v.target = TestCode();
    v.state = State::NotChecked;
    v.ms = last - first;
    if (text.isEmpty()) {
        v.state = State::Failed;
        v.message = suffix == Suffix::None ? words::ScannerNothingCame() : words::ScannerOnlySuffix();
        v.detail = suffixText(suffix);
        return v;
    }

    const qint64 span = std::max<qint64>(last - first, 0);
    const bool byHand = count >= 2 && !scannerPace(typed);
    QString detail = QStringLiteral("%1 karakter").arg(count);
    if (count >= 2)
        detail += QStringLiteral(", saniyede %1 karakter")
                      .arg(qRound(1000.0 * (count - 1) / std::max<qint64>(span, 1)));
    detail += QStringLiteral(", ") + suffixText(suffix);
    // What the scanner sent is shown, copied and printed as plain text.
    const QString shown = plaintext::Plain(text);
    const QString read = QStringLiteral("okunan: %1; ").arg(shown);
    const auto handTyped = [&] {
        v.state = State::Warning;
        v.message = words::ScannerTypedByHand();
        v.detail = read +
                   QStringLiteral("tuşlar arası ortalama %1 ms, okuyucu %2 ms'den sık gönderir; ")
                       .arg(span / (count - 1))
                       .arg(ScannerGapMs) +
                   detail;
        return v;
    };

    const QString code = TestCode();
    if (text == code) {
        if (byHand)
            return handTyped();
        v.state = State::Ok;
        v.detail = detail;
        return v;
    }

    // The code as each usual scanner layout would press its keys, read through this computer's
    // layout. A person typing on this keyboard gets this layout's characters, so a match is a
    // scanner however slow it sends.
    if (computer) {
        for (const Keymap& scanner : scanners) {
            if (scanner.displayName() == computer->displayName())
                continue;
            const std::optional<QList<KeyStroke>> strokes = scanner.strokesFor(code);
            if (!strokes || computer->textOf(*strokes) != text)
                continue;
            v.state = State::Failed;
            v.message = words::ScannerWrongLayout(scanner.displayName(), computer->displayName());
            v.detail = read + detail;
            return v;
        }
    }

    if (byHand)
        return handTyped();
    v.state = State::Warning;
    v.message = words::ScannerOtherCode(shown);
    v.detail = computer ? detail : detail + QStringLiteral("; bu bilgisayarın klavye düzeni bilinmiyor");
    return v;
}

Verdict NothingRead(qint64 waitedMs)
{
    Verdict v;
    v.kind = QStringLiteral("scanner");
    v.target = TestCode();
    v.state = State::NotChecked;
    v.state = State::Failed;
    v.message = words::ScannerSilent();
    v.detail = QStringLiteral("%1 saniye beklendi").arg(waitedMs / 1000);
    v.ms = waitedMs;
    return v;
}

} // namespace scanner
