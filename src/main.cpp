#include "app/consoleapp.h"
#include "app/headless.h"
#include "console/anamenu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (WantsHeadless(argc, argv))
        return RunHeadless(argc, argv);
    QApplication app(argc, argv);
    ConsoleApp console;
    console.window().show();
    return app.exec();
}
