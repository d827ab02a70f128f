/*
 * Turns a message from CUPS or the C library into the words shown to a person. The trimmed message
 * is first looked up exactly in a fixed table, then tried against two prefixes and one quoted-name
 * pattern. Anything else comes back quoted and marked as the server's own words, passed through
 * plaintext::Plain. Table entries that map to the empty text silence messages that only report a
 * job's progress.
 */
#include "platform/serverwords.h"

#include "base/plaintext.h"

#include <QHash>

QString ServerWords(const QString& message)
{
    // Trimming first lets " Paused\n" match its table entry exactly; a message of only blanks
    // gives the empty text, as progress messages do.
    const QString m = message.trimmed();
    if (m.isEmpty())
        return {};
    // What CUPS and the C library say here (both speak English under LC_ALL=C and often without
    // a Turkish catalogue installed); the job's progress is no message for a person.
    static const QHash<QString, QString> known{
        {QStringLiteral("Printing."), QString()},
        {QStringLiteral("Printing"), QString()},
        {QStringLiteral("Waiting for job to complete."), QString()},
        {QStringLiteral("Rendering completed"), QString()},
        {QStringLiteral("Sending data to printer."), QString()},
        {QStringLiteral("Connecting to printer."), QStringLiteral("Yazıcıya bağlanılıyor")},
        {QStringLiteral("Paused"), QStringLiteral("Yazıcı durdurulmuş")},
        {QStringLiteral("Rejecting Jobs"), QStringLiteral("Yazıcı iş kabul etmiyor")},
        {QStringLiteral("Waiting for printer to become available."),
         QStringLiteral("Yazıcının hazır olması bekleniyor")},
        {QStringLiteral("The printer is not responding."), QStringLiteral("Yazıcı yanıt vermiyor")},
        {QStringLiteral("The printer may not exist or is unavailable at this time."),
         QStringLiteral("Yazıcı yok ya da şu an ulaşılamıyor")},
        {QStringLiteral("The printer is in use."), QStringLiteral("Yazıcı başka bir işle meşgul")},
        {QStringLiteral("Bad file descriptor"),
         QStringLiteral("sunucu çalışmıyor ya da bağlantıyı kabul etmiyor")},
        {QStringLiteral("Connection refused"), QStringLiteral("bağlantı reddedildi")},
        {QStringLiteral("No such file or directory"), QStringLiteral("sunucu bulunamadı")},
        {QStringLiteral("The remote host closed the connection"), QStringLiteral("sunucu bağlantıyı kesti")},
        {QStringLiteral("Connection reset by peer"), QStringLiteral("sunucu bağlantıyı kesti")},
        {QStringLiteral("Connection timed out"), QStringLiteral("bağlantı zaman aşımına uğradı")},
        {QStringLiteral("Network is unreachable"), QStringLiteral("ağa ulaşılamıyor")},
        {QStringLiteral("No route to host"), QStringLiteral("sunucuya yol yok")},
        {QStringLiteral("Permission denied"), QStringLiteral("izin yok")},
        {QStringLiteral("Forbidden"), QStringLiteral("izin yok")},
        {QStringLiteral("Unauthorized"), QStringLiteral("yetki yok")},
        {QStringLiteral("The printer or class does not exist."), QStringLiteral("Yazıcı bulunamadı")},
        {QStringLiteral("Not Found"), QStringLiteral("Yazıcı bulunamadı")},
        {QStringLiteral("Success"), QString()},
    };
    // The match is exact and case-sensitive, so "paused" is not found and ends up quoted as the
    // server's own. An entry whose value is empty, such as "Success", returns the empty text.
    if (const auto it = known.constFind(m); it != known.constEnd())
        return *it;
    // Whatever follows these fixed words, such as a printer's name or a retry notice, is dropped;
    // the person gets one sentence for both.
    if (m.startsWith(QLatin1String("Unable to connect to printer")) ||
        m.startsWith(QLatin1String("Unable to locate printer")))
        return QStringLiteral("Yazıcıya bağlanılamıyor");
    // This matches `Printer "kasa" does not exist.` whatever name stands between the quotes. The
    // check is both a prefix and a suffix test, so a single quote in the name does not matter.
    if (m.startsWith(QLatin1String("Printer \"")) && m.endsWith(QLatin1String("\" does not exist.")))
        return QStringLiteral("Yazıcı bulunamadı");
    // Only the table above speaks for us: a message in Turkish is the server's all the same
    // (anyone who may pause a queue writes one), and is quoted as such.
    return QStringLiteral("sunucunun iletisi: \"%1\"").arg(plaintext::Plain(m));
}
