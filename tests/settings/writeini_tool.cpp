// writeini_tool FILE KEY VALUE [COUNT]: writes KEY=VALUE in section ayar of FILE COUNT times
// (values get the round number appended from the second round on).
// writeini_tool --all FILE TAG COUNT KEY...: saves all the KEYs in one save, as a dialog does,
// COUNT times (0: until killed), each round's values "TAG-<round>".
// Prints the reason of a failed write and exits 1.
#include "settings/ayarmodul.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int failed(const Result& r)
{
    QTextStream(stdout) << r.reason << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 5 && args[1] == QStringLiteral("--all")) {
        const int count = args[4].toInt();
        for (int i = 0; count == 0 || i < count; ++i) {
            ayarmodul::KeyValues keys;
            for (const QString& key : args.mid(5))
                keys.append({key, args[3] + u'-' + QString::number(i)});
            if (const auto r = ayarmodul::WriteIniKeys(QStringLiteral("ayar"), keys, args[2]); !r)
                return failed(r);
        }
        return 0;
    }
    if (args.size() < 4)
        return 2;
    const int count = args.size() > 4 ? args[4].toInt() : 1;
    for (int i = 0; i < count; ++i) {
        const QString value = i == 0 ? args[3] : args[3] + QString::number(i);
        if (const auto r = ayarmodul::WriteIni(QStringLiteral("ayar"), args[2], value, args[1]); !r)
            return failed(r);
    }
    return 0;
}
