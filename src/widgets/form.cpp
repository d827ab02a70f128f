/*
 * Marks a window by setting a boolean dynamic property on it, and reads that property back; a
 * window never marked reads as false.
 */
#include "widgets/form.h"

#include <QVariant>
#include <QWidget>

namespace {

const char* const formProperty = "vorkastaForm";

} // namespace

void MarkAsForm(QWidget* window)
{
    window->setProperty(formProperty, true);
}

bool IsForm(const QWidget* window)
{
    return window->property(formProperty).toBool();
}
