#pragma once

#include "base/result.h"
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

// The scale's first lines and causes: a headline in capitals, then the cause and what to do in
// sentences. Weights come in Turkish notation ("1,234 kg"), lines as "9600 7E1", ports as "COM3".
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
// The saved scale settings that cannot be used, each with how to mend it.
QString ScalePortNotNumber(const QString& value);
QString ScaleProtocolUnknown(const QString& value, const QStringList& known);
QString ScaleSpeedWrong(const QString& value);
QString ScaleSharesDisplayPort(const QString& port, int displayCom);
QString ScaleNotSet();
QString ScalePortMissing(const QString& port);
// `reason` is the serial line's own sentence; with `denied` the dialout advice follows it.
QString ScalePortNotOpened(const QString& reason, bool denied);
QString ScaleLineFailed(const QString& reason);
QString ScaleStopped(); // "TERAZİ TESTİ DURDURULDU"

// The customer display's line as people read it: "9600 bps, N,8,1" (the port itself is given
// "9600N,8,1").
QString DisplayLineShown(const QString& speed);
// A display whose port is saved empty (teraziport=, after a search that found none): nothing
// was opened, so no port failed; the first line and the cause.
QString DisplayPortNotSaved();
// The cause below the window's fixed text when the saved port is no port number.
QString DisplayPortInvalid(const QString& stored);
// The driver kept another speed than the one saved.
QString DisplaySpeedNotTaken(int wanted, int held);
QString DisplayWritten(); // "EKRANA YAZILDI"
QString DisplayOpened();  // "PORT AÇILDI"

// The cash drawer: the kick and what its sensor (pin 3) told afterwards.
QString DrawerNotSent(const QString& queue, const QString& reason);
QString DrawerNotProcessed(const QString& queue, const QString& reason);
QString DrawerKickSent(); // no sensor to read: open it by eye
QString DrawerNoSensor(const QString& whyUnknown);
QString DrawerStateUnknown(); // the printer's why goes into the detail
QString DrawerOpened();
QString DrawerSensorChanged(); // the detail of DrawerOpened
QString DrawerNotSeenOpen(int waitedMs);
// The sensor read open already before the kick, and stayed so.
QString DrawerWasOpen();
QString DrawerTimedOut();

// The barcode scanner: the prompt, and what came of the test code.
QString ScannerPrompt(const QString& code);
// The scanner's row before anybody scanned: what to press.
QString ScannerNotTested();
QString ScannerNothingCame();
QString ScannerOnlySuffix();
QString ScannerTypedByHand();
QString ScannerWrongLayout(const QString& scanner, const QString& computer);
QString ScannerOtherCode(const QString& shown);
QString ScannerSilent();

// Monitors that were not tested (no display session, over SSH): why, and what to do.
QString MonitorsNotTested(const QString& why);

// A settings save that failed: the cause below "KAYIT YAPILAMADI", with the vorkasta group's
// command where this user may not write the file.
QString SettingsNotSaved(const Result& result);
// A message box has no other place for the detail (the file and the system's words): the fixed
// "KAYIT YAPILAMADI", the cause, and the detail in parentheses on a third line.
QString SettingsNotSavedBox(const Result& result);

// PermissionFix for the serial ports (the dialout group).
QString SerialPermissionFix();

// A COM port in --ports: free, held by another program, not there as a serial port, or one this
// user may not open ("İZİN YOK"), each a state word and, where there is a why, the sentence.
QString PortFree();
QString PortBusy(const QString& why);
QString PortUnusable(const QString& why);
QString PortDenied(const QString& why);
// Why a ports/COMn entry cannot be used.
QString PortDeviceGone(const QString& device);
QString PortNotSerial(const QString& device);
// What a saved setting uses a port for: "teraziport (Müşteri ekranı)".
QString PortUse(const QString& key, const QString& kind);
// The --ports listing: the line when there is no port, and the two tables' headers.
QString NoComPorts();
QStringList PortTableHeaders();
QStringList UsbPrinterHeaders();

// The terminal's scale search (--find-scale): its start, progress, skipped ports and end.
QString ScaleSearchStarted(int steps, const QString& limitSeconds);
QString ScaleSearchProgress(int done, int total, qint64 elapsedSeconds, const QString& limitSeconds,
                            const QString& step);
QString ScaleSearchPrinterPortsUnknown(const QString& problem);
QString ScaleSearchSkipped(int com, const QString& device, const QString& why);
QString ScaleSearchStopped(qsizetype found, bool saving);
QString ScaleSearchEnded(int ports, const QString& seconds, bool timedOut);
QString ScaleSearchNone(const QString& ended);
QString ScaleSearchFound(qsizetype found, const QString& ended);
QString ScaleSearchSaved(const QString& site);
QString ScaleSearchNotSaved(const QString& cause); // "KAYIT YAPILAMADI. <cause>"

// "Yazıcı 1", "Ağ yazıcısı 3", "Müşteri ekranı", "Monitörler", "Barkod okuyucu", "Çekmece 2",
// "Servis fişi 1", "Terazi": a device as every front-end names it.
QString DeviceName(const QString& kind, std::optional<int> slot);
// "TAMAM", "UYARI", "HATA", "TEST EDİLMEDİ".
QString StateWord(devices::State state);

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

// A network printer's address: the first lines as the console says them ("127.0.0.1 GEÇERSİZ IP
// ADRESİ", "127.0.0.1 Nolu IP Bağlantı kurulamadı "), then the cause and what to do.
QString AddressInvalid(const QString& address);
QString AddressUnreachable(const QString& address);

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
