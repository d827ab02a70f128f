// What a screen reader announces for each control of the main window, and the order in which Tab
// visits them. Nothing here changes what the window shows.
#include "console/anamenu.h"

#include "console/valuelabel.h"
#include "widgets/wrapbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

void describe(QWidget* w, const QString& name, const QString& description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

} // namespace

void anamenu::describeControls()
{
    // Captioned buttons keep their caption as their name, so what is seen is what is said.
    describe(vkCommand1, QStringLiteral("KAPAT"),
             QStringLiteral("Programı hemen kapatır; hiçbir şey kaydedilmez."));
    describe(Command1, QStringLiteral("YAZICI AYARLARI"),
             QStringLiteral("Her yazıcının adını ve IP numarasını seçtiğiniz pencereyi açar."));
    describe(Command2, QStringLiteral("MÜŞTERİ EKRAN AYARLARI"),
             QStringLiteral("Müşteri ekranının COM portunu ve hızını seçtiğiniz pencereyi açar."));
    describe(
        Command3, QStringLiteral("EKRAN SAYISI VE EKRANA YANSIT"),
        QStringLiteral("Bağlı ekranları sayar; iki ekran varsa ikincisinde bir işaret penceresi gösterir."));
    describe(yazmametni, QStringLiteral("Yazıcıya giden fiş örneği"),
             QStringLiteral("Yazıcı testinde basılan fişin metni; değiştirebilirsiniz."));
    describe(temizle, QStringLiteral("TEMİZLE"),
             QStringLiteral("Test sonuçları listesini ve en hızlı donanımı siler."));
    describe(testsonucu, QStringLiteral("Test sonuçları"),
             QStringLiteral("Biten her testin donanımı ve süresi (milisaniye)."));
    describe(galib, QStringLiteral("En hızlı donanım"),
             QStringLiteral("Şimdiye kadarki en kısa süreli test."));
    describe(gelencevap, QStringLiteral("Ping gelen veri"),
             QStringLiteral("Çalışan ping komutunun çıktısı; bağlantı varsa yeşil, yoksa kırmızı olur."));
    // The label's text is the time itself: it stays readable beside the name.
    MarkAsValueLabel(a);
    describe(a, QStringLiteral("Son süre (ms)"), QStringLiteral("Son testin süresi, milisaniye."));

    for (int i = 0; i < 10; ++i) {
        const QString n = QString::number(i + 1);
        describe(ping[i], QStringLiteral("Ping ") + n,
                 QStringLiteral("%1. yazıcının IP numarasına iki ping gönderir ve süreyi ölçer.").arg(n));
        describe(ip[i], QStringLiteral("Yazıcı %1 IP numarası").arg(n), QString());
        yazici[i]->setAccessibleDescription(
            QStringLiteral("Fiş örneğini %1. yazıcıya basar ve süreyi ölçer.").arg(n));
    }
    nameSlotButtons();

    describe(musteriakrani, QStringLiteral("Çift satır 1. satır"),
             QStringLiteral("Çift satırlı müşteri ekranının üst satırına giden metin."));
    describe(toplam, QStringLiteral("Çift satır 2. satır"),
             QStringLiteral("Çift satırlı müşteri ekranının alt satırına giden metin."));
    describe(toplam2, QStringLiteral("Tek satır tutar"),
             QStringLiteral("8 haneli müşteri ekranlarına giden tutar."));
    describe(musteriekrani1, QStringLiteral("ÇİFT SATIR MÜŞTERİ EKRANI"),
             QStringLiteral("İki satırı çift satırlı müşteri ekranına gönderir."));
    const std::pair<WrapButton*, int> eightDigit[] = {
        {musteriekrani2, 1}, {musteriekrani3, 2}, {musteriekrani4, 3}, {Command4, 4}};
    for (const auto& [button, n] : eightDigit)
        describe(button, button->text(),
                 QStringLiteral("Tutarı 8 haneli müşteri ekranına %1. biçimde gönderir.").arg(n));

    // Tab goes as one reads the window: the printer frame row by row, the customer display
    // frame box by box with each box's button after it, the buttons below them, then the
    // receipt, the results and the ping output. The two multi-line boxes pass Tab on instead of
    // taking it as text, or the buttons after them could not be reached.
    yazmametni->setTabChangesFocus(true);
    gelencevap->setTabChangesFocus(true);
    QList<QWidget*> order;
    for (int row = 0; row < 2; ++row) {
        for (int i = 5 * row; i < 5 * row + 5; ++i)
            order << yazici[i];
        for (int i = 5 * row; i < 5 * row + 5; ++i)
            order << ping[i];
    }
    order << musteriakrani << toplam << musteriekrani1 << toplam2 << musteriekrani2 << musteriekrani3
          << musteriekrani4 << Command4 << vkCommand1 << Command1 << Command2 << Command3 << yazmametni
          << temizle << testsonucu << galib << gelencevap;
    for (qsizetype k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);
}

// A printer button's caption is the printer's name, empty when none is set: its name says
// which slot it is either way.
void anamenu::nameSlotButtons()
{
    for (int i = 0; i < 10; ++i) {
        const QString caption = yazici[i]->text();
        yazici[i]->setAccessibleName(
            caption.isEmpty() ? QStringLiteral("Yazıcı %1 (boş)").arg(i + 1)
                              : QStringLiteral("Yazıcı %1: %2").arg(QString::number(i + 1), caption));
    }
}
