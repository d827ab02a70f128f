#pragma once

#include "devices/verdict.h"
#include "report/report.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// Every run's JSON document, one line a run, so that a device that fails now and then shows.
// The lines are only ever appended: once the file holds `kept` runs, or RotateBytes, it is
// renamed aside as "<file>.1" (replacing the one before) and a new file begins. Reading takes the
// file set aside first, then the new one, as the newest runs: as many as the file set aside held.
namespace history {

// The newest runs kept.
inline constexpr int Kept = 2000;

// The size at which the file is set aside whatever it holds: lines that never end, or a run far
// larger than ours, cannot make it grow without bound.
inline constexpr qint64 RotateBytes = 8 * 1024 * 1024;

// The most read of each file, from its end: a file larger than that (written by something else)
// costs no more time or memory than a full history.
inline constexpr qint64 ReadBytes = 2 * RotateBytes;

// The longest a run waits for another one that holds the lock.
inline constexpr std::chrono::milliseconds LockWait{2000};

// $XDG_STATE_HOME/vorkasta/history.jsonl, or ~/.local/state/vorkasta/history.jsonl.
QString DefaultPath();

// "<path>.1": the runs before those in the file.
QString SetAsidePath(const QString& path);

// Appends one line (a JSON document ending in '\n') in a single write, under a lock that every
// run takes, on a line of its own whatever the file ended with (a power cut may leave half a
// line); sets the file aside first when it holds `kept` lines or RotateBytes. Why not, when it
// could not, another run holding the lock past LockWait included.
std::optional<QString> Append(const QByteArray& line, const QString& path = DefaultPath(), int kept = Kept);

// Appends the run as its JSON document, the one --json prints.
std::optional<QString> AppendRun(const report::Report& run, const QString& path = DefaultPath());

// One device in one run, as the history holds it.
struct Entry
{
    QDateTime time;
    QString kind;
    std::optional<int> slot;
    devices::State state = devices::State::Failed;
};

// Every device of every run since `since`, oldest first, among the newest runs; lines that are
// not a run's document are skipped.
QList<Entry> Read(const QDateTime& since, const QString& path = DefaultPath());

} // namespace history
