/*
 * Turns a Report into the program's outputs: an aligned Turkish table with a summary line, a
 * one-line JSON document and a Prometheus text file. Report::status folds the device verdicts into
 * one worst state, and all three formats use it for their overall figure. FormatTable builds rows
 * of cells and hands them to AlignedRows, while FormatJson takes each device's "reason" from
 * ReasonOf. The file also holds helpers that write a file atomically and print a time with its UTC
 * offset.
 */
#include "headless/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace headless {

// Returns Critical at the first failing device; otherwise Warning if any device warns. An empty
// device list gives Ok.
Status Report::status() const
{
    Status s = Ok;
    for (const DeviceResult& d : devices) {
        if (!d.ok())
            return Critical;
        if (d.warning())
            s = Warning;
    }
    return s;
}

namespace {

// Kinds not listed here are returned unchanged.
QString kindWord(const QString& kind)
{
    if (kind == QLatin1String("printer"))
        return QStringLiteral("yazıcı");
    if (kind == QLatin1String("network"))
        return QStringLiteral("ağ");
    if (kind == QLatin1String("display"))
        return QStringLiteral("müşteri ekranı");
    if (kind == QLatin1String("monitors"))
        return QStringLiteral("monitörler");
    if (kind == QLatin1String("drawer"))
        return QStringLiteral("çekmece");
    return kind;
}

// NotChecked, and any value outside the listed cases, falls through to the wording after the
// switch.
QString outcomeWord(const DeviceResult& d)
{
    switch (d.state) {
    case devices::State::Ok:
        return QStringLiteral("TAMAM");
    case devices::State::Warning:
        return QStringLiteral("UYARI");
    case devices::State::Failed:
        return QStringLiteral("HATA");
    case devices::State::NotChecked:
        break;
    }
    return QStringLiteral("DENETLENMEDİ");
}

// Never truncates: a string at least as long as the width is returned as it is.
QString padded(const QString& s, qsizetype width)
{
    return s + QString(std::max<qsizetype>(0, width - s.size()), QLatin1Char(' '));
}

} // namespace

// An Ok verdict gives an empty reason even when it has a message. Otherwise each line is trimmed
// and blank lines are dropped: "A\n  B \n\n" becomes "A\nB".
QString ReasonOf(const devices::Verdict& d)
{
    if (d.state == devices::State::Ok)
        return {};
    QStringList lines = d.message.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

// Widths hold the widest cell of each column over all rows, and rows may have different lengths.
// Every cell but a row's last is padded to its width plus two. For rows {"ab","x"} and
// {"abcd","y"}, the widths are 4 and 1 and the first line is "ab    x". Trimming drops the blanks
// left when a row's last cell is empty.
QString AlignedRows(const QList<QStringList>& rows)
{
    QList<qsizetype> widths;
    for (const QStringList& r : rows) {
        widths.resize(std::max(widths.size(), r.size()), 0);
        for (qsizetype c = 0; c < r.size(); ++c)
            widths[c] = std::max(widths[c], r[c].size());
    }
    QString out;
    for (const QStringList& r : rows) {
        QString line;
        for (qsizetype c = 0; c < r.size(); ++c)
            line += c + 1 < r.size() ? padded(r[c], widths[c] + 2) : r[c];
        out += line.trimmed() + QLatin1Char('\n');
    }
    return out;
}

QString FormatTable(const Report& report)
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("AYGIT"), QStringLiteral("YUVA"), QStringLiteral("HEDEF"),
                        QStringLiteral("SONUÇ"), QStringLiteral("SÜRE"), QStringLiteral("AÇIKLAMA")};
    int warnings = 0, failures = 0;
    for (const DeviceResult& d : report.devices) {
        // Booleans add as 0 or 1.
        failures += !d.ok();
        warnings += d.warning();
        QStringList said;
        // The first line and its cause read as one sentence: "Kasa YAZICISI DURDURULMUŞ: ...".
        if (const QString message = d.message.split(QLatin1Char('\n')).join(QStringLiteral(": ")).trimmed();
            !message.isEmpty())
            said << message;
        if (!d.detail.isEmpty())
            said << d.detail;
        QStringList row{kindWord(d.kind),
                        d.slot ? QString::number(*d.slot) : QStringLiteral("-"),
                        d.target,
                        outcomeWord(d),
                        d.ms ? QString::number(*d.ms) + QStringLiteral(" ms") : QStringLiteral("-"),
                        said.join(QStringLiteral("; "))};
        // One line per device, whatever a reason or a stored name holds.
        for (QString& cell : row)
            cell.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        rows << row;
    }
    // The summary line is appended after the alignment, so it does not take part in the column
    // widths.
    QString out = AlignedRows(rows);
    const Status s = report.status();
    const QString overall = s == Ok        ? QStringLiteral("TAMAM")
                            : s == Warning ? QStringLiteral("UYARI")
                                           : QStringLiteral("HATA");
    out += QStringLiteral("%1: %2 aygıt, %3 hata, %4 uyarı (%5, %6)\n")
               .arg(overall)
               .arg(report.devices.size())
               .arg(failures)
               .arg(warnings)
               .arg(report.host, IsoTimeWithOffset(report.time));
    return out;
}

