#include "app/summaryapp.h"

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
#include <cstdio>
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
    setup.services = check::Services{&printing, &processes, &serial, &screens, {}};
    setup.version = QStringLiteral(VORKASTA_VERSION);
    setup.historyPath = history::DefaultPath();
    setup.statusPort = ok && port > 0 && port < 65536 ? quint16(port) : quint16(9100);
    setup.receipt = samples::Receipt();
    setup.displayLines = samples::DisplayLines();
    auto* window = new summary::SummaryWindow(setup);
    window->show();
    const int status = app.exec();
    // The window is gone at once; the process ends once every job it handed over is completed
    // or cancelled, each wait bounded. What the print server would not cancel is said.
    if (const QString left = window->leave(); !left.isEmpty()) {
        const QByteArray line = QStringLiteral("vorkasta: %1\n").arg(left).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    // A worker still blocked on a hung server, asking a queue's state, ends with the process.
    if (!window->shutDown(2500))
        ::_exit(status);
    delete window;
    return status;
}
