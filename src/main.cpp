#include "app/consoleapp.h"
#include "console/anamenu.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vorkasta " VORKASTA_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    ConsoleApp console;
    console.window().show();
    return app.exec();
}
