#pragma once

#include "report/report.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace report {

// The monitoring plugin's status line, without a line break:
// "VORKASTA HATA - 1 tamam, 0 uyarı, 1 hata, 0 test edilmedi; Yazıcı 2 kayip YAZICISI BULUNAMADI
// | printer_2=3ms;;;0 ...".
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

// Replaces the file atomically; when it could not, the path and the system's reason
// ("/x.prom, Permission denied").
std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Local time with its offset from UTC ("2026-12-13T03:10:00+03:00").
QString IsoTimeWithOffset(const QDateTime& time);

} // namespace report
