// What a receipt printer's status port answers: any device on the shop's network can answer
// there. One input: the first byte says how many status bytes were asked for (1 to 4), the rest
// is the reply. The reply is read as status only when every asked byte came in its fixed form.
#include "devices/escposstatus.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "status_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int count = 1 + data[0] % 4;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const devices::PrinterStatus s = devices::DecodeStatus(reply, count);

    bool wellFormed = reply.size() >= count;
    for (int i = 0; wellFormed && i < count; ++i)
        wellFormed = (quint8(reply[i]) & 0x93) == 0x12;
    check(s.answered == wellFormed, "answered without a well-formed reply, or not with one");
    check(s.unknownWhy.isEmpty() == s.answered, "a reason exactly when the reply was not understood");
    if (!s.answered)
        check(!s.offline && !s.coverOpen && !s.paperEnd && !s.paperNearEnd && !s.error && !s.drawerPin3,
              "a state read from a reply that was not understood");
    // Bytes past those asked for change nothing.
    if (wellFormed) {
        const devices::PrinterStatus first = devices::DecodeStatus(reply.left(count), count);
        check(first.offline == s.offline && first.coverOpen == s.coverOpen && first.paperEnd == s.paperEnd &&
                  first.paperNearEnd == s.paperNearEnd && first.error == s.error &&
                  first.drawerPin3 == s.drawerPin3,
              "bytes beyond the asked ones changed the state");
    }
    return 0;
}
