#pragma once

#include "platform/gui/toolkit.h"

#include <functional>

class QtToolkit final : public Toolkit
{
public:
    void showMessage(QWidget* parent, const QString& text) override;
    void pump() override;
    [[noreturn]] void endProgram() override;

    // Runs in endProgram() after the windows are gone and before the process ends: what must
    // not be left behind (a receipt handed to the print server). No handler of a window runs.
    void setLastWords(std::function<void()> lastWords) { m_lastWords = std::move(lastWords); }

private:
    std::function<void()> m_lastWords;
};
