/*
 * Checks a scale picked from a search and stores it: a port or speed below 1 or a blank protocol
 * word is refused first, then a port equal to the one the customer display already holds in the
 * file, and only then are the three scale keys written together.
 */
#include "settings/scalesettings.h"

#include "settings/ayarmodul.h"
#include "settings/keys.h"
#include "settings/storedport.h"

namespace scalesettings {

Result Save(int port, int speed, const QString& protocolWord, const QString& file)
{
    if (port < 1 || speed < 1 || protocolWord.trimmed().isEmpty())
        return Result::failed(
            QStringLiteral("Terazi ayarı eksik (port %1, hız %2, protokol '%3'). Teraziyi yeniden "
                           "aratıp kaydedin.")
                .arg(port)
                .arg(speed)
                .arg(protocolWord));
    // The display's port is read back as text and turned into a number; an empty or non-numeric
    // teraziport gives no number, which never equals port, so the save goes ahead.
    if (StoredPortNumber(ayarmodul::ReadIni(keys::Section, keys::DisplayPort, file)) == port)
        return Result::failed(
            QStringLiteral("COM%1 müşteri ekranının portu (teraziport), terazi aynı porta kaydedilemez. "
                           "Teraziyi başka bir porta takıp yeniden aratın.")
                .arg(port));
    // The word stored is the trimmed one, the same text the blank check above tested.
    return ayarmodul::WriteIniKeys(keys::Section,
                                   {{keys::ScalePort, QString::number(port)},
                                    {keys::ScaleSpeed, QString::number(speed)},
                                    {keys::ScaleProtocol, protocolWord.trimmed()}},
                                   file);
}

} // namespace scalesettings
