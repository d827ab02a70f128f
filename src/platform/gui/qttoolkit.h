#pragma once

#include "platform/gui/toolkit.h"

class QtToolkit final : public Toolkit
{
public:
    void showMessage(QWidget* parent, const QString& text) override;
    void pump() override;
    [[noreturn]] void endProgram() override;
};
