#include "devices/words.h"

#include "devices/escposstatus.h"
#include "devices/scaleprotocol.h"
#include "platform/mscomm.h"
#include "platform/serverwords.h"
#include "settings/keys.h"

#include <QHash>

namespace words {

QString PrinterNotFound(const QString& name)
{
    return name + QStringLiteral(" YAZICISI BULUNAMADI");
}

QString SavedAsUtf8(const QString& asUtf8)
{
    return QStringLiteral(
               "ayar dosyası UTF-8 olarak, başında BOM işareti olmadan kaydedilmiş görünüyor ve "
               "Windows-1254 olarak okunuyor; UTF-8 okunsaydı ad \"%1\" olurdu: dosyayı Windows-1254 "
               "ya da BOM işaretli UTF-8 olarak kaydedin")
        .arg(asUtf8);
}

QString PrinterPaused(const QString& name)
{
    return name + QStringLiteral(" YAZICISI DURDURULMUŞ");
}

QString PrinterNotAsked(const QString& name)
{
    return name + QStringLiteral(" YAZICISI DENETLENEMEDİ");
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

QString UnknownCodePage(const QString& value, const QString& used)
{
    return QStringLiteral("Bilinmeyen kod sayfası '%1' (vorkasta-encoding-default), %2 kullanılır")
        .arg(value, used);
}

QStringList PrinterFaults(const devices::PrinterStatus& s)
{
    QStringList faults;
    if (!s.answered)
        return faults;
    if (s.paperEnd)
        faults << QStringLiteral("KAĞIT BİTTİ");
    if (s.coverOpen)
        faults << QStringLiteral("KAPAK AÇIK");
    if (s.error)
        faults << QStringLiteral("YAZICI HATA BİLDİRİYOR");
    // Paper end and an open cover take a printer off line themselves.
    if (s.offline && faults.isEmpty())
        faults << QStringLiteral("YAZICI ÇEVRİMDIŞI");
    return faults;
}

QString PaperNearEnd()
{
    return QStringLiteral("KAĞIT AZALDI");
}

QString StatusNotAsked(const QString& why)
{
    return why.isEmpty() ? QStringLiteral("durum sorulamadı") : QStringLiteral("durum sorulamadı: ") + why;
}

QString PermissionFix(const QString& device, const QString& group)
{
    QString user = LoginName();
    if (user.isEmpty())
        user = QStringLiteral("KULLANICI");
    return QStringLiteral("Bu kullanıcının %1 erişim izni yok: %2 kullanıcısını %3 grubuna ekleyin "
                          "(sudo adduser %2 %3) ve oturumu yeniden açın.")
        .arg(device, user, group);
}

QString UnknownDots(const QString& value, const QString& used)
{
    return QStringLiteral("Bilinmeyen nokta genişliği '%1' (vorkasta-dots-default), %2 kullanılır")
        .arg(value, used);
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
    return QStringLiteral("Servis fişi ham bir ESC/POS kuyruğu ister");
}

namespace {

// "3 sn", "0,5 sn": the seconds form of Duration, also for limits under a second.
QString seconds(int ms)
{
    return words::Seconds(ms);
}

} // namespace

QString StatusNotAnswered(int limitMs)
{
    return QStringLiteral("yazıcı %1 içinde yanıt vermedi").arg(seconds(limitMs));
}

QString ScaleRead(const QString& weight)
{
    return QStringLiteral("TERAZİ OKUNDU: ") + weight;
}

QString ScaleUnsettled(int waitedMs, const QString& lastWeight)
{
    const QString last =
        lastWeight.isEmpty() ? QString() : QStringLiteral(" (son okunan %1)").arg(lastWeight);
    return QStringLiteral("TERAZİ DENGEYE GELMEDİ\nağırlık %1 içinde sabitlenmedi%2: kefeye bir şey "
                          "dokunmadığından, titreşim ya da hava akımı olmadığından emin olun")
        .arg(seconds(waitedMs), last);
}

QString ScaleUnderZero(const QString& weight)
{
    const QString shows = weight.isEmpty() ? QStringLiteral("terazi sıfırın altında")
                                           : QStringLiteral("terazi %1 gösteriyor").arg(weight);
    return QStringLiteral("TERAZİ SIFIRIN ALTINDA\n%1: kefeyi boşaltıp teraziyi sıfırlayın").arg(shows);
}

QString ScaleOverCapacity()
{
    return QStringLiteral("TERAZİNİN KAPASİTESİ AŞILDI\nkefedeki yük terazinin tartabileceğinden fazla: yükü "
                          "alın; boş kefede de sürerse terazinin ayarı bozulmuş olabilir");
}

QString ScaleFault(unsigned faults, int errorCode)
{
    static const std::pair<unsigned, const char*> table[] = {
        {devices::RamError, "bellek (RAM) hatası"},
        {devices::RomError, "program belleği (ROM) hatası"},
        {devices::EepromError, "ayar belleği (EEPROM) hatası"},
        {devices::CalibrationError, "kalibrasyon bozuk"},
        {devices::InitialZeroError, "açılışta sıfır alınamadı: kefe boşken teraziyi yeniden açın"},
        {devices::OutsideZeroRange, "sıfır alma sınırının dışında: kefe boşken teraziyi yeniden açın"},
        {devices::UnknownCommand, "terazi isteği tanımadı: tartiprotokol ayarını denetleyin"},
        {devices::NoWeight, "terazi ağırlık göndermedi"},
    };
    QStringList parts;
    for (const auto& [bit, text] : table)
        if (faults & bit)
            parts << QString::fromUtf8(text);
    if (faults & devices::ErrorCode)
        parts << QStringLiteral("terazi hata kodu %1 bildirdi (terazinin kılavuzuna bakın)").arg(errorCode);
    return QStringLiteral("TERAZİ HATA BİLDİRDİ\n") + parts.join(QStringLiteral("; "));
}

QString ScaleSilent(const QString& port, const QString& line, int waitedMs)
{
    return QStringLiteral(
               "TERAZİ YANIT VERMİYOR\n%1 üzerinde %2 ile %3 içinde hiçbir bayt gelmedi: kabloyu, "
               "terazinin açık olduğunu, port numarasını (tartiport) ve hızı (tartihiz) denetleyin")
        .arg(port, line, seconds(waitedMs));
}

QString ScaleUnreadable(qsizetype bytes, const QString& protocol, const QString& line,
                        const QString& otherProtocol)
{
    if (!otherProtocol.isEmpty())
        return QStringLiteral("TERAZİNİN YANITI OKUNAMADI\ngelen %1 bayt %2 biçiminde değil, %3 biçiminde: "
                              "tartiprotokol ayarını denetleyin")
            .arg(bytes)
            .arg(protocol, otherProtocol);
    return QStringLiteral("TERAZİNİN YANITI OKUNAMADI\ngelen %1 bayt %2 biçimine uymuyor: hız ya da eşlik "
                          "(parity) yanlış olabilir; terazinin ayarını %3 ile karşılaştırın")
        .arg(bytes)
        .arg(protocol, line);
}

QString ScaleSettingsWrong(const QString& why)
{
    return QStringLiteral("TERAZİ AYARI HATALI\n") + why;
}

QString ScaleNotSet()
{
    return QStringLiteral("TERAZİ AYARLANMAMIŞ\ntartiport boş");
}

QString ScalePortMissing(const QString& port)
{
    return QStringLiteral("TERAZİ PORTU BULUNAMADI\n%1 diye bir port yok").arg(port);
}

QString ScalePortNotOpened(const QString& reason)
{
    return QStringLiteral("TERAZİ PORTU AÇILAMADI\n") + reason;
}

QString ScaleLineFailed(const QString& reason)
{
    return QStringLiteral("TERAZİ OKUNAMADI\n") + reason;
}

QString ScaleStopped()
{
    return QStringLiteral("TERAZİ DENETİMİ DURDURULDU");
}

QString DisplayLineShown(const QString& speed)
{
    return speed.trimmed().isEmpty() ? keys::DisplayLine
                                     : speed.trimmed() + QStringLiteral(" bps, ") + keys::DisplayLine;
}

QString DisplayPortNotSaved()
{
    return QStringLiteral("COM PORT KAYDEDİLMEMİŞ\nmüşteri ekranının portu (teraziport) boş kaydedilmiş: "
                          "MÜŞTERİ EKRAN AYARI penceresinde COM PORT TARA ile ekranın portunu bulup KAYDET'e "
                          "basın");
}

QString DrawerWasOpen()
{
    return QStringLiteral("ÇEKMECE ZATEN AÇIKTI\nçekmece sensörü komuttan önce de açık okundu ve öyle kaldı: "
                          "çekmeceyi kapatıp yeniden deneyin; kapalıyken de açık okunuyorsa sensör ters "
                          "bağlı ya da yok");
}

QString SerialPermissionFix()
{
    return PermissionFix(QStringLiteral("seri porta"), QStringLiteral("dialout"));
}

QString PortFree()
{
    return QStringLiteral("boş");
}

QString PortBusy(const QString& why)
{
    return QStringLiteral("KULLANIMDA: ") + why;
}

QString PortUnusable(const QString& why)
{
    return QStringLiteral("KULLANILAMAZ: ") + why;
}

QString PortDenied(const QString& why)
{
    return QStringLiteral("İZİN YOK: ") + why;
}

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

QString WithCause(const QString& first, const QString& cause)
{
    return cause.isEmpty() ? first : first + QLatin1Char('\n') + cause;
}

QString ServerWords(const QString& message)
{
    return ::ServerWords(message);
}

QString TurkishReason(const QString& ippKeyword)
{
    // The severity suffix says nothing the installer needs.
    QString k = ippKeyword.trimmed();
    for (const char* suffix : {"-error", "-warning", "-report"})
        if (k.endsWith(QLatin1String(suffix))) {
            k.chop(int(qstrlen(suffix)));
            break;
        }
    static const QHash<QString, QString> words{
        // The printer
        {QStringLiteral("media-empty"), QStringLiteral("Kağıt bitti")},
        {QStringLiteral("media-needed"), QStringLiteral("Kağıt bitti")},
        {QStringLiteral("media-low"), QStringLiteral("Kağıt azaldı")},
        {QStringLiteral("media-jam"), QStringLiteral("Kağıt sıkıştı")},
        {QStringLiteral("cover-open"), QStringLiteral("Yazıcının kapağı açık")},
        {QStringLiteral("door-open"), QStringLiteral("Yazıcının kapağı açık")},
        {QStringLiteral("offline"), QStringLiteral("Yazıcı kapalı ya da bağlı değil")},
        {QStringLiteral("shutdown"), QStringLiteral("Yazıcı kapalı ya da bağlı değil")},
        {QStringLiteral("timed-out"), QStringLiteral("Yazıcı yanıt vermiyor")},
        {QStringLiteral("connecting-to-device"), QStringLiteral("Yazıcıya ulaşılamıyor")},
        {QStringLiteral("paused"), QStringLiteral("Yazıcı durdurulmuş")},
        {QStringLiteral("stopped"), QStringLiteral("Yazıcı durdurulmuş")},
        {QStringLiteral("toner-empty"), QStringLiteral("Mürekkep bitti")},
        {QStringLiteral("toner-low"), QStringLiteral("Mürekkep azaldı")},
        {QStringLiteral("marker-supply-empty"), QStringLiteral("Mürekkep ya da şerit bitti")},
        {QStringLiteral("marker-supply-low"), QStringLiteral("Mürekkep ya da şerit azaldı")},
        {QStringLiteral("input-tray-missing"), QStringLiteral("Kağıt yuvası takılı değil")},
        {QStringLiteral("output-area-full"), QStringLiteral("Çıkış bölmesi dolu")},
        {QStringLiteral("cups-missing-filter"), QStringLiteral("Yazıcının sürücüsü eksik")},
        {QStringLiteral("cups-insecure-filter"), QStringLiteral("Yazıcının sürücüsü güvensiz")},
        // The job
        {QStringLiteral("job-canceled-by-user"), QStringLiteral("İş iptal edildi")},
        {QStringLiteral("job-canceled-by-operator"), QStringLiteral("İş iptal edildi")},
        {QStringLiteral("job-canceled-at-device"), QStringLiteral("İş yazıcıda iptal edildi")},
        {QStringLiteral("aborted-by-system"), QStringLiteral("İş yazdırma sistemince durduruldu")},
        {QStringLiteral("job-aborted-by-system"), QStringLiteral("İş yazdırma sistemince durduruldu")},
        {QStringLiteral("job-stopped"), QStringLiteral("İş durduruldu")},
        {QStringLiteral("printer-stopped"), QStringLiteral("Yazıcı durdurulmuş")},
        {QStringLiteral("printer-stopped-partly"), QStringLiteral("Yazıcı kısmen durdurulmuş")},
        {QStringLiteral("job-hold-until-specified"), QStringLiteral("İş bekletiliyor")},
        {QStringLiteral("job-completed-with-errors"), QStringLiteral("İş hatalarla bitti")},
        {QStringLiteral("document-format-error"), QStringLiteral("Belge biçimi yazıcıya uygun değil")},
        {QStringLiteral("unsupported-document-format"), QStringLiteral("Belge biçimi yazıcıya uygun değil")},
        {QStringLiteral("resources-are-not-ready"), QStringLiteral("Yazıcı hazır değil")},
        {QStringLiteral("job-incoming"), QStringLiteral("İş alınıyor")},
        {QStringLiteral("job-queued"), QStringLiteral("İş sırada bekliyor")},
        {QStringLiteral("job-printing"), QStringLiteral("İş yazdırılıyor")},
    };
    return words.value(k, ippKeyword);
}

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

QString DescribeReasons(const QString& message, const QStringList& reasons)
{
    QStringList parts;
    if (const QString said = ::ServerWords(message); !said.isEmpty())
        parts << said;
    for (const QString& r : reasons) {
        if (r == QLatin1String("none") || InProgressReason(r))
            continue;
        const QString t = TurkishReason(r);
        if (!parts.contains(t))
            parts << t;
    }
    return parts.join(QStringLiteral("; "));
}

QString JobsLeftBehind(const JobsLeft& left)
{
    if (left.none())
        return {};
    QStringList parts;
    if (left.jobs.size() == 1)
        parts << left.jobs.first() + QStringLiteral(" işi iptal edilemedi");
    else if (!left.jobs.isEmpty())
        parts << left.jobs.join(QStringLiteral(", ")) + QStringLiteral(" işleri iptal edilemedi");
    if (left.handOffs > 0)
        parts << QStringLiteral("yazdırma sunucusuna verilmekte olan %1 iş yarıda kaldı").arg(left.handOffs);
    return parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + left.reason +
           QStringLiteral("; sonradan basılabilir");
}

} // namespace words

namespace words {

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
    case Column::Reason:
        break;
    }
    return QStringLiteral("AÇIKLAMA");
}

QStringList Headers()
{
    QStringList all;
    for (Column c :
         {Column::Device, Column::Slot, Column::Target, Column::State, Column::Time, Column::Reason})
        all << Header(c);
    return all;
}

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
    return ms < 1000 ? QStringLiteral("%1 ms").arg(ms) : Seconds(ms);
}

QString DateTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString OneLine(const QString& message)
{
    QString out;
    for (QString line : message.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!out.isEmpty()) {
            // A line that ends its own sentence needs only the blank.
            const QChar last = out.back();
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
    return QStringLiteral("Test %1 içinde bitmedi. Aygıtın gücüne ve kablosuna bakıp yeniden test edin.")
        .arg(Seconds(limitMs));
}

} // namespace words
