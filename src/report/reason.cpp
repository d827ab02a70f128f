/*
 * Derives a device's reason from its verdict message: empty when Ok, otherwise its trimmed
 * non-blank lines, which ReasonLine flattens.
 */
#include "report/reason.h"

#include "devices/words.h"

#include <QStringList>

namespace report {

QString ReasonOf(const devices::Verdict& d)
{
    if (d.state == devices::State::Ok)
        return {};
    QStringList lines = d.message.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    // Blank lines vanish, so " x\n\n y" becomes "x\ny".
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QString ReasonLine(const devices::Verdict& d)
{
    return words::OneLine(ReasonOf(d));
}

} // namespace report
