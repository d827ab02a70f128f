#include "devices/printercheck.h"

#include "base/plaintext.h"
#include "devices/scanner.h"
#include "devices/words.h"
#include "platform/escpos.h"

namespace printercheck {

namespace {

QString stateWord(int state)
{
    switch (state) {
    case 3:
        return QStringLiteral("boşta");
    case 4:
        return QStringLiteral("yazdırıyor");
    case 5:
        return QStringLiteral("durduruldu");
    default:
        return QStringLiteral("durumu %1").arg(state);
    }
}

devices::Verdict printer(int slot, const QString& name)
{
    return devices::Verdict::Of(QStringLiteral("printer"), slot, name);
}

// The reason and the note on one line.
QString withNote(const QString& reason, const QString& note)
{
    if (note.isEmpty())
        return reason;
    return reason.isEmpty() ? note : reason + QStringLiteral("; ") + note;
}

// The receipt goes out all the same, in the queue's default code page: said, never silent, as
// the printed Turkish letters may come out wrong.
QString encodingNote(const QueueState& q)
{
    const QString value = q.encoding.trimmed();
    if (value.isEmpty() || escpos::EncodingNamed(value))
        return {};
    // Anyone with lpadmin sets the value: a line break in it would split the reason line.
    return words::UnknownCodePage(plaintext::Plain(value),
                                  q.raw ? QStringLiteral("PC857") : QStringLiteral("düz metin"));
}

} // namespace

QString QueueDetail(const QueueState& q)
{
    QStringList detail{stateWord(q.state),
                       q.accepting ? QStringLiteral("iş kabul ediyor") : QStringLiteral("iş kabul etmiyor")};
    if (!q.reasons.isEmpty())
        detail << q.reasons.join(QLatin1Char(','));
    return detail.join(QStringLiteral(", "));
}

QueueDecision JudgeQueue(int slot, const QString& name, const QueueState& q, Use use,
                         const QString& nameAsUtf8)
{
    QueueDecision d;
    d.verdict = printer(slot, name);
    devices::Verdict& v = d.verdict;
    if (!q.ok) {
        v.message = words::WithCause(words::PrinterNotAsked(name), q.reason);
        return d;
    }
    if (!q.found) {
        v.message = words::WithCause(words::PrinterNotFound(name),
                                     nameAsUtf8.isEmpty() ? QString() : words::SavedAsUtf8(nameAsUtf8));
        return d;
    }
    v.detail = QueueDetail(q);
    d.note = encodingNote(q);
    if (q.state == 5 || !q.accepting) {
        QString why = words::DescribeReasons(q.message, q.reasons);
        if (why.isEmpty())
            why = q.accepting ? words::TurkishReason(QStringLiteral("paused"))
                              : QStringLiteral("Yazıcı iş kabul etmiyor");
        else if (!q.accepting && !why.contains(QStringLiteral("Yazıcı iş kabul etmiyor")))
            why = QStringLiteral("Yazıcı iş kabul etmiyor; ") + why;
        v.message = words::WithCause(words::PrinterPaused(name), withNote(why, d.note));
        return d;
    }
    QStringList errors, warnings;
    for (const QString& r : q.reasons) {
        if (r.endsWith(QLatin1String("-error")))
            errors << words::TurkishReason(r);
        else if (r.endsWith(QLatin1String("-warning")))
            warnings << words::TurkishReason(r);
    }
    errors.removeDuplicates();
    warnings.removeDuplicates();
    if (!d.note.isEmpty())
        warnings << d.note;
    if (use == Use::Print) {
        d.send = true;
        v.state = devices::State::Ok;
        return d;
    }
    if (!errors.isEmpty()) {
        v.message = words::WithCause(
            words::PrinterNotReady(name),
            withNote(QStringLiteral("Yazıcının son bildirimi: ") + errors.join(QStringLiteral(", ")),
                     d.note));
        return d;
    }
    if (!warnings.isEmpty()) {
        v.state = devices::State::Warning;
        v.message = words::WithCause(words::PrinterWarns(name), warnings.join(QStringLiteral(", ")));
        return d;
    }
    v.state = devices::State::Ok;
    v.message = words::PrinterReady();
    return d;
}

devices::Verdict NotSent(int slot, const QString& name, const QString& reason, const QString& note)
{
    devices::Verdict v = printer(slot, name);
    v.message = words::WithCause(words::PrintNotSent(name), withNote(reason, note));
    return v;
}

devices::Verdict Followed(int slot, const QString& name, bool printed, const QString& reason,
                          const QString& note)
{
    devices::Verdict v = printer(slot, name);
    if (printed && !note.isEmpty()) {
        v.state = devices::State::Warning;
        v.message = words::WithCause(words::PrinterWarns(name), note);
    } else if (printed) {
        v.state = devices::State::Ok;
        v.message = words::ReceiptPrinted();
    } else {
        v.message = words::WithCause(words::ReceiptNotPrinted(name), withNote(reason, note));
    }
    return v;
}

devices::Verdict WithOwnWord(devices::Verdict v, const devices::OwnWord& word, Use use)
{
    using Outcome = devices::OwnWord::Outcome;
    if (word.outcome == Outcome::NotAsked)
        return v;
    QStringList seen;
    const QStringList faults = words::PrinterFaults(word.status);
    if (word.answered())
        seen << (!faults.isEmpty()          ? faults.join(QStringLiteral(", "))
                 : word.status.paperNearEnd ? words::PaperNearEnd()
                                            : QStringLiteral("yazıcı hazır"));
    else
        seen << words::StatusNotAsked(word.why);
    if (!word.link.isEmpty())
        seen.last() += QStringLiteral(" (%1)").arg(word.link);
    if (const QString who = word.identity(); !who.isEmpty())
        seen << who;
    v.detail = withNote(v.detail, seen.join(QStringLiteral("; ")));
    if (!word.make.isEmpty() || !word.model.isEmpty() || !word.serial.isEmpty()) {
        v.make = word.make;
        v.model = word.model;
        v.serial = word.serial;
    }
    if (!v.ok() || v.state == devices::State::NotChecked)
        return v;

    // A warning already given (a code page nobody knows) goes with what the printer says.
    const QString earlier = v.warning() ? v.cause() : QString();
    const QString name = v.target;
    if (word.answered() && !faults.isEmpty()) {
        v.state = devices::State::Failed;
        v.message = words::WithCause(use == Use::Print ? words::ReceiptNotPrinted(name)
                                                       : words::PrinterNotReady(name),
                                     withNote(faults.join(QStringLiteral(", ")), earlier));
    } else if ((word.answered() && word.status.paperNearEnd) || word.outcome == Outcome::Denied) {
        v.state = devices::State::Warning;
        v.message = words::WithCause(
            words::PrinterWarns(name),
            withNote(earlier, word.answered() ? words::PaperNearEnd() : words::StatusNotAsked(word.why)));
    }
    return v;
}

PrintResult HandOff(Printing& printing, const QString& queue, const QString& receipt)
{
    return printing.printDocument(queue, receipt, scanner::TestCode());
}

} // namespace printercheck
