#include "app/consoleapp.h"
#include "app/headless.h"
#include "console/anamenu.h"

#include <QApplication>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (WantsHeadless(argc, argv))
        return RunHeadless(argc, argv);
    if (QString why; !WindowSystemAnswers(&why)) {
        std::fprintf(stderr, "vorkasta: %s\n", why.toUtf8().constData());
        return 3;
    }
    QApplication app(argc, argv);
    ConsoleApp console;
    console.window().show();
    return app.exec();
}
