// writeini_tool FILE KEY VALUE [COUNT]: writes KEY=VALUE in section ayar of FILE COUNT times
// (values get the round number appended from the second round on); prints the reason of a
// failed write and exits 1.
#include "settings/ayarmodul.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const int count = args.size() > 4 ? args[4].toInt() : 1;
    for (int i = 0; i < count; ++i) {
        const QString value = i == 0 ? args[3] : args[3] + QString::number(i);
        const auto r = ayarmodul::WriteIni(QStringLiteral("ayar"), args[2], value, args[1]);
        if (!r) {
            QTextStream(stdout) << r.reason << Qt::endl;
            return 1;
        }
    }
    return 0;
}
