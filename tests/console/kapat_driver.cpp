// Starts the console's main window with the real toolkit, opens a second window and a modal
// message box, and clicks KAPAT from inside that box's loop. The process must end right there.
#include "base/programfolder.h"
#include "console/anamenu.h"
#include "platform/gui/qttoolkit.h"
#include "platform/platform.h"
#include "widgets/fonts.h"
#include "widgets/wrapbutton.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc > 1)
        SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    InstallFontSubstitutions();
    QtToolkit toolkit;
    Platform platform;
    platform.toolkit = &toolkit;
    anamenu window(platform);
    window.show();
    QWidget other;
    other.show();

    QTimer::singleShot(100, [&] {
        QTimer::singleShot(100, [&] {
            std::printf("clicking KAPAT\n");
            std::fflush(stdout);
            QTest::mouseClick(window.vkCommand1, Qt::LeftButton);
            std::printf("after the click\n");
        });
        toolkit.showMessage(&window, QStringLiteral("modal"));
        std::printf("after the message box\n");
    });
    const int rc = app.exec();
    std::printf("after the main loop\n");
    return rc == 0 ? 3 : rc;
}
