// The "Donanım Durumu" window as `vorkasta --summary` opens it, ending once its first check has
// settled the last row.
#include "app/summaryapp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return RunSummary(app, [&app](summary::SummaryWindow& window) {
        QObject::connect(&window, &summary::SummaryWindow::runFinished, &app, &QCoreApplication::quit);
    });
}
