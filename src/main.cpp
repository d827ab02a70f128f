#include "app/consoleapp.h"
#include "app/headless.h"
#include "app/summaryapp.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool summary = WantsSummary(argc, argv);
    if (!summary && WantsHeadless(argc, argv))
        return RunHeadless(argc, argv);
    // Qt ends the process with an abort when no window system answers (over SSH, say): one line
    // that says so instead, and the monitoring code for "could not run". With a Wayland session
    // and no X, Qt is told to use Wayland.
    bool platformChosen = false; // Qt's own -platform option
    for (int i = 1; i < argc; ++i)
        platformChosen |= std::strcmp(argv[i], "-platform") == 0;
    if (QString why; !platformChosen && !WindowSystemAnswers(&why)) {
        const QByteArray line =
            QStringLiteral("vorkasta: pencere açılamıyor: %1 (pencere olmadan: vorkasta --help)\n")
                .arg(why)
                .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return 3;
    }
    QApplication app(argc, argv);
    if (summary)
        return RunSummary(app);
    ConsoleApp console;
    console.show();
    return app.exec();
}
