#pragma once

#include "platform/gui/toolkit.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>

// Stands in for the person at the till: message boxes are read instead of clicked away,
// pumps are counted, and ending the program is recorded instead of ending the test.
class RecordingToolkit final : public Toolkit
{
public:
    QStringList messages;
    int pumps = 0;
    int endCount = 0;
    // Runs while a message box would be up, as a person clicking elsewhere could.
    std::function<void(const QString&)> onMessage;
    // Runs at each pump, given the pumps so far, before the pending events: a test can act
    // (close a window, start another test) at a chosen point of a long operation.
    std::function<void(int)> onPump;
    // Runs when the program would end, after the count: a test where that is a fault fails there.
    std::function<void()> onEnd;

    void showMessage(QWidget*, const QString& text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
        QCoreApplication::processEvents();
    }
    void endProgram() override
    {
        ++endCount;
        if (onEnd)
            onEnd();
    }
};
