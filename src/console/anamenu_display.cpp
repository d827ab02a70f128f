#include "console/anamenu.h"

#include "devices/displaysession.h"
#include "display/musteriekranayar.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/serialport.h"

#include <QLineEdit>

// Each display test reads its texts from the boxes at the moment it writes them.

void anamenu::musteriekrani1_Click()
{
    runDisplayTest({[this] { return DisplayLine(musteriakrani->text(), DisplayPattern::TwoLine, 20); },
                    [this] { return DisplayLine(toplam->text(), DisplayPattern::TwoLine, 20); }});
}

void anamenu::musteriekrani2_Click()
{
    runDisplayTest({[this] { return DisplayLine(toplam2->text(), DisplayPattern::EightDigits1, 9); }});
}

void anamenu::musteriekrani3_Click()
{
    runDisplayTest({[this] {
        return DisplayLine(QStringLiteral("-") + toplam2->text(), DisplayPattern::EightDigits2, 9);
    }});
}

void anamenu::musteriekrani4_Click()
{
    runDisplayTest({[this] { return DisplayLine(toplam2->text(), DisplayPattern::EightDigits3, 8); }});
}

void anamenu::Command4_Click()
{
    // The amount is written the same way under every locale, so a second click sends the same.
    const std::optional<QString> amount = RewriteAmount(toplam2->text());
    if (!amount) {
        m_platform.toolkit->showMessage(this, QStringLiteral("GEÇERSİZ TUTAR"));
        return;
    }
    toplam2->setText(*amount);
    m_platform.toolkit->pump();
    runDisplayTest({[this] { return AmountCommand(toplam2->text()); }});
}

void anamenu::runDisplayTest(const std::vector<std::function<QString()>>& texts)
{
    const SerialResult r =
        MSComm1 ? DisplaySession(*MSComm1, texts) : SerialResult::failed(QStringLiteral("seri port yok"));
    if (r)
        return;
    m_platform.toolkit->showMessage(this, DisplayFailureMessage(r));
    Command2_Click();
}

void anamenu::Command2_Click()
{
    if (!m_musteriekranayar) {
        m_musteriekranayar = new musteriekranayar(m_platform);
        // Parentless, so it goes with this window only if it is still open then.
        connect(this, &QObject::destroyed, m_musteriekranayar, [d = m_musteriekranayar] { delete d.data(); });
    }
    m_musteriekranayar->show();
    m_musteriekranayar->raise();
    m_musteriekranayar->activateWindow();
}

musteriekranayar* anamenu::DisplaySettings() const
{
    return m_musteriekranayar;
}
