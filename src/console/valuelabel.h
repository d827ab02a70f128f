#pragma once

class QLabel;

// A label whose text is a value (a time, a count) and whose accessible name says what the value
// is: screen readers get the name, and the value as the label's text, so the one does not hide
// the other. The label keeps its look.
void MarkAsValueLabel(QLabel* label);
