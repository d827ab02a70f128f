/*
 * Maps a COM number to a canonical device path. The ports/COMn entry in the program folder is used
 * when that folder exists; otherwise existing serial devices in the device folder are counted in
 * family order.
 */
#include "platform/comports.h"

#include "base/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString resolved(const QString& path)
{
    // The real device name, so that the lock taken on it is the one other programs see.
    const QFileInfo info(path);
    // A missing file, or a link whose target is missing, gives the empty text.
    return info.exists() ? info.canonicalFilePath() : QString();
}

} // namespace

QString ComPortDeviceIn(int n, const QString& programFolder, const QString& devFolder)
{
    if (n < 1)
        return {};
    const QDir ports(programFolder + QStringLiteral("/ports"));
    if (ports.exists())
        return resolved(ports.filePath(QStringLiteral("COM") + QString::number(n)));

    // The count runs on across families. With ttyS0, ttyS1 and ttyUSB0 present, n = 3 passes both
    // ttyS entries and returns ttyUSB0. If ttyS1 were missing, that family would end at ttyS0, and
    // n = 2 would give ttyUSB0.
    int left = n;
    for (const char* family : {"ttyS", "ttyUSB", "ttyACM"}) {
        for (int i = 0;; ++i) {
            const QString path = devFolder + QLatin1Char('/') + QLatin1String(family) + QString::number(i);
            if (!QFileInfo::exists(path))
                break;
            if (--left == 0)
                return resolved(path);
        }
    }
    return {};
}

QString ComPortDevice(int n)
{
    return ComPortDeviceIn(n, ProgramFolder(), QStringLiteral("/dev"));
}
