// The console as main() starts it, ending once its main window is on screen and the first
// activation (which runs at the first showing) is done.
#include "console/anamenu.h"
#include "exposed.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/qttoolkit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QtToolkit toolkit;
    Platform platform;
    platform.toolkit = &toolkit;
    anamenu window(platform);
    ExitWhenExposed done(window);
    window.show();
    return app.exec();
}
