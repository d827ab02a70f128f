// The command line: whoever runs the program (a person, a script, Ansible's inventory) chooses
// it. One input: the arguments as UTF-8, separated by NUL bytes. Options either parse to a mode
// whose values are in range, or say in one line why not.
#include "headless/checkoptions.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "options_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList args;
    for (const QByteArray& a : bytes.split('\0'))
        args << QString::fromUtf8(a);
    const headless::Options o = headless::ParseOptions(args);
    if (!o.error.isEmpty()) {
        require(!o.error.contains(QLatin1Char('\n')), "an error of more than one line");
        return 0;
    }
    require(o.mode != headless::Mode::Window, "no error and no mode");
    require(o.timeoutSeconds >= 1 && o.timeoutSeconds <= 3600, "a time limit out of range");
    if (o.mode == headless::Mode::Drawer)
        require(o.drawerSlot >= 1 && o.drawerSlot <= 10, "a drawer slot out of range");
    if (o.mode == headless::Mode::Service)
        require(o.print && o.serviceSlot >= 1 && o.serviceSlot <= 10, "a service receipt slot out of range");
    if (o.mode == headless::Mode::Check)
        require(!o.areas.isEmpty(), "a check of no area");
    // Anything parsed is a headless mode.
    require(headless::WantsHeadless(args), "parsed options the window would take");
    return 0;
}
