#pragma once

#include "devices/verdict.h"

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

// "Yazıcı 1", "Ağ 3", "Müşteri ekranı", "Ekranlar", "Barkod okuyucu", "Çekmece 2": a device
// as every front-end names it.
QString DeviceName(const QString& kind, std::optional<int> slot);
// "TAMAM", "UYARI", "HATA", "DENETLENMEDİ".
QString StateWord(devices::State state);

// Two lines: the first line, and the cause below it when there is one.
QString WithCause(const QString& first, const QString& cause);

} // namespace words
