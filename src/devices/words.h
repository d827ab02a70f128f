#pragma once

#include "devices/verdict.h"
#include "platform/printing.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace devices {
struct PrinterStatus;
}

// The console's words for what the devices report, one table for every front-end: the window's
// message box, the headless check's reason and the status window say the same for the same state.
namespace words {

// The printer's first lines, with the queue's name in front.
QString PrinterNotFound(const QString& name);   // "Kasa YAZICISI BULUNAMADI"
QString PrinterPaused(const QString& name);     // "Kasa YAZICISI DURDURULMUŞ"
QString PrinterNotAsked(const QString& name);   // "Kasa YAZICISI DENETLENEMEDİ"
QString PrinterNotReady(const QString& name);   // "Kasa YAZICISI HAZIR DEĞİL"
QString PrinterWarns(const QString& name);      // "Kasa YAZICISI UYARI VERİYOR"
QString PrintNotSent(const QString& name);      // "Kasa YAZICISINA YAZDIRILAMADI"
QString ReceiptNotPrinted(const QString& name); // "Kasa YAZICISI FİŞİ BASAMADI"
QString PrinterReady();                         // "YAZICI HAZIR"
QString ReceiptPrinted();                       // "FİŞ BASILDI"
// The cause below PrinterNotFound when the settings file seems saved as UTF-8 without its mark:
// the name as UTF-8 reads it, and how to save the file.
QString SavedAsUtf8(const QString& asUtf8);

// What a receipt printer says of itself (DLE EOT, a USB printer's port status), the same on
// every link: the faults that stop it ("KAĞIT BİTTİ", "KAPAK AÇIK", "YAZICI HATA BİLDİRİYOR",
// "YAZICI ÇEVRİMDIŞI" when nothing else explains it), and the warning "KAĞIT AZALDI".
QStringList PrinterFaults(const devices::PrinterStatus& status);
QString PaperNearEnd();                     // "KAĞIT AZALDI"
QString StatusNotAsked(const QString& why); // "durum sorulamadı: <why>"

// The line that tells a user without access to a device how to get it: "Bu kullanıcının seri
// porta erişim izni yok: ali kullanıcısını dialout grubuna ekleyin (sudo adduser ali dialout) ve
// oturumu yeniden açın." `device` says what ("seri porta"), `group` who may.
QString PermissionFix(const QString& device, const QString& group);

// Turkish words for the common IPP printer and job state reasons ("media-empty-error" gives
// "Kağıt bitti"); any other keyword comes back unchanged.
QString TurkishReason(const QString& ippKeyword);

// True for a state reason that only says the job is on its way.
bool InProgressReason(const QString& ippKeyword);

// A message of the print server or of the system in Turkish where it is a known one; any other
// is kept and marked as the server's own words, so nobody takes it for ours.
QString ServerWords(const QString& message);

// One line for the user: the server's own message and the reasons, in Turkish where known,
// without the words that only say a job is on its way.
QString DescribeReasons(const QString& message, const QStringList& reasons);

// A queue's vorkasta-encoding-default that names no known code page, and what is sent instead:
// "Bilinmeyen kod sayfası 'cp-1254' (vorkasta-encoding-default), PC857 kullanılır".
QString UnknownCodePage(const QString& value, const QString& used);
// The same for a vorkasta-dots-default that names no known head width:
// "Bilinmeyen nokta genişliği '600' (vorkasta-dots-default), 576 kullanılır".
QString UnknownDots(const QString& value, const QString& used);

// The service receipt.
QString ServiceReceiptPrinted();                // "SERVİS FİŞİ BASILDI"
QString ServiceNotSent(const QString& name);    // "Kasa YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ"
QString ServiceNotPrinted(const QString& name); // "Kasa YAZICISI SERVİS FİŞİNİ BASAMADI"
QString ServiceNeedsRawQueue();                 // "Servis fişi ham bir ESC/POS kuyruğu ister"

// A receipt printer that did not answer its status request within the limit:
// "yazıcı 1 sn içinde yanıt vermedi", "yazıcı 0,5 sn içinde yanıt vermedi".
QString StatusNotAnswered(int limitMs);

// The scale's first lines and causes. Weights come in Turkish notation ("1,234 kg"), lines as
// "9600 7E1", ports as "COM3".
QString ScaleRead(const QString& weight); // "TERAZİ OKUNDU: 1,234 kg"
QString ScaleUnsettled(int waitedMs, const QString& lastWeight);
QString ScaleUnderZero(const QString& weight); // the weight may be unknown (empty)
QString ScaleOverCapacity();
QString ScaleFault(unsigned faults, int errorCode); // what devices::ScaleFault bits say
QString ScaleSilent(const QString& port, const QString& line, int waitedMs);
// Bytes came that are no frame of the protocol; `otherProtocol` names another protocol whose
// frames they are, when there is one.
QString ScaleUnreadable(qsizetype bytes, const QString& protocol, const QString& line,
                        const QString& otherProtocol);
QString ScaleSettingsWrong(const QString& why);
QString ScaleNotSet();
QString ScalePortMissing(const QString& port);
QString ScalePortNotOpened(const QString& reason);
QString ScaleLineFailed(const QString& reason);
QString ScaleStopped();

// The customer display's line as people read it: "9600 bps, N,8,1" (the port itself is given
// "9600N,8,1").
QString DisplayLineShown(const QString& speed);
// A display whose port is saved empty (teraziport=, after a search that found none): nothing
// was opened, so no port failed; the first line and the cause.
QString DisplayPortNotSaved();

// The cash drawer's sensor (pin 3 high) read open already before the kick, and stayed so.
QString DrawerWasOpen();

// PermissionFix for the serial ports (the dialout group).
QString SerialPermissionFix();

// A COM port in --ports: free, held by another program, not there as a serial port, or one this
// user may not open ("İZİN YOK"), each with why where there is a why.
QString PortFree();
QString PortBusy(const QString& why);
QString PortUnusable(const QString& why);
QString PortDenied(const QString& why);

// "Yazıcı 1", "Ağ yazıcısı 3", "Müşteri ekranı", "Monitörler", "Barkod okuyucu", "Çekmece 2",
// "Servis fişi 1", "Terazi": a device as every front-end names it.
QString DeviceName(const QString& kind, std::optional<int> slot);
// "TAMAM", "UYARI", "HATA", "TEST EDİLMEDİ".
QString StateWord(devices::State state);

// Two lines: the first line, and the cause below it when there is one.
QString WithCause(const QString& first, const QString& cause);

// What the way out could not cancel, in one line, empty when nothing is left: "mutfak #12 işi
// iptal edilemedi: Yazdırma sunucusu (CUPS) yanıt vermiyor; sonradan basılabilir".
QString JobsLeftBehind(const JobsLeft& left);

// The till's state as the monitoring status says it: 0 "TAMAM", 1 "UYARI", 2 "HATA", and
// anything else "BİLİNMİYOR" (the check could not run, or its result could not be kept).
QString TillStateWord(int status);

// The columns every table of devices has, in this order; a front-end shows those it has.
enum class Column
{
    Device,
    Slot,
    Target,
    State,
    Time,
    Reason
};
// "AYGIT", "YUVA", "AD/ADRES", "SONUÇ", "SÜRE", "AÇIKLAMA".
QString Header(Column column);
QStringList Headers();

// A run in numbers, every state named: "3 tamam, 1 uyarı, 0 hata, 1 test edilmedi".
QString Counts(int ok, int warnings, int failed, int notChecked);

// How long something took: "850 ms" under a second, "14,5 sn" from one on.
QString Duration(qint64 ms);
// Always in seconds: "0,5 sn", "3 sn", "14,5 sn".
QString Seconds(qint64 ms);
// A moment for people, in local time: "13.12.2026 16:23".
QString DateTime(const QDateTime& time);

// A message (first line, then the cause's lines) as one line: the lines read as sentences one
// after the other, "Kasa YAZICISI HAZIR DEĞİL. Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."
QString OneLine(const QString& message);

// The cause of a device whose test had not ended when the check's time ran out:
// "Test 15 sn içinde bitmedi. Aygıtın gücüne ve kablosuna bakıp yeniden test edin."
QString TimedOut(int limitMs);

} // namespace words
