#include "console/anamenu.h"
#include "platform/cupsprinting.h"
#include "platform/fonts.h"
#include "platform/mscomm.h"
#include "platform/platform.h"
#include "platform/qtscreens.h"
#include "platform/posixprocesses.h"
#include "platform/qttoolkit.h"
#include "settings/programfolder.h"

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
    PosixProcesses processes;
    platform.processes = &processes;
    // The ping adapter beside the executable comes before the system's ping.
    PrependToPath(ProgramFolder() + QStringLiteral("/adapters"));
    CupsPrinting printing;
    platform.printing = &printing;
    MSCommPorts serial;
    platform.serial = &serial;

    anamenu window(platform);
    window.show();
    return app.exec();
}
