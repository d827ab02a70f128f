// The console as main() starts it, ending once its main window is on screen and the first
// activation (which runs at the first showing) is done.
#include "app/consoleapp.h"
#include "console/anamenu.h"
#include "exposed.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ConsoleApp console;
    ExitWhenExposed done(console.window());
    console.window().show();
    return app.exec();
}
