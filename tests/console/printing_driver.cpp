// Uses the console's printing service in a process that, like the console, does not link
// libcups: says whether libcups was loaded before the first use, lists the printers and prints
// one line on the current (default) printer.
#include "platform/cups/cupsprinting.h"

#include <QCoreApplication>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool loadedBefore = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr;
    std::printf("loaded before use: %s\n", loadedBefore ? "yes" : "no");
    CupsPrinting printing;
    const PrinterList list = printing.installedPrinters();
    if (!list.ok) {
        std::printf("no list: %s\n", qPrintable(list.reason));
        return 1;
    }
    std::printf("printers: %s\n", list.names.join(QLatin1Char(',')).toUtf8().constData());
    std::printf("current: %s\n", printing.currentPrinter().toUtf8().constData());
    const PrintResult printed = printing.printText(QStringLiteral("merhaba"));
    const PrintResult ended = printed ? printing.endDocument() : printed;
    std::printf("printed: %s\n", ended ? "yes" : qPrintable(ended.reason));
    return ended ? 0 : 1;
}
