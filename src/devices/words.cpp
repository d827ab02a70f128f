/*
 * Builds the Turkish words that device tests show: a capitalised headline, optionally followed by
 * a newline and a cause line, which matches how Verdict::headline and Verdict::cause split a
 * message. Small helpers are reused throughout. Sentence capitalises and adds a full stop,
 * WithCause joins headline and cause, WithAction appends the check-the-printer advice, and Seconds
 * formats durations with a decimal comma. Print server reason keywords go through reasonKey, which
 * strips the severity suffix, then into the static reasonWords table, with forQueue filling in the
 * queue name; TurkishReason, PrinterFaults and DescribeReasons all rest on this path. The static
 * tables are built on first use, so no call order is needed.
 */
#include "devices/words.h"

#include "base/plaintext.h"
#include "devices/escposstatus.h"
#include "devices/scaleprotocol.h"
#include "platform/mscomm.h"
#include "platform/serverwords.h"
#include "settings/keys.h"

#include <QHash>

namespace words {

// The name is joined as given, with no newline, so the result is a headline alone and
// Verdict::cause() on it stays empty.
QString PrinterNotFound(const QString& name)
{
    return name + QStringLiteral(" YAZICISI BULUNAMADI");
}

QString PrinterNotFoundFix()
{
    return QStringLiteral("Bu adla kurulu bir yazıcı yok. YAZICI AYARLARI'nda kurulu yazıcılardan birini "
                          "seçin (kurulu yazıcıları lpstat -p gösterir).");
}

QString SavedAsUtf8(const QString& asUtf8)
{
    // asUtf8 goes into %1 as the name the setting would have had if the file had been read as
    // UTF-8.
    return QStringLiteral(
               "Ayar dosyası UTF-8 olarak, başında BOM işareti olmadan kaydedilmiş ve Windows-1254 "
               "olarak okunuyor. UTF-8 okunsaydı ad \"%1\" olurdu. Dosyayı Windows-1254 ya da BOM "
               "işaretli UTF-8 olarak kaydedin.")
        .arg(asUtf8);
}

QString PrinterPaused(const QString& name)
{
    return name + QStringLiteral(" YAZICISI DURDURULMUŞ");
}

QString PrinterNotAsked(const QString& name)
{
    return name + QStringLiteral(" YAZICISININ DURUMU ALINAMADI");
}

QString PrinterNotReady(const QString& name)
{
    return name + QStringLiteral(" YAZICISI HAZIR DEĞİL");
}

QString PrinterWarns(const QString& name)
{
    return name + QStringLiteral(" YAZICISI UYARI VERİYOR");
}

QString PrintNotSent(const QString& name)
{
    return name + QStringLiteral(" YAZICISINA YAZDIRILAMADI");
}

QString ReceiptNotPrinted(const QString& name)
{
    return name + QStringLiteral(" YAZICISI FİŞİ BASAMADI");
}

QString PrinterReady()
{
    return QStringLiteral("YAZICI HAZIR");
}

QString ReceiptPrinted()
{
    return QStringLiteral("FİŞ BASILDI");
}

// The three-argument arg fills %1, %2 and %3 in a single pass, so a '%2' inside value is not
// replaced again. Only the queue name passes through plaintext::Plain before it lands in the
// lpadmin command; value and used go in as they are.
QString UnknownCodePage(const QString& queue, const QString& value, const QString& used)
{
    return QStringLiteral("Kuyruğun kod sayfası ayarı '%1' bilinmiyor, %2 kullanılıyor ve Türkçe harfler "
                          "yanlış basılabilir. Ayarı düzeltin (lpadmin -p %3 -o "
                          "vorkasta-encoding-default=PC857).")
        .arg(value, used, plaintext::Plain(queue));
}

// An empty list means either that the printer did not answer or that it reported no fault; callers
// that need to tell these apart must check s.answered themselves.
QStringList PrinterFaults(const devices::PrinterStatus& s)
{
    QStringList faults;
    // Without an answer the flags carry nothing, so no fault is reported rather than a guessed
    // one.
    if (!s.answered)
        return faults;
    // The same words as the print server's reasons for the same thing.
    if (s.paperEnd)
        faults << TurkishReason(QStringLiteral("media-empty"));
    if (s.coverOpen)
        faults << TurkishReason(QStringLiteral("cover-open"));
    if (s.error)
        faults << TurkishReason(QStringLiteral("other"));
    // Paper end and an open cover take a printer off line themselves.
    if (s.offline && faults.isEmpty())
        faults << TurkishReason(QStringLiteral("offline"));
    return faults;
}

QString PaperNearEnd()
{
    return TurkishReason(QStringLiteral("media-low"));
}

// Example: why "bağlantı reddedildi" becomes said "… alınamadı. bağlantı reddedildi". WithAction
// capitalises it and adds a full stop, and since it does not end in an imperative ending, the
// check-the-printer advice is appended.
QString StatusNotAsked(const QString& why)
{
    QString said = QStringLiteral("Yazıcının durumu alınamadı.");
    if (!why.isEmpty())
        said += QLatin1Char(' ') + why;
    return WithAction(said);
}

// When LoginName gives an empty name, a placeholder word goes into both %2 spots, so the adduser
// command still reads as a template.
QString PermissionFix(const QString& device, const QString& group)
{
    QString user = LoginName();
    if (user.isEmpty())
        user = QStringLiteral("KULLANICI");
    return QStringLiteral("Bu kullanıcının %1 erişim izni yok: %2 kullanıcısını %3 grubuna ekleyin "
                          "(sudo adduser %2 %3) ve oturumu yeniden açın.")
        .arg(device, user, group);
}

// Built like UnknownCodePage: the single-pass arg keeps value from being re-substituted, and only
// the queue is passed through plaintext::Plain.
QString UnknownDots(const QString& queue, const QString& value, const QString& used)
{
    return QStringLiteral("Kuyruğun nokta genişliği ayarı '%1' bilinmiyor, %2 kullanılıyor. Ayarı baskı "
                          "kafasının genişliğine göre düzeltin (lpadmin -p %3 -o "
                          "vorkasta-dots-default=576).")
        .arg(value, used, plaintext::Plain(queue));
}

QString ServiceReceiptPrinted()
{
    return QStringLiteral("SERVİS FİŞİ BASILDI");
}

QString ServiceNotSent(const QString& name)
{
    return name + QStringLiteral(" YAZICISINA SERVİS FİŞİ GÖNDERİLMEDİ");
}

QString ServiceNotPrinted(const QString& name)
{
    return name + QStringLiteral(" YAZICISI SERVİS FİŞİNİ BASAMADI");
}

QString ServiceNeedsRawQueue()
{
    return QStringLiteral("Servis fişi yalnızca ham (sürücüsüz) bir ESC/POS kuyruğuna basılır.");
}

// The limit is formatted by Seconds, for example 1500 becomes "1,5 sn".
QString StatusNotAnswered(int limitMs)
{
    return QStringLiteral("Yazıcı %1 içinde yanıt vermedi.").arg(Seconds(limitMs));
}

namespace {

// A cause given without its full stop gets one.
QString fullStop(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t.endsWith(QLatin1Char('.')) ? t : t + QLatin1Char('.');
}

} // namespace

QString ScaleRead(const QString& weight)
{
    return QStringLiteral("TERAZİ OKUNDU: ") + weight;
}

// An empty lastWeight drops the parenthesis entirely. %2 sits right before the full stop, so a
// given weight reads "…sabitlenmedi (son okunan 1,25 kg)." Example: waitedMs 3000 shows as "3 sn".
QString ScaleUnsettled(int waitedMs, const QString& lastWeight)
{
    const QString last =
        lastWeight.isEmpty() ? QString() : QStringLiteral(" (son okunan %1)").arg(lastWeight);
    return QStringLiteral("TERAZİ DENGEYE GELMEDİ\nAğırlık %1 içinde sabitlenmedi%2. Kefeye bir şey "
                          "dokunmadığından, titreşim ya da hava akımı olmadığından emin olup yeniden test "
                          "edin.")
        .arg(Seconds(waitedMs), last);
}

QString ScaleUnderZero(const QString& weight)
{
    // With no weight text, a generic sentence stands in, so the second line is never empty.
    const QString shows = weight.isEmpty() ? QStringLiteral("Terazi sıfırın altında bir ağırlık gösteriyor.")
                                           : QStringLiteral("Terazi %1 gösteriyor.").arg(weight);
    return QStringLiteral("TERAZİ SIFIRIN ALTINDA\n%1 Kefeyi boşaltıp teraziyi sıfırlayın ve yeniden test "
                          "edin.")
        .arg(shows);
}

QString ScaleOverCapacity()
{
    return QStringLiteral("TERAZİNİN KAPASİTESİ AŞILDI\nKefedeki yük terazinin tartabileceğinden fazla. Yükü "
                          "alıp yeniden test edin; boş kefede de sürerse teraziyi servise gösterin.");
}

// The result is the headline, then every matched cause, then every distinct action, all joined by
// single spaces on the second line.
QString ScaleFault(unsigned faults, int errorCode)
{
    const char* restart = "Teraziyi kapatıp açın; hata sürerse teraziyi servise gösterin.";
    const char* emptyRestart = "Kefeyi boşaltıp teraziyi kapatıp açın.";
    // Each row ties one fault bit to its cause and its advice. Several rows share the restart or
    // empty-and-restart advice, and the deduplication below relies on that.
    static const struct
    {
        unsigned bit;
        const char* cause;
        const char* action;
    } table[] = {
        {devices::RamError, "Terazinin belleğinde (RAM) hata var.", restart},
        {devices::RomError, "Terazinin program belleğinde (ROM) hata var.", restart},
        {devices::EepromError, "Terazinin ayar belleğinde (EEPROM) hata var.", restart},
        {devices::CalibrationError, "Terazinin kalibrasyonu bozuk.",
         "Teraziyi kalibrasyon için servise gösterin."},
        {devices::InitialZeroError, "Terazi açılışta sıfır alamadı.", emptyRestart},
        {devices::OutsideZeroRange, "Terazi sıfır alma sınırının dışında.", emptyRestart},
        {devices::UnknownCommand, "Terazi isteği tanımadı.",
         "Tartiprotokol ayarını terazinin protokolüne göre düzeltin (vorkasta --find-scale bulur)."},
        {devices::NoWeight, "Terazi ağırlık göndermedi.", restart},
    };
    QStringList causes, actions;
    // Causes are always added, but an action is added only once. Example: RamError|RomError gives
    // two causes and a single restart advice.
    const auto add = [&](const QString& cause, const QString& action) {
        causes << cause;
        if (!actions.contains(action))
            actions << action;
    };
    // Causes come out in table order, not in bit order, whichever bits are set.
    for (const auto& row : table)
        if (faults & row.bit)
            add(QString::fromUtf8(row.cause), QString::fromUtf8(row.action));
    // The error code is a separate flag, and its number is shown as given; its meaning is left to
    // the scale's manual.
    if (faults & devices::ErrorCode)
        add(QStringLiteral("Terazi %1 hata kodunu bildirdi.").arg(errorCode),
            QStringLiteral("Kodun anlamına terazinin kılavuzunda bakın."));
    // If no known bit is set, as with faults 0, a generic cause with the restart advice still
    // gives the message a second line.
    if (causes.isEmpty())
        add(QStringLiteral("Terazi bir hata bildirdi."), QString::fromUtf8(restart));
    return QStringLiteral("TERAZİ HATA BİLDİRDİ\n") + (causes + actions).join(QLatin1Char(' '));
}

QString ScaleSilent(const QString& port, const QString& line, int waitedMs)
{
    return QStringLiteral("TERAZİ YANIT VERMİYOR\n%1 üzerinde %2 ile %3 içinde hiçbir bayt gelmedi. Kabloyu, "
                          "terazinin açık olduğunu, port numarasını (tartiport) ve hızı (tartihiz) kontrol "
                          "edip yeniden test edin.")
        .arg(port, line, Seconds(waitedMs));
}

// A nonempty otherProtocol means the bytes fit another protocol, so the advice is to switch the
// setting. Otherwise speed or parity is suspected. In both branches, .arg(bytes) fills %1 first,
// then the two-argument call fills %2 and %3, with %3 appearing twice in the first text.
QString ScaleUnreadable(qsizetype bytes, const QString& protocol, const QString& line,
                        const QString& otherProtocol)
{
    if (!otherProtocol.isEmpty())
        return QStringLiteral("TERAZİNİN YANITI OKUNAMADI\nGelen %1 bayt %2 biçiminde değil, %3 biçiminde. "
                              "Tartiprotokol ayarını %3 yapıp yeniden test edin.")
            .arg(bytes)
            .arg(protocol, otherProtocol);
    return QStringLiteral("TERAZİNİN YANITI OKUNAMADI\nGelen %1 bayt %2 biçimine uymuyor; hız ya da eşlik "
                          "(parity) yanlış olabilir. Terazinin ayarını %3 ile karşılaştırıp yeniden test "
                          "edin.")
        .arg(bytes)
        .arg(protocol, line);
}

namespace {

// Every scale-settings message shares this one headline; the caller supplies only the cause line.
QString scaleSettingsWrong(const QString& cause)
{
    return QStringLiteral("TERAZİ AYARI HATALI\n") + cause;
}

// This clause is lower case because it is inserted mid-sentence after "ya da" or "Terazi varsa".
const char* const FindScale = "teraziyi aratıp kaydedin (vorkasta --find-scale --save)";

} // namespace

QString ScalePortNotNumber(const QString& value)
{
    return scaleSettingsWrong(QStringLiteral("Tartiport ayarı ('%1') bir port numarası değil. Tartiport "
                                             "ayarına terazinin portunun numarasını yazın ya da %2.")
                                  .arg(value, QString::fromUtf8(FindScale)));
}

QString ScaleProtocolUnknown(const QString& value, const QStringList& known)
{
    return scaleSettingsWrong(
        QStringLiteral("Tartiprotokol ayarı ('%1') bilinmiyor. Şunlardan birini yazın "
                       "(%2) ya da %3.")
            .arg(value, known.join(QStringLiteral(", ")), QString::fromUtf8(FindScale)));
}

QString ScaleSpeedWrong(const QString& value)
{
    return scaleSettingsWrong(QStringLiteral("Tartihiz ayarı ('%1') bir hat hızı değil. Tartihiz ayarına "
                                             "terazinin hızını yazın (örneğin 9600) ya da boş bırakın.")
                                  .arg(value));
}

// port is shown as given, and displayCom is a number placed after "COM" in the text.
QString ScaleSharesDisplayPort(const QString& port, int displayCom)
{
    return scaleSettingsWrong(QStringLiteral("Tartiport (%1) müşteri ekranının portu (teraziport COM%2); "
                                             "terazi ile müşteri ekranı aynı portu paylaşamaz. Teraziyi "
                                             "başka bir porta takıp yeniden aratın ve kaydedin (vorkasta "
                                             "--find-scale --save).")
                                  .arg(port)
                                  .arg(displayCom));
}

QString ScaleNotSet()
{
    return QStringLiteral("TERAZİ AYARLANMAMIŞ\nTerazinin portu (tartiport) boş, terazi test edilmedi. "
                          "Terazi varsa %1.")
        .arg(QString::fromUtf8(FindScale));
}

QString ScalePortMissing(const QString& port)
{
    return QStringLiteral("TERAZİ PORTU BULUNAMADI\n%1 diye bir port yok. Terazinin kablosunu takın ya da "
                          "tartiport ayarını düzeltin (portları vorkasta --ports listeler).")
        .arg(port);
}

// Only a denied open gets the serial-port group advice after the reason; other failures show the
// reason alone with a full stop.
QString ScalePortNotOpened(const QString& reason, bool denied)
{
    return QStringLiteral("TERAZİ PORTU AÇILAMADI\n") +
           (denied ? fullStop(reason) + QLatin1Char(' ') + SerialPermissionFix() : fullStop(reason));
}

// An empty reason stays empty after fullStop, so WithCause returns the headline alone.
QString ScaleLineFailed(const QString& reason)
{
    return WithCause(QStringLiteral("TERAZİ OKUNAMADI"), fullStop(reason));
}

QString ScaleStopped()
{
    return QStringLiteral("TERAZİ TESTİ DURDURULDU");
}

// A blank or whitespace-only speed shows keys::DisplayLine alone. Example: " 9600 " becomes "9600
// bps, " followed by keys::DisplayLine.
QString DisplayLineShown(const QString& speed)
{
    return speed.trimmed().isEmpty() ? keys::DisplayLine
                                     : speed.trimmed() + QStringLiteral(" bps, ") + keys::DisplayLine;
}

QString DisplayPortNotSaved()
{
    return QStringLiteral("COM PORT KAYDEDİLMEMİŞ\nMüşteri ekranının portu (teraziport) boş kaydedilmiş. "
                          "MÜŞTERİ EKRAN AYARI penceresinde COM PORT TARA ile ekranın portunu bulup KAYDET'e "
                          "basın.");
}

QString DisplayPortInvalid(const QString& stored)
{
    return QStringLiteral("Kayıtlı COM port (teraziport \"%1\") bir port numarası değil. MÜŞTERİ EKRAN AYARI "
                          "penceresinde COM PORT TARA ile ekranın portunu bulup KAYDET'e basın.")
        .arg(stored);
}

// wanted is the rate asked of the port and held is the rate it stayed at; both are shown in bps.
QString DisplaySpeedNotTaken(int wanted, int held)
{
    return QStringLiteral("Port %1 bps hızını almadı, %2 bps hızında kaldı. MÜŞTERİ EKRAN AYARI penceresinde "
                          "ekranın desteklediği bir hız seçip yeniden test edin.")
        .arg(wanted)
        .arg(held);
}

QString DisplayWritten()
{
    return QStringLiteral("EKRANA YAZILDI");
}

QString DisplayOpened()
{
    return QStringLiteral("PORT AÇILDI");
}

namespace {

// This text starts lower case and ends with its own full stop, because it completes "açılmadıysa
// %1" in the drawer messages.
const char* const DrawerCheck = "çekmecenin yazıcıya giden kablosunu ve kilidini kontrol edip yeniden test "
                                "edin.";

} // namespace

// WithCause leaves out the newline when reason is empty, so a missing reason gives a one-line
// message.
QString DrawerNotSent(const QString& queue, const QString& reason)
{
    return WithCause(queue + QStringLiteral(" YAZICISINA ÇEKMECE KOMUTU GÖNDERİLEMEDİ"), reason);
}

QString DrawerNotProcessed(const QString& queue, const QString& reason)
{
    return WithCause(queue + QStringLiteral(" YAZICISI ÇEKMECE KOMUTUNU İŞLEMEDİ"), reason);
}

QString DrawerKickSent()
{
    return QStringLiteral("ÇEKMECE AÇ KOMUTU GÖNDERİLDİ\nÇekmecenin sensörü okunamıyor. Çekmece açıldıysa "
                          "sorun yok; açılmadıysa %1")
        .arg(QString::fromUtf8(DrawerCheck));
}

// Returns detail text with no headline. The printer-status sentence appears only when whyUnknown
// is given, and goes through Sentence so its first letter and full stop are right.
QString DrawerNoSensor(const QString& whyUnknown)
{
    // A detail: what was asked and why nothing came, without the printer's own advice.
    QString said = QStringLiteral("Çekmece sensörü okunmadı.");
    if (!whyUnknown.isEmpty())
        said += QStringLiteral(" Yazıcının durumu alınamadı. ") + Sentence(whyUnknown);
    return said + QStringLiteral(" Yuvanın IP numarası yok, durum portu sorulamadı.");
}

QString DrawerStateUnknown()
{
    return QStringLiteral(
               "ÇEKMECENİN DURUMU ALINAMADI\nYazıcı çekmece durumunu bildirmedi. Çekmece açıldıysa "
               "sorun yok; açılmadıysa %1")
        .arg(QString::fromUtf8(DrawerCheck));
}

QString DrawerOpened()
{
    return QStringLiteral("ÇEKMECE AÇILDI");
}

QString DrawerSensorChanged()
{
    return QStringLiteral("çekmece sensörü değişti");
}

// The wait is formatted by Seconds, and DrawerCheck fills the middle of the sentence.
QString DrawerNotSeenOpen(int waitedMs)
{
    return QStringLiteral("ÇEKMECENİN AÇILDIĞI GÖRÜLMEDİ\nÇekmece sensörü %1 içinde değişmedi. Çekmece "
                          "kapalı kaldıysa komut onu açamadı; %2 Çekmece açıldıysa sensörü yoktur ya da "
                          "bağlı değildir; açıldığını bundan sonra gözle doğrulayın.")
        .arg(Seconds(waitedMs), QString::fromUtf8(DrawerCheck));
}

QString DrawerWasOpen()
{
    return QStringLiteral("ÇEKMECE ZATEN AÇIKTI\nÇekmece sensörü komuttan önce de açık okundu ve öyle kaldı. "
                          "Çekmeceyi kapatıp yeniden test edin; kapalıyken de açık okunuyorsa sensör ters "
                          "bağlıdır ya da yoktur, çekmecenin açıldığına gözle bakın.");
}

QString DrawerTimedOut()
{
    return QStringLiteral(
        "ÇEKMECE TESTİ ZAMANINDA BİTMEDİ\nYazıcı zamanında yanıt vermedi. Yazıcının açık ve "
        "bağlı olduğunu kontrol edip yeniden test edin.");
}

QString ScannerNotTested()
{
    return QStringLiteral("BARKOD OKUT'a basıp test barkodunu okutun.");
}

QString ScannerPrompt(const QString& code)
{
    return QStringLiteral("Test barkodunu okutun (%1; FİŞLE TEST ET'in bastığı fişin altında):").arg(code);
}

QString ScannerNothingCame()
{
    return QStringLiteral("OKUYUCUDAN KOD GELMEDİ\nOkuyucudan hiçbir karakter gelmedi. Okuyucunun kablosunu "
                          "kontrol edip test kodunu yeniden okutun.");
}

QString ScannerOnlySuffix()
{
    return QStringLiteral("OKUYUCUDAN KOD GELMEDİ\nOkuyucudan yalnızca son ek geldi. Test kodunu yeniden, "
                          "barkodun tamamı görünecek biçimde okutun.");
}

QString ScannerTypedByHand()
{
    return QStringLiteral("KOD ELLE YAZILDI\nKod okuyucunun hızında gelmedi. Test kodunu okuyucuyla okutun.");
}

QString ScannerWrongLayout(const QString& scanner, const QString& computer)
{
    return QStringLiteral("OKUYUCUNUN KLAVYE DÜZENİ YANLIŞ\nOkuyucu %1 klavye düzeninde gönderiyor, bu "
                          "bilgisayarın klavye düzeni %2. Okuyucuyu %2 düzenine ayarlayıp yeniden test edin.")
        .arg(scanner, computer);
}

QString ScannerOtherCode(const QString& shown)
{
    return QStringLiteral("TEST KODU OKUNMADI\nBaşka bir kod okundu (%1). FİŞLE TEST ET'in bastığı fişin "
                          "altındaki test kodunu okutun.")
        .arg(shown);
}

QString ScannerSilent()
{
    return QStringLiteral("OKUYUCUDAN KOD GELMEDİ\nBeklenen sürede okuyucudan hiçbir şey gelmedi. Okuyucunun "
                          "kablosunu kontrol edip test kodunu yeniden okutun.");
}

// A nonempty why becomes a full sentence followed by a space, placed before the fixed text. An
// empty why leaves %1 blank, so the fixed text starts the line.
QString MonitorsNotTested(const QString& why)
{
    const QString cause = why.isEmpty() ? QString() : Sentence(why) + QLatin1Char(' ');
    return QStringLiteral("MONİTÖRLER TEST EDİLMEDİ\n%1Monitörler yalnızca kasanın masaüstü oturumunda "
                          "test edilir. Testi kasanın kendi ekranında açılan oturumda çalıştırın.")
        .arg(cause);
}

// The reason always gets a full stop. When permissionDenied is set, the group advice from
// PermissionFix follows it.
QString SettingsNotSaved(const Result& result)
{
    const QString cause = fullStop(result.reason);
    if (result.permissionDenied)
        return cause + QLatin1Char(' ') +
               PermissionFix(QStringLiteral("ayar dosyasına yazma"), QStringLiteral("vorkasta"));
    return cause;
}

// Result.detail, when present, goes on a third line in parentheses, below the headline and the
// cause.
QString SettingsNotSavedBox(const Result& result)
{
    const QString box = QStringLiteral("KAYIT YAPILAMADI\n") + SettingsNotSaved(result);
    return result.detail.isEmpty() ? box : box + QStringLiteral("\n(") + result.detail + QLatin1Char(')');
}

QString SerialPermissionFix()
{
    return PermissionFix(QStringLiteral("seri porta"), QStringLiteral("dialout"));
}

QString PortFree()
{
    return QStringLiteral("BOŞ");
}

namespace {

// Given a why, the state word gets ". " and the reason as a sentence. Example: PortBusy("başka
// program") gives "KULLANIMDA. Başka program.".
QString portState(const QString& word, const QString& why)
{
    return why.isEmpty() ? word : word + QStringLiteral(". ") + Sentence(why);
}

} // namespace

QString PortBusy(const QString& why)
{
    return portState(QStringLiteral("KULLANIMDA"), why);
}

QString PortUnusable(const QString& why)
{
    return portState(QStringLiteral("KULLANILAMAZ"), why);
}

QString PortDenied(const QString& why)
{
    return portState(QStringLiteral("İZİN YOK"), why);
}

QString PortDeviceGone(const QString& device)
{
    return QStringLiteral("Aygıt yok (%1). Aygıtı takın ya da ports klasöründeki bağlantısını kaldırın.")
        .arg(device);
}

QString PortNotSerial(const QString& device)
{
    return QStringLiteral("Seri port değil, düzenli bir dosya (%1). Bağlantıyı bir seri porta yöneltin.")
        .arg(device);
}

// The slot is passed as nullopt, so the device name never carries a slot number.
QString PortUse(const QString& key, const QString& kind)
{
    return QStringLiteral("%1 (%2)").arg(key, DeviceName(kind, std::nullopt));
}

QString NoComPorts()
{
    return QStringLiteral("COM portu bulunamadı");
}

QStringList PortTableHeaders()
{
    // The seven headers come in this fixed order.
    return {QStringLiteral("PORT"),    QStringLiteral("AYGIT"), QStringLiteral("BY-ID"),
            QStringLiteral("ÜRETİCİ"), QStringLiteral("ÜRÜN"),  QStringLiteral("AYAR"),
            QStringLiteral("DURUM")};
}

QStringList UsbPrinterHeaders()
{
    return {QStringLiteral("USB YAZICI"), QStringLiteral("ÜRETİCİ"), QStringLiteral("MODEL"),
            QStringLiteral("SERİ NO")};
}

// limitSeconds arrives as already formatted text, not as a number.
QString ScaleSearchStarted(int steps, const QString& limitSeconds)
{
    return QStringLiteral("terazi aranıyor: %1 adım, en geç %2 sn sürer (Ctrl-C durdurur)")
        .arg(steps)
        .arg(limitSeconds);
}

QString ScaleSearchProgress(int done, int total, qint64 elapsedSeconds, const QString& limitSeconds,
                            const QString& step)
{
    // The last call, .arg(limitSeconds, step), fills %4 and %5 after the three numeric args have
    // used %1 to %3.
    return QStringLiteral("%1/%2 adım, %3/%4 sn (%5)")
        .arg(done)
        .arg(total)
        .arg(elapsedSeconds)
        .arg(limitSeconds, step);
}

QString ScaleSearchPrinterPortsUnknown(const QString& problem)
{
    return QStringLiteral("seri fiş yazıcılarının portları bilinmiyor (%1); arama sürüyor").arg(problem);
}

QString ScaleSearchSkipped(int com, const QString& device, const QString& why)
{
    return QStringLiteral("COM%1 (%2) atlandı: %3").arg(com).arg(device, why);
}

// saving adds a note that none of the found scales was saved; otherwise %2 is left empty.
QString ScaleSearchStopped(qsizetype found, bool saving)
{
    return QStringLiteral("durduruldu; %1 terazi bulunmuştu%2")
        .arg(found)
        .arg(saving ? QStringLiteral(", hiçbiri kaydedilmedi") : QString());
}

// timedOut appends the time-ran-out note; otherwise %3 is left empty.
QString ScaleSearchEnded(int ports, const QString& seconds, bool timedOut)
{
    return QStringLiteral("%1 portta %2 sn içinde%3")
        .arg(ports)
        .arg(seconds)
        .arg(timedOut ? QStringLiteral(" (süre doldu)") : QString());
}

QString ScaleSearchNone(const QString& ended)
{
    return QStringLiteral("terazi bulunamadı: ") + ended;
}

QString ScaleSearchFound(qsizetype found, const QString& ended)
{
    return QStringLiteral("%1 terazi bulundu: %2").arg(found).arg(ended);
}

QString ScaleSearchSaved(const QString& site)
{
    return QStringLiteral("kaydedildi: ") + site;
}

QString ScaleSearchNotSaved(const QString& cause)
{
    return QStringLiteral("KAYIT YAPILAMADI. ") + cause;
}

// The kinds are matched exactly and case-sensitively, and an unknown kind is returned unchanged.
// Example: ("printer", 3) gives "Yazıcı 3"; ("service", nullopt) gives "Servis fişi".
QString DeviceName(const QString& kind, std::optional<int> slot)
{
    QString name = kind == QLatin1String("printer")    ? QStringLiteral("Yazıcı")
                   : kind == QLatin1String("network")  ? QStringLiteral("Ağ yazıcısı")
                   : kind == QLatin1String("display")  ? QStringLiteral("Müşteri ekranı")
                   : kind == QLatin1String("monitors") ? QStringLiteral("Monitörler")
                   : kind == QLatin1String("scanner")  ? QStringLiteral("Barkod okuyucu")
                   : kind == QLatin1String("drawer")   ? QStringLiteral("Çekmece")
                   : kind == QLatin1String("service")  ? QStringLiteral("Servis fişi")
                   : kind == QLatin1String("scale")    ? QStringLiteral("Terazi")
                                                       : kind;
    return slot ? name + QLatin1Char(' ') + QString::number(*slot) : name;
}

QString StateWord(devices::State state)
{
    // NotChecked breaks out of the switch so it shares the final return. Any value outside the
    // enum gets the same not-tested word.
    switch (state) {
    case devices::State::Ok:
        return QStringLiteral("TAMAM");
    case devices::State::Warning:
        return QStringLiteral("UYARI");
    case devices::State::Failed:
        return QStringLiteral("HATA");
    case devices::State::NotChecked:
        break;
    }
    return QStringLiteral("TEST EDİLMEDİ");
}

// With an empty cause, no trailing newline is added, so Verdict::cause() on the result is empty
// rather than blank.
QString WithCause(const QString& first, const QString& cause)
{
    return cause.isEmpty() ? first : first + QLatin1Char('\n') + cause;
}

QString ServerWords(const QString& message)
{
    // The global qualifier reaches the platform function of the same name instead of calling this
    // one again.
    return ::ServerWords(message);
}

namespace {

// What a printer or a job reports, each as a cause and what to do about it. QUEUE stands for the
// queue's name in a command.
const QHash<QString, QString>& reasonWords()
{
    // This table is built once on the first call. Its keys carry no -error, -warning or -report
    // suffix, because reasonKey strips these before lookup. Several keywords share one sentence on
    // purpose, which lets DescribeReasons merge them by text.
    static const QString checkPrinter =
        QStringLiteral("Yazıcının açık olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin.");
    static const QHash<QString, QString> words{
        // The printer
        {QStringLiteral("media-empty"),
         QStringLiteral("Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.")},
        {QStringLiteral("media-needed"),
         QStringLiteral("Kağıt bitti. Yazıcıya kağıt takıp yeniden test edin.")},
        {QStringLiteral("media-low"), QStringLiteral("Kağıt azaldı. Rulo bitmeden yenisini hazırlayın.")},
        {QStringLiteral("media-jam"),
         QStringLiteral("Kağıt sıkıştı. Yazıcının kapağını açıp sıkışan kağıdı çıkarın.")},
        {QStringLiteral("cover-open"),
         QStringLiteral("Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin.")},
        {QStringLiteral("door-open"),
         QStringLiteral("Yazıcının kapağı açık. Kapağı kapatıp yeniden test edin.")},
        {QStringLiteral("other"),
         QStringLiteral(
             "Yazıcı hata bildiriyor. Yazıcıyı kapatıp açın, sürerse yazıcının servisini arayın.")},
        {QStringLiteral("offline"), QStringLiteral("Yazıcı kapalı ya da bağlı değil. ") + checkPrinter},
        {QStringLiteral("shutdown"), QStringLiteral("Yazıcı kapalı ya da bağlı değil. ") + checkPrinter},
        {QStringLiteral("timed-out"), QStringLiteral("Yazıcı yanıt vermiyor. ") + checkPrinter},
        {QStringLiteral("connecting-to-device"), QStringLiteral("Yazıcıya ulaşılamıyor. ") + checkPrinter},
        {QStringLiteral("paused"), QStringLiteral("Yazıcı durdurulmuş. Kuyruğu açın (cupsenable QUEUE).")},
        {QStringLiteral("stopped"), QStringLiteral("Yazıcı durdurulmuş. Kuyruğu açın (cupsenable QUEUE).")},
        {QStringLiteral("printer-stopped"),
         QStringLiteral("Yazıcı durdurulmuş. Kuyruğu açın (cupsenable QUEUE).")},
        {QStringLiteral("printer-stopped-partly"),
         QStringLiteral("Yazıcı kısmen durdurulmuş. Kuyruğu açın (cupsenable QUEUE).")},
        {QStringLiteral("toner-empty"), QStringLiteral("Toner bitti. Yeni toner takın.")},
        {QStringLiteral("toner-low"), QStringLiteral("Toner azaldı. Yedek toner hazırlayın.")},
        {QStringLiteral("marker-supply-empty"),
         QStringLiteral("Mürekkep ya da şerit bitti. Yenisini takın.")},
        {QStringLiteral("marker-supply-low"),
         QStringLiteral("Mürekkep ya da şerit azaldı. Yedeğini hazırlayın.")},
        {QStringLiteral("input-tray-missing"),
         QStringLiteral("Kağıt kasedi takılı değil. Kağıt kasedini yerine takın.")},
        {QStringLiteral("output-area-full"),
         QStringLiteral("Çıkış bölmesi dolu. Çıkış bölmesindeki kağıtları alın.")},
        {QStringLiteral("cups-missing-filter"),
         QStringLiteral("Yazıcının sürücüsü eksik. Yazıcıyı sürücüsüyle yeniden kurun.")},
        {QStringLiteral("cups-insecure-filter"),
         QStringLiteral("Yazıcının sürücüsü güvensiz. Sürücünün dosya izinlerini düzeltin ya da sürücüyü "
                        "yeniden kurun.")},
        {QStringLiteral("resources-are-not-ready"), QStringLiteral("Yazıcı hazır değil. ") + checkPrinter},
        // The job
        {QStringLiteral("job-canceled-by-user"),
         QStringLiteral("Yazdırma işi iptal edildi. Yeniden test edin.")},
        {QStringLiteral("job-canceled-by-operator"),
         QStringLiteral("Yazdırma işi iptal edildi. Yeniden test edin.")},
        {QStringLiteral("job-canceled-at-device"),
         QStringLiteral("Yazdırma işi yazıcıda iptal edildi. Yeniden test edin.")},
        {QStringLiteral("aborted-by-system"),
         QStringLiteral("Yazdırma işi yazdırma sistemince durduruldu. ") + checkPrinter},
        {QStringLiteral("job-aborted-by-system"),
         QStringLiteral("Yazdırma işi yazdırma sistemince durduruldu. ") + checkPrinter},
        {QStringLiteral("job-stopped"), QStringLiteral("Yazdırma işi durduruldu. ") + checkPrinter},
        {QStringLiteral("job-hold-until-specified"),
         QStringLiteral("Yazdırma işi bekletiliyor. Kuyruğun iş bekletme ayarını kaldırıp yeniden test "
                        "edin.")},
        {QStringLiteral("job-completed-with-errors"),
         QStringLiteral("Yazdırma işi hatalarla bitti. Fişin eksiksiz çıktığını kontrol edin.")},
        {QStringLiteral("document-format-error"),
         QStringLiteral("Belge biçimi yazıcıya uygun değil. Kuyruğun sürücüsünü kontrol edin.")},
        {QStringLiteral("unsupported-document-format"),
         QStringLiteral("Belge biçimi yazıcıya uygun değil. Kuyruğun sürücüsünü kontrol edin.")},
    };
    return words;
}

// The keyword without its severity suffix, which says nothing the reader needs.
QString reasonKey(const QString& ippKeyword)
{
    // Only the first matching suffix is removed. Example: "media-empty-error" becomes
    // "media-empty", and "toner-low-report" becomes "toner-low".
    QString k = ippKeyword.trimmed();
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (k.endsWith(QLatin1String(suffix))) {
            k.chop(int(qstrlen(suffix)));
            break;
        }
    return k;
}

// said is taken by value, so replace changes a copy and the table entry stays intact. An empty
// queue puts the generic word KUYRUK into the command.
QString forQueue(QString said, const QString& queue)
{
    return said.replace(QStringLiteral("QUEUE"),
                        queue.isEmpty() ? QStringLiteral("KUYRUK") : plaintext::Plain(queue));
}

} // namespace

// An unknown keyword gets generic advice instead of an empty string, so callers always receive a
// cause with an action.
QString TurkishReason(const QString& ippKeyword, const QString& queue)
{
    const auto it = reasonWords().constFind(reasonKey(ippKeyword));
    if (it == reasonWords().constEnd())
        return QStringLiteral("Yazıcı bilinmeyen bir durum bildiriyor. Yazıcının açık olduğunu, kağıdını "
                              "ve kablosunu kontrol edip yeniden test edin.");
    return forQueue(*it, queue);
}

QStringList KnownReasons()
{
    // The keys are sorted because QHash iteration order is arbitrary.
    QStringList keys = reasonWords().keys();
    keys.sort();
    return keys;
}

QString QueueRejects(const QString& queue)
{
    return forQueue(QStringLiteral("Yazıcı yazdırma işi kabul etmiyor. Kuyruğu iş kabul eder hale getirin "
                                   "(cupsaccept QUEUE)."),
                    queue);
}

QString ReceiptNotOut(double seconds)
{
    QString s = QString::number(seconds, 'g', 3);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return QStringLiteral("Fiş %1 saniyede basılmadı. Yazıcının açık olduğunu, kağıdını ve kablosunu "
                          "kontrol edip yeniden test edin.")
        .arg(s);
}

// This is an exact match with no trimming or suffix stripping, unlike reasonKey.
bool InProgressReason(const QString& ippKeyword)
{
    static const QStringList words{"job-incoming",
                                   "job-queued",
                                   "job-printing",
                                   "job-transforming",
                                   "job-outgoing",
                                   "job-data-insufficient",
                                   "processing-to-stop-point",
                                   "job-queued-for-marker",
                                   "cups-waiting-for-job-completed"};
    return words.contains(ippKeyword);
}

// At most one sentence comes from the server message, and only one branch can match. Reasons are
// then added in order, skipping "none" and in-progress keywords. Duplicates are dropped by their
// translated text, so "media-empty-error" and "media-needed" yield one sentence. A message that
// matches nothing adds nothing here; ServerDetail carries it instead.
QString DescribeReasons(const QString& message, const QStringList& reasons, const QString& queue)
{
    QStringList parts;
    // The print server's own messages that say the same as a reason; any other is the server's
    // own words, for the detail.
    static const QHash<QString, QString> messages{
        {QStringLiteral("Paused"), QStringLiteral("paused")},
        {QStringLiteral("Waiting for printer to become available."), QStringLiteral("connecting-to-device")},
        {QStringLiteral("The printer is not responding."), QStringLiteral("timed-out")},
        {QStringLiteral("The printer may not exist or is unavailable at this time."),
         QStringLiteral("connecting-to-device")},
    };
    const QString m = message.trimmed();
    if (m == QLatin1String("Rejecting Jobs"))
        parts << QueueRejects(queue);
    else if (m == QLatin1String("The printer is in use."))
        parts << QStringLiteral("Yazıcı başka bir işle meşgul. Biraz bekleyip yeniden test edin.");
    else if (m.startsWith(QLatin1String("Unable to connect to printer")) ||
             m.startsWith(QLatin1String("Unable to locate printer")))
        parts << TurkishReason(QStringLiteral("connecting-to-device"), queue);
    else if (const auto it = messages.constFind(m); it != messages.constEnd())
        parts << TurkishReason(*it, queue);
    // The message sentence comes first, so a reason translated to the same text is not repeated
    // after it.
    for (const QString& r : reasons) {
        if (r == QLatin1String("none") || InProgressReason(r))
            continue;
        const QString t = TurkishReason(r, queue);
        if (!parts.contains(t))
            parts << t;
    }
    return parts.join(QLatin1Char(' '));
}

// Raw keywords go in as they are, not as translations, for the detail field. The message is quoted
// only when ::ServerWords gives something for it. Parts are joined with ", ".
QString ServerDetail(const QString& message, const QStringList& reasons)
{
    QStringList said;
    for (const QString& r : reasons)
        if (r != QLatin1String("none") && !InProgressReason(r))
            said << plaintext::Plain(r);
    if (const QString m = message.trimmed(); !m.isEmpty() && !::ServerWords(m).isEmpty())
        said << QStringLiteral("\"%1\"").arg(plaintext::Plain(m));
    return said.join(QStringLiteral(", "));
}

// Returns empty when left.none(). Otherwise it names the uncancelled jobs and any unfinished
// hand-offs, uses the singular or plural ending by their total count, adds the reason, and then
// gives a cancel command or discard advice.
QString JobsLeftBehind(const JobsLeft& left)
{
    if (left.none())
        return {};
    QStringList parts, commands;
    for (const QString& job : left.jobs)
        commands << QString(job).replace(QStringLiteral(" #"), QStringLiteral("-"));
    if (left.jobs.size() == 1)
        parts << QStringLiteral("Yazdırma işi %1 iptal edilemedi").arg(left.jobs.first());
    else if (!left.jobs.isEmpty())
        parts
            << QStringLiteral("Yazdırma işleri %1 iptal edilemedi").arg(left.jobs.join(QStringLiteral(", ")));
    // "ve " is added only when a jobs sentence already comes before this one.
    if (left.handOffs > 0)
        parts << QStringLiteral("%1yazdırma sunucusuna verilmekte olan %2 yazdırma işi yarıda kaldı")
                     .arg(parts.isEmpty() ? QString() : QStringLiteral("ve "))
                     .arg(left.handOffs);
    QString said = parts.join(QStringLiteral(", ")) + (left.jobs.size() + left.handOffs == 1
                                                           ? QStringLiteral("; sonradan basılabilir.")
                                                           : QStringLiteral("; sonradan basılabilirler."));
    // When the hand-off part opens the text, its lower-case first letter is raised.
    if (said.startsWith(QLatin1String("yazdırma")))
        said[0] = QLatin1Char('Y');
    if (const QString why = Sentence(left.reason); !why.isEmpty())
        said += QLatin1Char(' ') + why;
    // With no job ids to cancel, the only advice is to throw away receipts that print later.
    said +=
        commands.isEmpty()
            ? QStringLiteral(" Sonradan çıkan test fişlerini atın.")
            : QStringLiteral(" Sonra işleri iptal edin (cancel %1).").arg(commands.join(QLatin1Char(' ')));
    return said;
}

bool HasAction(const QString& sentences)
{
    // A request ends in the plural imperative ("takın", "edin", "kurun", "görün") or in the
    // command that carries it out.
    const QString s = sentences.trimmed();
    // This is a heuristic: any text ending in one of these forms counts as already holding a
    // request, even when the word is not an imperative.
    for (const char* end : {"in.", "ın.", "un.", "ün.", ")."})
        if (s.endsWith(QString::fromUtf8(end)))
            return true;
    return false;
}

// Empty input stays empty. Text that already asks for something is left as is, so the advice is
// not doubled.
QString WithAction(const QString& cause)
{
    const QString said = Sentence(cause);
    if (said.isEmpty() || HasAction(said))
        return said;
    return said +
           QStringLiteral(" Yazıcının açık olduğunu, kağıdını ve kablosunu kontrol edip yeniden test edin.");
}

QString Sentence(const QString& text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return s;
    // QChar::toUpper does not depend on locale and would turn 'i' into dotless 'I', so the Turkish
    // dotted capital is set by hand.
    if (s[0] == QLatin1Char('i'))
        s[0] = QChar(0x0130); // Turkish capital dotted I
    else
        s[0] = s[0].toUpper();
    if (!s.endsWith(QLatin1Char('.')))
        s += QLatin1Char('.');
    return s;
}

// Only 0, 1 and 2 map to state words. Any other status, negative ones included, shows as unknown.
QString TillStateWord(int status)
{
    switch (status) {
    case 0:
        return StateWord(devices::State::Ok);
    case 1:
        return StateWord(devices::State::Warning);
    case 2:
        return StateWord(devices::State::Failed);
    }
    return QStringLiteral("BİLİNMİYOR");
}

QString Header(Column column)
{
    switch (column) {
    case Column::Device:
        return QStringLiteral("AYGIT");
    case Column::Slot:
        return QStringLiteral("YUVA");
    case Column::Target:
        return QStringLiteral("AD/ADRES");
    case Column::State:
        return QStringLiteral("SONUÇ");
    case Column::Time:
        return QStringLiteral("SÜRE");
    // Reason falls through to the shared return, which also covers any value outside the enum.
    case Column::Reason:
        break;
    }
    return QStringLiteral("AÇIKLAMA");
}

QStringList Headers()
{
    QStringList all;
    // This order sets the column order in every table that uses Headers().
    for (Column c :
         {Column::Device, Column::Slot, Column::Target, Column::State, Column::Time, Column::Reason})
        all << Header(c);
    return all;
}

// The counts are shown in the fixed order ok, warnings, failed, not checked.
QString Counts(int ok, int warnings, int failed, int notChecked)
{
    return QStringLiteral("%1 tamam, %2 uyarı, %3 hata, %4 test edilmedi")
        .arg(ok)
        .arg(warnings)
        .arg(failed)
        .arg(notChecked);
}

QString Seconds(qint64 ms)
{
    // Two decimals under ten seconds ("0,25 sn"), one from there on ("14,5 sn"), no trailing zeros.
    QString s = QString::number(double(ms) / 1000.0, 'f', ms < 10000 ? 2 : 1);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s + QStringLiteral(" sn");
}

QString Duration(qint64 ms)
{
    // Under a second, whole milliseconds are shown; for example, 999 becomes "999 ms". From 1000
    // on, Seconds is used.
    return ms < 1000 ? QStringLiteral("%1 ms").arg(ms) : Seconds(ms);
}

QString DateTime(const QDateTime& time)
{
    // The time is converted to local time first, so a UTC value is shown at the till's own clock
    // time.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString OneLine(const QString& message)
{
    QString out;
    // Blank lines are dropped, and each line is trimmed. Example: "BAŞLIK\nNeden." becomes
    // "BAŞLIK. Neden.".
    for (QString line : message.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!out.isEmpty()) {
            // A line that ends its own sentence needs only the blank.
            const QChar last = out.back();
            // A full stop is added only when the previous line does not already end with sentence
            // punctuation or a colon.
            if (last != u'.' && last != u'!' && last != u'?' && last != u':' && last != u';')
                out += QLatin1Char('.');
            out += QLatin1Char(' ');
        }
        out += line;
    }
    return out;
}

QString TimedOut(int limitMs)
{
    // The limit is formatted by Seconds, for example 30000 becomes "30 sn".
    return QStringLiteral("Test %1 içinde bitmedi. Aygıtın gücüne ve kablosuna bakıp yeniden test edin.")
        .arg(Seconds(limitMs));
}

QString AddressInvalid(const QString& address)
{
    // The address opens the headline as given, followed by a cause line with the expected form.
    return address + QStringLiteral(" GEÇERSİZ IP ADRESİ\nIP numarası dört sayıdan oluşur (örneğin "
                                    "192.168.1.50). YAZICI AYARLARI'nda yuvanın IP numarasını düzeltin.");
}

QString AddressUnreachable(const QString& address)
{
    // The console's own words first, so the installer knows the line.
    return address + QStringLiteral(" Nolu IP Bağlantı kurulamadı \nAdres ping'e yanıt vermedi. Yazıcının "
                                    "açık ve ağa bağlı olduğuna, YAZICI AYARLARI'ndaki IP numarasına bakın.");
}

} // namespace words
