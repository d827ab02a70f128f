#include "console/anamenu.h"
#include "platform/cupsprinting.h"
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
    CupsPrinting printing;
    platform.printing = &printing;

    anamenu window(platform);
    window.show();
    return app.exec();
}
