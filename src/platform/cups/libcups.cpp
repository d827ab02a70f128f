/*
 * Loads libcups at run time and fills the Libcups function table from it.
 */
#include "platform/cups/libcups.h"

#include <dlfcn.h>

namespace cupsclient {

Libcups::Libcups()
{
    // The handle is never closed, so the pointers stay valid for the run.
    void* lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = QStringLiteral("CUPS kitaplığı yüklenemedi: ") + QString::fromLocal8Bit(::dlerror());
        return;
    }
#define VORKASTA_CUPS_RESOLVE(name)                                                                          \
    name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));                                         \
    if (!name) {                                                                                             \
        error = QStringLiteral("CUPS kitaplığında eksik işlev: " #name);                                     \
        return;                                                                                              \
    }
    // The first missing symbol stops the lookups, leaving it and later pointers null.
    CUPS_FUNCTIONS(VORKASTA_CUPS_RESOLVE)
#undef VORKASTA_CUPS_RESOLVE
}

const Libcups& cups()
{
    static const Libcups lib;
    return lib;
}

} // namespace cupsclient
