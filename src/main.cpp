#include "app/consoleapp.h"
#include "console/anamenu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ConsoleApp console;
    console.window().show();
    return app.exec();
}
