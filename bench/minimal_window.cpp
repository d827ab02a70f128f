// The reference for start-up and memory: Qt's own smallest Widgets program, a window of the
// console's size with one captioned button.
#include "exposed.h"

#include <QApplication>
#include <QPushButton>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QPushButton w(QStringLiteral("Merhaba dünya"));
    w.resize(978, 423);
    ExitWhenExposed done(w);
    w.show();
    return app.exec();
}
