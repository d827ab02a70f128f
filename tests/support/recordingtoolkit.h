#pragma once

#include "platform/toolkit.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>

// Stands in for the person at the till: message boxes are read instead of clicked away,
// and ending the program is recorded instead of ending the test.
class RecordingToolkit final : public Toolkit
{
public:
    QStringList messages;
    int endCount = 0;
    // Runs while a message box would be up, as a person clicking elsewhere could.
    std::function<void(const QString&)> onMessage;

    void showMessage(QWidget*, const QString& text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    void pump() override { QCoreApplication::processEvents(); }
    void endProgram() override { ++endCount; }
};
