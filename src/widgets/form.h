#pragma once

class QWidget;

// The program's own windows carry a mark: the main window counts an activation only when the
// focus comes back to it from one of them.
void MarkAsForm(QWidget* window);
bool IsForm(const QWidget* window);
