#pragma once

#include <QByteArray>
#include <QString>

namespace ayarmodul {

// The devices' settings as one run sees them: the file is read once, so a save that lands
// during the run gives it all the old values or all the new ones, never some of each. The
// reader's rules hold (encoding, byte-order marks, the NUL and 254-character cuts, names in any
// letter case); every value comes as plain text, a control character in the file shown as '?'.
struct DeviceSettings
{
    QString printer[10];
    QString address[10];
    QString port;          // the customer display's (teraziport)
    QString speed;         // terazihiz
    QString scalePort;     // tartiport
    QString scaleSpeed;    // tartihiz
    QString scaleProtocol; // tartiprotokol
    // Why the file could not be read, as the check and the window both say it ("ayar dosyası
    // okunamıyor: …"); empty when it was. The values are then all empty.
    QString problem;

    // The program folder's settings file.
    static DeviceSettings Read();
    static DeviceSettings ReadFrom(const QString& file);
    // The values held in a settings file's bytes.
    static DeviceSettings FromBytes(const QByteArray& content);
};

} // namespace ayarmodul
