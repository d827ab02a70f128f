#pragma once

#include "devices/verdict.h"
#include "platform/printing.h"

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
QString PrinterNotAsked(const QString& name);   // "Kasa YAZICISININ DURUMU ALINAMADI"
QString PrinterNotReady(const QString& name);   // "Kasa YAZICISI HAZIR DEĞİL"
QString PrinterWarns(const QString& name);      // "Kasa YAZICISI UYARI VERİYOR"
QString PrintNotSent(const QString& name);      // "Kasa YAZICISINA YAZDIRILAMADI"
QString ReceiptNotPrinted(const QString& name); // "Kasa YAZICISI FİŞİ BASAMADI"
QString PrinterReady();                         // "YAZICI HAZIR"
QString ReceiptPrinted();                       // "FİŞ BASILDI"
// The cause below PrinterNotFound: what to do in YAZICI AYARLARI.
QString PrinterNotFoundFix();
// The cause below PrinterNotFound when the settings file seems saved as UTF-8 without its mark:
// the name as UTF-8 reads it, and how to save the file.
QString SavedAsUtf8(const QString& asUtf8);

// What a receipt printer says of itself (DLE EOT, a USB printer's port status), the same on
// every link and in the same words as the print server's reason for the same thing: the faults
// that stop it (paper out, cover open, an error, off line when nothing else explains it), and the
// warning that paper runs low. Each is a cause and an action: "Kağıt bitti. Yazıcıya kağıt takıp
// yeniden test edin."
QStringList PrinterFaults(const devices::PrinterStatus& status);
QString PaperNearEnd(); // "Kağıt azaldı. Rulo bitmeden yenisini hazırlayın."
// A printer whose own status could not be had; `why` is a sentence or empty: "Yazıcının durumu
// alınamadı. Yazıcı 0,5 sn içinde yanıt vermedi. Yazıcının açık ... yeniden test edin."
QString StatusNotAsked(const QString& why);

// The line that tells a user without access to a device how to get it: "Bu kullanıcının seri
// porta erişim izni yok: ali kullanıcısını dialout grubuna ekleyin (sudo adduser ali dialout) ve
// oturumu yeniden açın." `device` says what ("seri porta"), `group` who may.
QString PermissionFix(const QString& device, const QString& group);

// The cause and the action for an IPP printer or job state reason ("media-empty-error" gives
// "Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin."); commands name `queue`. Any other
// keyword gives a general sentence: the keyword itself belongs in the detail.
QString TurkishReason(const QString& ippKeyword, const QString& queue = {});
// Every keyword TurkishReason knows, without its severity suffix.
QStringList KnownReasons();
// A queue that takes no jobs, with the command that opens it to them.
QString QueueRejects(const QString& queue);
// A receipt the print server had not finished within `seconds`.
QString ReceiptNotOut(double seconds);

// True for a state reason that only says the job is on its way.
bool InProgressReason(const QString& ippKeyword);

// A message of the print server or of the system in Turkish where it is a known one; any other
// is kept and marked as the server's own words, so nobody takes it for ours.
QString ServerWords(const QString& message);

// Sentences for the user: the server's own message where a known one and the reasons, each a
// cause and an action, without the words that only say a job is on its way.
QString DescribeReasons(const QString& message, const QStringList& reasons, const QString& queue = {});
// What DescribeReasons leaves to the detail: the keywords and the server's own message.
QString ServerDetail(const QString& message, const QStringList& reasons);

// A queue's vorkasta-encoding-default that names no known code page, what is sent instead, and
// the command that sets it.
QString UnknownCodePage(const QString& queue, const QString& value, const QString& used);
// The same for a vorkasta-dots-default that names no known head width.
QString UnknownDots(const QString& queue, const QString& value, const QString& used);

// The service receipt.
QString ServiceReceiptPrinted();                // "SERVİS FİŞİ BASILDI"
QString ServiceNotSent(const QString& name);    // "Kasa YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ"
QString ServiceNotPrinted(const QString& name); // "Kasa YAZICISI SERVİS FİŞİNİ BASAMADI"
QString ServiceNeedsRawQueue(); // "Servis fişi yalnızca ham (sürücüsüz) bir ESC/POS kuyruğuna basılır."

// A receipt printer that did not answer its status request within the limit:
// "Yazıcı 1 sn içinde yanıt vermedi.", "Yazıcı 0,5 sn içinde yanıt vermedi.".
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

// "Yazıcı 1", "Ağ 3", "Müşteri ekranı", "Ekranlar", "Barkod okuyucu", "Çekmece 2", "Servis fişi 1",
// "Terazi": a device as every front-end names it.
QString DeviceName(const QString& kind, std::optional<int> slot);
// "TAMAM", "UYARI", "HATA", "DENETLENMEDİ".
QString StateWord(devices::State state);
// A run where nothing failed or warns, counting only the devices that were checked:
// "8 aygıt tamam", "8 aygıt tamam, 1 denetlenmedi".
QString DevicesOk(int ok, int notChecked);

// Two lines: the first line, and the cause below it when there is one.
QString WithCause(const QString& first, const QString& cause);

// What the way out could not cancel, in one line, empty when nothing is left: "Yazdırma işi
// mutfak #12 iptal edilemedi; sonradan basılabilir. <why> Sonra işleri iptal edin (cancel mutfak-12)."
QString JobsLeftBehind(const JobsLeft& left);

// A text as a sentence: a capital first letter (Turkish İ for i) and a full stop.
QString Sentence(const QString& text);
// True when the last sentence asks the reader to do something.
bool HasAction(const QString& sentences);
// A printer's cause as sentences that end with what to do: the cause's own action, or else
// checking the printer's power, paper and cable.
QString WithAction(const QString& cause);

} // namespace words
