#include "devices/words.h"

#include "devices/escposstatus.h"
#include "platform/mscomm.h"
#include "platform/serverwords.h"

#include <QHash>

namespace words {

QString PrinterNotFound(const QString& name)
{
    return name + QStringLiteral(" YAZICISI BULUNAMADI");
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

QString DeviceName(const QString& kind, std::optional<int> slot)
{
    QString name = kind == QLatin1String("printer")    ? QStringLiteral("Yazıcı")
                   : kind == QLatin1String("network")  ? QStringLiteral("Ağ")
                   : kind == QLatin1String("display")  ? QStringLiteral("Müşteri ekranı")
                   : kind == QLatin1String("monitors") ? QStringLiteral("Ekranlar")
                   : kind == QLatin1String("scanner")  ? QStringLiteral("Barkod okuyucu")
                   : kind == QLatin1String("drawer")   ? QStringLiteral("Çekmece")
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
    return QStringLiteral("DENETLENMEDİ");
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

} // namespace words
