#include "console/anamenu.h"

#include "base/milisaniye.h"
#include "console/yaziciayar.h"
#include "devices/printerask.h"
#include "devices/printercheck.h"
#include "devices/printfollower.h"
#include "devices/words.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "platform/printing.h"
#include "settings/ayarmodul.h"
#include "settings/keys.h"
#include "widgets/wrapbutton.h"

#include <QLabel>
#include <QListWidget>

// Prints the receipt on the slot's printer and times it until the job is in the queue, then
// follows the job until the printer has printed it, and asks the printer itself how it is. A test that
// printed nothing is never listed as a time, nor left standing as one: the installer would take it for a
// working printer.
void anamenu::yazici_Click(int index)
{
    Q_ASSERT(m_platform.printing);
    Toolkit& toolkit = *m_platform.toolkit;
    Printing& printing = *m_platform.printing;

    a->setText(QStringLiteral("0"));
    const QString t0 = milisaniye::MillisecondStamp();
    toolkit.pump();

    // Read once: an activation during a pump may recaption the button, and the line must
    // name the printer that was tested.
    const QString name = yazici[index]->text();
    QString failure, note;
    int job = 0;
    const PrinterList printers = printing.installedPrinters();
    if (printers.ok && printers.names.contains(name, Qt::CaseSensitive)) {
        printing.setCurrentPrinter(name);
        // The same rules as every other front-end: a paused queue or one that refuses jobs would
        // only hold the receipt, so nothing is sent.
        const printercheck::QueueDecision queue =
            printercheck::JudgeQueue(index + 1, name, printing.queueState(name), printercheck::Use::Print);
        if (!queue.send) {
            failure = queue.verdict.message;
        } else {
            note = queue.note;
            // On the queue that was judged: a test clicked during a pump may have made another
            // printer current meanwhile.
            const PrintResult printed = printing.printTextOn(name, yazmametniText());
            toolkit.pump();
            if (printed) {
                const PrintResult ended = printing.endDocument();
                if (!ended)
                    failure = printercheck::NotSent(index + 1, name, ended.reason, queue.note).message;
                job = ended.job;
            } else {
                failure = printercheck::NotSent(index + 1, name, printed.reason, queue.note).message;
            }
            toolkit.pump();
        }
    } else {
        // A file saved as UTF-8 without its mark reads as Windows-1254: the name then looks wrong.
        QString asUtf8;
        if (printers.ok && ayarmodul::ReadIni(keys::Section, keys::Printer(index + 1),
                                              ayarmodul::SettingsPath(), &asUtf8) != name)
            asUtf8.clear(); // saved anew meanwhile: this name is no longer the file's
        failure =
            words::WithCause(words::PrinterNotFound(name), !printers.ok       ? printers.reason
                                                           : asUtf8.isEmpty() ? words::PrinterNotFoundFix()
                                                                              : words::SavedAsUtf8(asUtf8));
    }

    const QString t1 = milisaniye::MillisecondStamp();
    if (const auto ms = milisaniye::ElapsedMs(t0, t1))
        a->setText(QString::number(*ms));

    if (failure.isEmpty()) {
        const int result = RecordResult(name);
        if (job > 0)
            followPrint(name, job, result, note);
        return;
    }
    testsonucu->addItem(name + QStringLiteral(" HATA"));
    toolkit.showMessage(this, failure);
}

void anamenu::followPrint(const QString& name, int job, int result, const QString& note)
{
    auto* follower = new PrintFollower(*m_platform.printing, name, job, PrintFollowLimit, this);
    connect(follower, &PrintFollower::finished, this,
            [this, follower, name, job, result, note](bool printed, const QString& reason,
                                                      const QString& detail) {
                follower->deleteLater();
                const devices::Verdict followed =
                    printercheck::Followed(0, name, printed, reason, note, detail);
                if (!printed) {
                    concludePrint(followed, result);
                    return;
                }
                // The server's "completed" only says the printer took the bytes: the printer
                // itself says whether it has paper.
                auto* ask =
                    new devices::PrinterAsk(*m_platform.printing, name, job,
                                            {m_platform.serial, m_platform.usb}, PrinterAskLimit, this);
                connect(ask, &devices::PrinterAsk::finished, this, [this, ask, followed, result] {
                    ask->deleteLater();
                    concludePrint(printercheck::WithOwnWord(followed, ask->word(), printercheck::Use::Print),
                                  result);
                });
            });
}

void anamenu::concludePrint(const devices::Verdict& v, int result)
{
    if (!v.ok())
        WithdrawResult(result, v.target);
    // A receipt printed with a word on its queue's set-up or its paper stands, and the word is said.
    if (v.state != devices::State::Ok)
        m_platform.toolkit->showMessage(this, v.message);
    emit PrintFollowed(v.target, v.ok());
}

void anamenu::Command1_Click()
{
    // Modal: the main window waits; the dialog deletes itself when it closes.
    auto* dialog = new yaziciayar(m_platform, this);
    dialog->exec();
    // Back to this window, so that it activates and shows what was saved even where no window
    // manager hands the focus back.
    activateWindow();
}