QString FormatJson(const Report& report)
{
    QJsonArray devices;
    for (const DeviceResult& d : report.devices) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), d.kind);
        // A missing slot or duration is written as null rather than 0, so readers can tell "not
        // measured" from zero.
        o.insert(QStringLiteral("slot"), d.slot ? QJsonValue(*d.slot) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("target"), d.target);
        o.insert(QStringLiteral("ok"), d.ok());
        o.insert(QStringLiteral("warning"), d.warning());
        o.insert(QStringLiteral("ms"), d.ms ? QJsonValue(double(*d.ms)) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("reason"), ReasonOf(d));
        o.insert(QStringLiteral("detail"), d.detail);
        devices.append(o);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("host"), report.host);
    doc.insert(QStringLiteral("time"), IsoTimeWithOffset(report.time));
    doc.insert(QStringLiteral("version"), report.version);
    // The status enum's number: 0 ok, 1 warning, 2 critical, 3 unknown.
    doc.insert(QStringLiteral("status"), int(report.status()));
    doc.insert(QStringLiteral("devices"), devices);
    // The compact form keeps the whole document on one line, as JSON-lines readers expect.
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

namespace {

// Backslashes are escaped first, so the backslashes added for quotes and newlines are not doubled
// again: a"b becomes "a\"b".
QString labelValue(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// The samples of each metric are gathered in their own string, so each HELP/TYPE header appears
// once and is followed by all of that metric's samples. A device without a slot gets slot="".
// Durations are converted to seconds: 250 ms is written as 0.25, and devices without a duration
// get no check_seconds sample.
QString FormatPrometheus(const Report& report)
{
    QString out;
    out +=
        QStringLiteral("# HELP vorkasta_check_status Outcome of the last check: 0 ok, 1 warning, 2 failure.\n"
                       "# TYPE vorkasta_check_status gauge\n"
                       "vorkasta_check_status %1\n"
                       "# HELP vorkasta_check_timestamp_seconds When the last check ran.\n"
                       "# TYPE vorkasta_check_timestamp_seconds gauge\n"
                       "vorkasta_check_timestamp_seconds %2\n")
            .arg(int(report.status()))
            .arg(report.time.toSecsSinceEpoch());
    QString up, warning, seconds;
    for (const DeviceResult& d : report.devices) {
        const QString labels =
            QStringLiteral("{kind=%1,slot=%2,target=%3}")
                .arg(labelValue(d.kind), labelValue(d.slot ? QString::number(*d.slot) : QString()),
                     labelValue(d.target));
        // Concatenated, never .arg()-chained: a "%1" in a queue name or a port would be taken
        // for the next placeholder and the file would no longer parse.
        up += QStringLiteral("vorkasta_device_up") + labels + QLatin1Char(' ') +
              QString::number(d.ok() ? 1 : 0) + QLatin1Char('\n');
        warning += QStringLiteral("vorkasta_device_warning") + labels + QLatin1Char(' ') +
                   QString::number(d.warning() ? 1 : 0) + QLatin1Char('\n');
        if (d.ms)
            seconds += QStringLiteral("vorkasta_device_check_seconds") + labels + QLatin1Char(' ') +
                       QString::number(double(*d.ms) / 1000.0) + QLatin1Char('\n');
    }
    out += QStringLiteral("# HELP vorkasta_device_up 1 when the device passed its check.\n"
                          "# TYPE vorkasta_device_up gauge\n") +
           up;
    out += QStringLiteral("# HELP vorkasta_device_warning 1 when the device's check warns.\n"
                          "# TYPE vorkasta_device_warning gauge\n") +
           warning;
    out += QStringLiteral("# HELP vorkasta_device_check_seconds How long the device's check took.\n"
                          "# TYPE vorkasta_device_check_seconds gauge\n") +
           seconds;
    return out;
}

// QSaveFile writes to a temporary file that commit renames into place. A short write skips the
// commit, so the old file stays, and the unfinished temporary file is discarded when the QSaveFile
// is destroyed.
std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
}

// Converting to a fixed offset equal to the time's current one makes the ISO string carry that
// offset explicitly.
QString IsoTimeWithOffset(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace headless
