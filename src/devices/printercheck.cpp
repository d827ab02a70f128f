/*
 * Turns a queue's state, a followed job and the printer's own status answer into verdicts with
 * Turkish messages for people. JudgeQueue runs first, before anything is sent: it decides whether
 * the receipt may go and produces a code page note. NotSent or Followed then builds the verdict
 * after the hand-off or the job, carrying that note along. WithOwnWord comes last and folds the
 * printer's answer into whichever verdict came out. The small helpers join reasons and notes so
 * that each stays its own sentence, and HandOff prints the receipt with the scanner's test code.
 */
#include "devices/printercheck.h"

#include "base/plaintext.h"
#include "devices/scanner.h"
#include "devices/words.h"
#include "platform/escpos.h"

namespace printercheck {

namespace {

// Any state other than 3, 4 and 5 still shows, as its number after "durumu", so an unexpected
// value is not dropped from the detail.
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

// Every verdict in this file starts here, so each carries the same kind, slot and name; fields not
// set below keep what Verdict::Of gives.
devices::Verdict printer(int slot, const QString& name)
{
    return devices::Verdict::Of(QStringLiteral("printer"), slot, name);
}

// The reason and the note on one line, each its own sentences.
QString withNote(const QString& reason, const QString& note)
{
    // An empty side adds no space: withNote("", "x") is "x", and withNote("a", "x") is "a x".
    if (note.isEmpty())
        return reason;
    return reason.isEmpty() ? note : reason + QLatin1Char(' ') + note;
}

// What was seen, for the detail.
QString joinedDetail(const QString& a, const QString& b)
{
    // Same rule as withNote, with "; " as the separator: ("a", "") gives "a", and ("a", "b") gives
    // "a; b".
    if (b.isEmpty())
        return a;
    return a.isEmpty() ? b : a + QStringLiteral("; ") + b;
}

// The receipt goes out all the same, in the queue's default code page: said, never silent, as
// the printed Turkish letters may come out wrong.
QString encodingNote(const QString& name, const QueueState& q)
{
    // An option that is only blanks counts as unset, and a name escpos::EncodingNamed knows needs
    // no note; q.raw picks the fallback named in the note, PC857 for a raw queue and plain text
    // otherwise.
    const QString value = q.encoding.trimmed();
    if (value.isEmpty() || escpos::EncodingNamed(value))
        return {};
    // Anyone with lpadmin sets the value: a line break in it would split the reason line.
    return words::UnknownCodePage(name, plaintext::Plain(value),
                                  q.raw ? QStringLiteral("PC857") : QStringLiteral("düz metin"));
}

} // namespace

QString QueueDetail(const QueueState& q)
{
    // The state word and the accepting flag always appear; the reasons and the server's message
    // are added only when present, all joined by ", ".
    QStringList detail{stateWord(q.state),
                       q.accepting ? QStringLiteral("iş kabul ediyor") : QStringLiteral("iş kabul etmiyor")};
    if (!q.reasons.isEmpty())
        detail << q.reasons.join(QLatin1Char(','));
    // The server's own message, which the reason line only gives where it knows it.
    if (const QString said = words::ServerDetail(q.message, {}); !said.isEmpty())
        detail << said;
    return detail.join(QStringLiteral(", "));
}

QueueDecision JudgeQueue(int slot, const QString& name, const QueueState& q, Use use,
                         const QString& nameAsUtf8)
{
    QueueDecision d;
    d.verdict = printer(slot, name);
    devices::Verdict& v = d.verdict;
    // A queue that could not be read, or was not found, returns before the detail or note is set,
    // with send still false.
    if (!q.ok) {
        v.message = words::WithCause(words::PrinterNotAsked(name), q.reason);
        return d;
    }
    if (!q.found) {
        // A non-empty nameAsUtf8 means the name reads differently as UTF-8, so the message points
        // at that instead of the generic fix.
        v.message = words::WithCause(words::PrinterNotFound(name), nameAsUtf8.isEmpty()
                                                                       ? words::PrinterNotFoundFix()
                                                                       : words::SavedAsUtf8(nameAsUtf8));
        return d;
    }
    v.detail = QueueDetail(q);
    // The note is computed before the pause check so that a refused queue's message carries it
    // too.
    d.note = encodingNote(name, q);
    if (q.state == 5 || !q.accepting) {
        QString why = words::DescribeReasons(q.message, q.reasons, name);
        // The contains checks keep a reason the server already gave from appearing twice; the
        // refusal goes in front of the other reasons and the pause after them.
        const QString rejects = words::QueueRejects(name);
        const QString paused = words::TurkishReason(QStringLiteral("paused"), name);
        // Each way a queue stops names the command that undoes it.
        if (!q.accepting && !why.contains(rejects))
            why = withNote(rejects, why);
        if (q.state == 5 && !why.contains(paused))
            why = withNote(why, paused);
        v.message = words::WithCause(words::PrinterPaused(name), withNote(why, d.note));
        return d;
    }
    QStringList errors, warnings;
    // Only the suffix decides the class; reasons ending in neither "-error" nor "-warning" are
    // ignored here, although QueueDetail still shows them.
    for (const QString& r : q.reasons) {
        if (r.endsWith(QLatin1String("-error")))
            errors << words::TurkishReason(r, name);
        else if (r.endsWith(QLatin1String("-warning")))
            warnings << words::TurkishReason(r, name);
    }
    errors.removeDuplicates();
    warnings.removeDuplicates();
    // The note joins the warnings after deduplication, so a look warns about an unknown code page
    // even when the queue gives no reason.
    if (!d.note.isEmpty())
        warnings << d.note;
    // A print returns before errors or warnings are weighed, so a queue holding a stale "-error"
    // still gets the receipt; the note travels in d.note, not in the message.
    if (use == Use::Print) {
        d.send = true;
        v.state = devices::State::Ok;
        return d;
    }
    if (!errors.isEmpty()) {
        v.message =
            words::WithCause(words::PrinterNotReady(name), withNote(errors.join(QLatin1Char(' ')), d.note));
        return d;
    }
    // No withNote here: the note is already one of the warnings.
    if (!warnings.isEmpty()) {
        v.state = devices::State::Warning;
        v.message = words::WithCause(words::PrinterWarns(name), warnings.join(QLatin1Char(' ')));
        return d;
    }
    v.state = devices::State::Ok;
    v.message = words::PrinterReady();
    return d;
}

devices::Verdict NotSent(int slot, const QString& name, const QString& reason, const QString& note)
{
    devices::Verdict v = printer(slot, name);
    // The reason goes through WithAction first, then the queue's note follows it as its own
    // sentence.
    v.message = words::WithCause(words::PrintNotSent(name), withNote(words::WithAction(reason), note));
    return v;
}

devices::Verdict Followed(int slot, const QString& name, bool printed, const QString& reason,
                          const QString& note, const QString& detail)
{
    devices::Verdict v = printer(slot, name);
    v.detail = detail;
    // A printed receipt with a note is a warning rather than Ok; without printing, the note
    // follows the reason as in NotSent.
    if (printed && !note.isEmpty()) {
        v.state = devices::State::Warning;
        v.message = words::WithCause(words::PrinterWarns(name), note);
    } else if (printed) {
        v.state = devices::State::Ok;
        v.message = words::ReceiptPrinted();
    } else {
        v.message =
            words::WithCause(words::ReceiptNotPrinted(name), withNote(words::WithAction(reason), note));
    }
    return v;
}

devices::Verdict WithOwnWord(devices::Verdict v, const devices::OwnWord& word, Use use)
{
    using Outcome = devices::OwnWord::Outcome;
    // A printer that was not asked leaves the verdict untouched, including its detail and
    // identity.
    if (word.outcome == Outcome::NotAsked)
        return v;
    QStringList seen;
    const QStringList faults = words::PrinterFaults(word.status);
    // An answer shows its faults, else paper near end, else "Yazıcı hazır"; a printer that did not
    // answer shows why instead.
    if (word.answered())
        seen << (!faults.isEmpty()          ? faults.join(QLatin1Char(' '))
                 : word.status.paperNearEnd ? words::PaperNearEnd()
                                            : QStringLiteral("Yazıcı hazır"));
    else
        seen << words::StatusNotAsked(word.why);
    // The link text is appended to the last entry, so it follows either the answer or the reason
    // it was not asked.
    if (!word.link.isEmpty())
        seen.last() += QStringLiteral(" (%1)").arg(word.link);
    if (const QString who = word.identity(); !who.isEmpty())
        seen << who;
    v.detail = joinedDetail(v.detail, seen.join(QStringLiteral("; ")));
    // The identity fields are replaced only when the word carries at least one, so a word without
    // them keeps the verdict's own.
    if (!word.make.isEmpty() || !word.model.isEmpty() || !word.serial.isEmpty()) {
        v.make = word.make;
        v.model = word.model;
        v.serial = word.serial;
    }
    // From here on only a verdict that is still ok and was checked can change state; any other has
    // gained just the detail and identity.
    if (!v.ok() || v.state == devices::State::NotChecked)
        return v;

    // A warning already given (a code page nobody knows) goes with what the printer says.
    const QString earlier = v.warning() ? v.cause() : QString();
    const QString name = v.target;
    // Faults fail the verdict even after a completed job, with wording chosen by use: not printed
    // for Print, not ready for Check.
    if (word.answered() && !faults.isEmpty()) {
        v.state = devices::State::Failed;
        v.message = words::WithCause(use == Use::Print ? words::ReceiptNotPrinted(name)
                                                       : words::PrinterNotReady(name),
                                     withNote(faults.join(QLatin1Char(' ')), earlier));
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
    // The call is passed straight through, so the job id and any error come back exactly as
    // printDocument reports them.
    return printing.printDocument(queue, receipt, scanner::TestCode());
}

} // namespace printercheck
