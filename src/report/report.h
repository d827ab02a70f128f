#pragma once

#include "devices/verdict.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace report {

// One checked device: one line of the table, one entry of "devices" in the JSON.
using DeviceResult = devices::Verdict;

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

// Every state counted, in the words of every front-end: "3 tamam, 1 uyarı, 0 hata, 1 test edilmedi".
QString CountsOf(const QList<DeviceResult>& devices);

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
    // The till's own warning, beside those of its devices ("TANIMLI AYGIT YOK"); empty if none.
    QString warning() const;
};

} // namespace report
