// The tests' ESC/POS reader, fed any bytes: it must say what is wrong, never crash or read past
// the end. One input: the first byte picks the head's width and whether the text is UTF-8, the
// rest is the job. What the reader lets pass has to obey the rules it checks.
#include "support/escposreader.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "escposreader_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    escposreader::Options options;
    static constexpr int widths[] = {384, 512, 576};
    options.dots = widths[data[0] % 3];
    options.utf8 = data[0] & 0x80;
    const QByteArray job(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const escposreader::Reading r = escposreader::Read(job, options);

    check(r.ok() == (r.errorAt < 0), "an error without its place, or a place without an error");
    check(r.errorAt <= job.size(), "an error past the end of the job");
    bool printedSinceCut = false;
    for (const escposreader::Item& i : r.items) {
        using K = escposreader::Item;
        check(i.dots <= options.dots, "something wider than the paper passed");
        if (i.kind == K::Raster)
            check(i.rowBytes > 0 && i.data.size() == qsizetype(i.rowBytes) * i.rows,
                  "an image whose data is not its width times its rows");
        if (i.kind == K::Qr)
            check(!i.data.isEmpty(), "an empty QR code passed");
        if (i.kind == K::Line) {
            check(!i.data.isEmpty(), "an empty line");
            for (const char c : i.data)
                check(uchar(c) >= 0x20, "a control byte printed as text");
        }
        if (i.kind == K::PartialCut || i.kind == K::FullCut)
            printedSinceCut = false;
        else if (i.kind != K::Pulse)
            printedSinceCut = true;
    }
    check(!r.ok() || !printedSinceCut, "a job read as whole leaves its last print uncut");
    // The same bytes read the same way.
    const escposreader::Reading again = escposreader::Read(job, options);
    check(again.error == r.error && again.items.size() == r.items.size(), "two readings differ");
    return 0;
}
