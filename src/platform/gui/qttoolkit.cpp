#include "platform/gui/qttoolkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

void QtToolkit::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TEST PROGRAMI"), text, QMessageBox::Ok, parent);
    // Some desktop themes put an icon on dialog buttons; the till's box has none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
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
    if (m_lastWords) {
        // Gone from the screen at once, whatever the last words wait for.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        m_lastWords();
    }
    std::fflush(nullptr);
    ::_exit(0);
}
