#pragma once

#include "devices/verdict.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Every run's JSON document, one line a run, so that a device that fails now and then shows.
namespace history {

// The newest runs kept; older ones are dropped when a run is added.
inline constexpr int Kept = 2000;

// $XDG_STATE_HOME/vorkasta/history.jsonl, or ~/.local/state/vorkasta/history.jsonl.
QString DefaultPath();

// Appends one line (a JSON document ending in '\n') in a single write, under a lock that every
// run takes, and drops the oldest lines beyond `kept`. Why not, when it could not.
std::optional<QString> Append(const QByteArray& line, const QString& path = DefaultPath(), int kept = Kept);

// One device in one run, as the history holds it.
struct Entry
{
    QDateTime time;
    QString kind;
    std::optional<int> slot;
    devices::State state = devices::State::Failed;
};

// Every device of every run since `since`; lines that are not a run's document are skipped.
QList<Entry> Read(const QDateTime& since, const QString& path = DefaultPath());

} // namespace history
