#include "console/anamenu.h"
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
    window.show();
    return app.exec();
}
