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

// "TAMAM", "UYARI", "HATA", "BİLİNMİYOR": the status as the plugin line says it.
QString StatusWord(Status status);

struct Report
{
    QString host;
    QDateTime time;
    QString version;
    QList<DeviceResult> devices;
    // The settings were asked for printers, addresses or the display: finding none of them is
    // a warning, since a till whose check tests nothing must not look healthy.
    bool expectsDevices = false;
    // Why the check could not run, or its result could not be kept: status Unknown.
    QString problem;

    Status status() const;
    // The till's own warning, beside those of its devices ("AYARLI AYGIT YOK"); empty if none.
    QString warning() const;
};

// The monitoring plugin's status line, without a line break:
// "VORKASTA HATA - 1 hata: Yazıcı 2 kayip YAZICISI BULUNAMADI | printer_2=3ms;;;0 ...".
QString FormatPluginLine(const Report& report);

// The plugin line, then a short aligned table in Turkish, one line per device, and a summary
// line. Only the plugin line when the check could not run at all.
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
