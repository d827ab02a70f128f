#pragma once

#include "devices/verdict.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace headless {

// One checked device: one line of the table, one entry of "devices" in the JSON.
using DeviceResult = devices::Verdict;

// Why a device failed or warns, as the JSON's "reason" and the table's last column say it:
// the console's words (first line, and the cause); empty when all is well.
QString ReasonOf(const devices::Verdict& d);

// Exit status as monitoring plugins read it.
enum Status
{
    Ok = 0,
    Warning = 1,
    Critical = 2,
    Unknown = 3
};

struct Report
{
    QString host;
    QDateTime time;
    QString version;
    QList<DeviceResult> devices;

    Status status() const;
};

// A short aligned table in Turkish, one line per device and a summary line.
QString FormatTable(const Report& report);

// Rows of cells as lines whose columns line up, two blanks apart; the last column is not padded.
QString AlignedRows(const QList<QStringList>& rows);
// The documented JSON document, one line, ending in a line break.
QString FormatJson(const Report& report);
// The node-exporter text-file format.
QString FormatPrometheus(const Report& report);

// Replaces the file atomically; the reason when it could not.
std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Local time with its offset from UTC ("2026-12-13T03:10:00+03:00").
QString IsoTimeWithOffset(const QDateTime& time);

} // namespace headless
