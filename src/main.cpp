#include "console/anamenu.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/qtscreens.h"
#include "platform/qttoolkit.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();

    QtToolkit toolkit;
    Platform platform;
    platform.toolkit = &toolkit;
    QtScreens screens;
    platform.screens = &screens;

    anamenu window(platform);
    window.show();
    return app.exec();
}
