#include "platform/qttoolkit.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <unistd.h>

void QtToolkit::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TEST PROGRAMI"), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtToolkit::pump()
{
    QCoreApplication::processEvents();
}

void QtToolkit::endProgram()
{
    // Not QCoreApplication::exit(): that only returns once every nested loop (a modal dialog,
    // a pumping test) has unwound and their handlers have run on.
    std::fflush(nullptr);
    ::_exit(0);
}
