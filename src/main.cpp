#include "console/anamenu.h"
#include "platform/fonts.h"
#include "platform/mscomm.h"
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
    MSCommPorts serial;
    platform.serial = &serial;

    anamenu window(platform);
    window.show();
    return app.exec();
}
