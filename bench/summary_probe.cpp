// The "Donanım Durumu" window as `vorkasta --summary` opens it, ending once its first check has
// settled the last row.
#include "base/programfolder.h"
#include "devices/samples.h"
#include "platform/cupsprinting.h"
#include "platform/gui/qtscreens.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "report/history.h"
#include "summary/summarywindow.h"
#include "widgets/fonts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    PrependToPath(AdapterFolder());
    CupsPrinting printing(std::chrono::seconds(13));
    PosixProcesses processes;
    MSCommPorts serial;
    QtScreens screens;
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VORKASTA_ESCPOS_PORT", &ok);
    summary::SummaryWindow::Setup setup;
    setup.services = check::Services{&printing, &processes, &serial, &screens, {}};
    setup.historyPath = history::DefaultPath();
    setup.statusPort = ok ? quint16(port) : quint16(9100);
    summary::SummaryWindow window(setup);
    QObject::connect(&window, &summary::SummaryWindow::runFinished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
