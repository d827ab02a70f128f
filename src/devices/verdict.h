#pragma once

#include <QString>
#include <optional>

namespace devices {

enum class State
{
    Ok,
    Warning,
    Failed,
    NotChecked
};

// What one device test came to, whoever asked for it: the window shows the message in its box,
// the headless check prints it as the reason, the status window as a row.
struct Verdict
{
    QString kind;            // printer, network, display, monitors, drawer, scanner, scale
    std::optional<int> slot; // 1 to 10 for a slot's printer or address
    QString target;          // queue, address, COMn or monitor count
    State state = State::Failed;
    std::optional<qint64> ms;
    // The console's words: the first line says what happened, a second line why. The same state
    // gives the same words in every front-end.
    QString message;
    QString detail; // what was seen (state, device, bounds), for people
    // The weight a scale settled on, in kilograms; for other devices, and a scale without one, none.
    std::optional<double> weight;
    // Who answered for a printer, where its device ID tells (make, model, serial number).
    QString make, model, serial;

    // A device not yet judged: failed until a rule says otherwise.
    static Verdict Of(QString kind, std::optional<int> slot, QString target)
    {
        Verdict v;
        v.kind = std::move(kind);
        v.slot = slot;
        v.target = std::move(target);
        return v;
    }

    bool ok() const { return state != State::Failed; }
    bool warning() const { return state == State::Warning; }
    QString headline() const { return message.section(QLatin1Char('\n'), 0, 0); }
    QString cause() const { return message.section(QLatin1Char('\n'), 1); }
};

} // namespace devices
