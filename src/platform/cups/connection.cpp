#include "platform/cups/connection.h"

#include "base/plaintext.h"
#include "platform/serverwords.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace cupsclient {

namespace {

// The C library's words in English whatever the locale, so that the table knows them: a Turkish
// message is quoted as not ours.
QString systemWords(int err)
{
    const char* said = ::strerrordesc_np(err);
    return said ? QString::fromUtf8(said) : QStringLiteral("hata %1").arg(err);
}

int giveUp(http_t*, void* connection)
{
    static_cast<Connection*>(connection)->timedOut = true;
    return 0; // no second wait
}

} // namespace

QString inTurkish(const QString& said)
{
    const QString words = ServerWords(said);
    return words.isEmpty() ? said : words;
}

QString lastReason()
{
    return inTurkish(plaintext::Plain(QString::fromUtf8(cups().cupsLastErrorString())));
}

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// A function, not a static: a worker may still ask for it while the program ends.
QString notAnswering()
{
    return QStringLiteral("Yazdırma sunucusu (CUPS) yanıt vermiyor. CUPS'u başlatın (sudo systemctl start "
                          "cups) ve yeniden test edin.");
}

QString unreachable(const QString& why)
{
    return QStringLiteral("Yazdırma sunucusuna (CUPS) ulaşılamadı (%1). CUPS'u başlatın (sudo systemctl "
                          "start cups) ve yeniden test edin.")
        .arg(why);
}

QString endingWords()
{
    return QStringLiteral("Program kapanıyor, yazdırma işi yazdırma sunucusuna verilmedi. Programı yeniden "
                          "açıp yeniden test edin.");
}

std::shared_ptr<Connection> connectToServer(std::chrono::milliseconds limit)
{
    auto c = std::make_shared<Connection>();
    c->http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                  cups().cupsEncryption(), 1, int(limit.count()), nullptr);
    if (!c->http) {
        c->failure = unreachable(inTurkish(systemWords(errno)));
        return c;
    }
    cups().httpSetTimeout(c->http, double(limit.count()) / 1000.0, giveUp, c.get());
    return c;
}

} // namespace cupsclient
