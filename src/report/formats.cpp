#include "report/formats.h"

#include "devices/words.h"
#include "report/reason.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace report {

namespace {

QString padded(const QString& s, qsizetype width)
{
    return s + QString(std::max<qsizetype>(0, width - s.size()), QLatin1Char(' '));
}

// One line whatever a reason or a stored name holds, and no '|', which a monitoring system takes
// for the start of the performance data on any line of the output.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s.replace(QLatin1Char('|'), QChar(0x00A6));
}

// "Yazıcı 2 kayip YAZICISI BULUNAMADI. ...", "Ağ yazıcısı 2 (127.0.0.4) KAĞIT BİTTİ. ...": the
// device, where it is when its words do not say it, then why.
QString namedFault(const DeviceResult& d)
{
    QString said = ReasonLine(d);
    if (said.isEmpty())
        said = words::StateWord(d.state);
    const QString name = words::DeviceName(d.kind, d.slot);
    if (!d.target.isEmpty() && !said.contains(d.target))
        return name + QStringLiteral(" (") + d.target + QStringLiteral(") ") + said;
    return name + QLatin1Char(' ') + said;
}

// A cell no wider than `cap`, its end cut to "…"; a cap of 0 keeps it whole. One long queue name
// would otherwise push every column after it across the terminal.
QString cut(const QString& s, qsizetype cap)
{
    if (cap <= 0 || s.size() <= cap)
        return s;
    qsizetype keep = cap - 1;
    if (s.at(keep - 1).isHighSurrogate()) // never half a letter
        --keep;
    return s.left(keep) + QChar(0x2026);
}

// A label of the performance data: ASCII without blanks, so it needs no quotes, and the same
// for a slot from one run to the next whatever queue or address it holds.
QString perfLabel(const DeviceResult& d)
{
    return d.slot ? d.kind + QLatin1Char('_') + QString::number(*d.slot) : d.kind;
}

} // namespace

QString FormatPluginLine(const Report& report)
{
    const Status status = report.status();
    QStringList failures, warnings;
    for (const DeviceResult& d : report.devices) {
        if (!d.ok())
            failures << namedFault(d);
        else if (d.warning())
            warnings << namedFault(d);
    }
    // The counts, then what failed, what warns and the till's own warning, read as sentences one
    // after the other. A check that ran but could not keep its result: the reason first, then
    // what the devices said, so a failing printer is not hidden behind the file.
    QStringList parts;
    if (status == Unknown)
        parts << report.problem;
    if (status != Unknown || !report.devices.isEmpty()) {
        parts << CountsOf(report.devices) << failures << warnings;
        if (const QString w = report.warning(); !w.isEmpty())
            parts << w;
    }
    for (QString& p : parts)
        p = oneLine(p);
    QString line = QStringLiteral("VORKASTA ") + StatusWord(status) + QStringLiteral(" - ") +
                   words::OneLine(parts.join(QLatin1Char('\n')));
    if (status == Unknown && report.devices.isEmpty())
        return line;

    // label=value[UOM];[warn];[crit];[min];[max]
    QStringList perf;
    for (const DeviceResult& d : report.devices)
        if (d.ms)
            perf << QStringLiteral("%1=%2ms;;;0").arg(perfLabel(d)).arg(*d.ms);
    perf << QStringLiteral("devices=%1;;;0").arg(report.devices.size())
         << QStringLiteral("failed=%1;;;0").arg(failures.size())
         << QStringLiteral("warnings=%1;;;0").arg(warnings.size());
    return line + QStringLiteral(" | ") + perf.join(QLatin1Char(' '));
}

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
    QString out = FormatPluginLine(report) + QLatin1Char('\n');
    if (!report.problem.isEmpty() && report.devices.isEmpty())
        return out;
    QList<QStringList> rows;
    rows << words::Headers();
    for (const DeviceResult& d : report.devices) {
        QStringList said;
        // The first line and its cause read as sentences: "Kasa YAZICISI DURDURULMUŞ. ...".
        if (const QString message = words::OneLine(d.message); !message.isEmpty())
            said << message;
        if (!d.detail.isEmpty())
            said << d.detail;
        QStringList row{words::DeviceName(d.kind, d.slot),
                        d.slot ? QString::number(*d.slot) : QStringLiteral("-"),
                        d.target,
                        words::StateWord(d.state),
                        d.ms ? words::Duration(*d.ms) : QStringLiteral("-"),
                        said.join(QStringLiteral("; "))};
        // The reason is the last column: it widens nothing and is read whole.
        static constexpr qsizetype caps[] = {20, 4, 40, 16, 12, 0};
        for (qsizetype c = 0; c < row.size(); ++c)
            row[c] = cut(oneLine(row[c]), caps[c]);
        rows << row;
    }
    out += AlignedRows(rows);
    // "HATA - 1 tamam, 0 uyarı, 1 hata, 0 test edilmedi (kasa-3, 13.12.2026 16:23)"
    const QString tillWarning = report.warning();
    out += StatusWord(report.status()) + QStringLiteral(" - ") + CountsOf(report.devices) +
           (tillWarning.isEmpty() ? QString() : QStringLiteral("; ") + tillWarning) + QStringLiteral(" (") +
           report.host + QStringLiteral(", ") + words::DateTime(report.time) + QStringLiteral(")\n");
    return out;
}

QString FormatJson(const Report& report)
{
    QJsonArray devices;
    for (const DeviceResult& d : report.devices) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), d.kind);
        o.insert(QStringLiteral("slot"), d.slot ? QJsonValue(*d.slot) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("target"), d.target);
        // As people read them, for reports made from this document.
        o.insert(QStringLiteral("name"), words::DeviceName(d.kind, d.slot));
        o.insert(QStringLiteral("state"), words::StateWord(d.state));
        o.insert(QStringLiteral("ok"), d.ok());
        o.insert(QStringLiteral("warning"), d.warning());
        o.insert(QStringLiteral("ms"), d.ms ? QJsonValue(double(*d.ms)) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("reason"), ReasonOf(d));
        o.insert(QStringLiteral("detail"), d.detail);
        // A number, not a metric: scripts take it from here.
        if (d.weight)
            o.insert(QStringLiteral("weight"), *d.weight);
        // A printer's own names, only where it gave them.
        for (const auto& [key, value] :
             {std::pair{QStringLiteral("make"), d.make}, std::pair{QStringLiteral("model"), d.model},
              std::pair{QStringLiteral("serial"), d.serial}})
            if (!value.isEmpty())
                o.insert(key, value);
        devices.append(o);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("host"), report.host);
    doc.insert(QStringLiteral("time"), IsoTimeWithOffset(report.time));
    doc.insert(QStringLiteral("version"), report.version);
    doc.insert(QStringLiteral("status"), int(report.status()));
    doc.insert(QStringLiteral("devices"), devices);
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

namespace {

QString labelValue(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString FormatPrometheus(const Report& report)
{
    QString out;
    out += QStringLiteral(
               "# HELP vorkasta_check_status Outcome of the last check: 0 ok, 1 warning, 2 failure, 3 could "
               "not run.\n"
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

std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + QStringLiteral(", ") + file.errorString();
    return std::nullopt;
}

QString IsoTimeWithOffset(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace report
