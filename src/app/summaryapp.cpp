#include "app/summaryapp.h"

#include "base/programfolder.h"
#include "devices/samples.h"
#include "headless/history.h"
#include "platform/cupsprinting.h"
#include "platform/gui/qtscreens.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "summary/summarywindow.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <unistd.h>

int RunSummary(QApplication& app)
{
    InstallFontSubstitutions();
    // The ping adapter beside the executable comes before the system's ping.
    PrependToPath(AdapterFolder());
    // Each request to the print server ends well within the check's own time.
    CupsPrinting printing(std::chrono::seconds(13));
    PosixProcesses processes;
    MSCommPorts serial;
    QtScreens screens;
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VORKASTA_ESCPOS_PORT", &ok);
    summary::SummaryWindow::Setup setup;
    setup.services = headless::Services{&printing, &processes, &serial, &screens, {}};
    setup.version = QStringLiteral(VORKASTA_VERSION);
    setup.historyPath = history::DefaultPath();
    setup.statusPort = ok && port > 0 && port < 65536 ? quint16(port) : quint16(9100);
    setup.receipt = samples::Receipt();
    setup.displayLines = samples::DisplayLines();
    auto* window = new summary::SummaryWindow(setup);
    window->show();
    const int status = app.exec();
    // KAPAT never waits for a hung print server: what is still blocked ends with the process.
    if (!window->shutDown(2500))
        ::_exit(status);
    delete window;
    return status;
}
