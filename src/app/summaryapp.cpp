#include "app/summaryapp.h"

#include "app/services.h"
#include "devices/samples.h"
#include "report/history.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <unistd.h>

summary::SummaryWindow::Setup SummarySetup(const Platform& platform)
{
    summary::SummaryWindow::Setup setup;
    setup.platform = platform;
    setup.version = Version();
    setup.historyPath = history::DefaultPath();
    setup.statusPort = StatusPort();
    setup.receipt = samples::Receipt();
    setup.displayLines = samples::DisplayLines();
    setup.scaleWindowMs = ScaleWindowMs();
    return setup;
}

int RunSummary(QApplication& app, const std::function<void(summary::SummaryWindow&)>& opened)
{
    InstallFontSubstitutions();
    // Each request to the print server ends well within the check's own time.
    RealServices::Options options;
    options.printRequestLimit = std::chrono::seconds(13);
    RealServices services(options);
    auto* window = new summary::SummaryWindow(SummarySetup(services.platform()));
    if (opened)
        opened(*window);
    window->show();
    const int status = app.exec();
    // The window is gone at once; the process ends once every job it handed over is completed
    // or cancelled, each wait bounded. What the print server would not cancel is said.
    SayOnStandardError(window->leave());
    // A worker still blocked on a hung server, asking a queue's state, ends with the process.
    if (!window->shutDown(2500))
        ::_exit(status);
    delete window;
    return status;
}
