/*
 * Declares the table of libcups functions the client calls through, so that libcups is opened at
 * run time instead of being linked in. CUPS_FUNCTIONS names each function once; Libcups expands it
 * into one pointer per name, and the constructor into one dlsym per name, so a function added to
 * the list gets both. Each pointer's type comes from the declaration in cups/cups.h, so calls
 * through it are checked against the real signatures.
 */
#pragma once

#include <QString>
#include <cups/cups.h>

namespace cupsclient {

// libcups, and the TLS, Kerberos and Avahi libraries it brings, cost the console several
// milliseconds at every start; it is loaded when printing is first asked for instead.
#define CUPS_FUNCTIONS(X)                                                                                    \
    X(cupsCancelJob2)                                                                                        \
    X(cupsCreateJob)                                                                                         \
    X(cupsEncryption)                                                                                        \
    X(cupsFinishDocument)                                                                                    \
    X(cupsFreeDests)                                                                                         \
    X(cupsGetDest)                                                                                           \
    X(cupsGetDests2)                                                                                         \
    X(cupsLastError)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsDoRequest)                                                                                         \
    X(cupsServer)                                                                                            \
    X(cupsStartDocument)                                                                                     \
    X(cupsWriteRequestData)                                                                                  \
    X(httpClose)                                                                                             \
    X(httpAssembleURIf)                                                                                      \
    X(httpConnect2)                                                                                          \
    X(httpGetFd)                                                                                             \
    X(httpSetTimeout)                                                                                        \
    X(ippAddInteger)                                                                                         \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippFindAttribute)                                                                                      \
    X(ippGetBoolean)                                                                                         \
    X(ippGetCount)                                                                                           \
    X(ippGetInteger)                                                                                         \
    X(ippGetString)                                                                                          \
    X(ippNewRequest)                                                                                         \
    X(ippPort)

// Every pointer is non-null exactly when error is empty, since the constructor returns at the
// first null; check error before calling any of them.
struct Libcups
{
// Each name becomes a member initialised to null, with the pointer type of the libcups function of
// that name.
#define VORKASTA_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    CUPS_FUNCTIONS(VORKASTA_CUPS_POINTER)
#undef VORKASTA_CUPS_POINTER
    QString error; // why it could not be loaded; empty once loaded

    // Does the dlopen and all the lookups; error says which step failed.
    Libcups();
};

// Loaded once, at the first call, and kept for the run.
const Libcups& cups();

} // namespace cupsclient
