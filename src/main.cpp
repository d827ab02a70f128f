#include "app/consoleapp.h"
#include "app/headlessapp.h"
#include "app/services.h"
#include "app/summaryapp.h"
#include "headless/checkoptions.h"
#include "platform/gui/windowsystem.h"

#include <QApplication>
#include <QString>
#include <cstring>

int main(int argc, char* argv[])
{
    const QStringList arguments = headless::ArgumentsOf(argc, argv);
    const bool summary = headless::WantsSummary(arguments);
    if (!summary && headless::WantsHeadless(arguments))
        return RunHeadless(argc, argv);
    // Qt ends the process with an abort when no window system answers (over SSH, say): one line
    // that says so instead, and the monitoring code for "could not run". With a Wayland session
    // and no X, Qt is told to use Wayland.
    bool platformChosen = false; // Qt's own -platform option
    for (int i = 1; i < argc; ++i)
        platformChosen |= std::strcmp(argv[i], "-platform") == 0;
    if (QString why; !platformChosen && !WindowSystemAnswers(&why)) {
        SayOnStandardError(
            QStringLiteral("pencere açılamıyor: %1 (pencere olmadan: vorkasta --help)").arg(why));
        return 3;
    }
    QApplication app(argc, argv);
    if (summary)
        return RunSummary(app);
    ConsoleApp console;
    console.show();
    return app.exec();
}
