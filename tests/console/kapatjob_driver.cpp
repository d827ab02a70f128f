// Starts the console as a till does, prints the sample receipt on slot 1's printer and clicks
// KAPAT while the job is followed. The program ends right there, and no job it handed over may
// stay queued to print later.
#include "app/consoleapp.h"
#include "base/programfolder.h"
#include "console/anamenu.h"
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
    ConsoleApp console;
    console.show();
    QTimer::singleShot(100, [&] {
        QTest::mouseClick(console.window().yazici[0], Qt::LeftButton);
        std::printf("handed over\n");
        std::fflush(stdout);
        QTest::mouseClick(console.window().vkCommand1, Qt::LeftButton);
        std::printf("after KAPAT\n");
    });
    app.exec();
    return 3;
}
