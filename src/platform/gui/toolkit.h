#pragma once

class QString;
class QWidget;

// What the windows ask of the desktop beyond their own widgets. Windows get it passed in,
// so that a test can read a message box's text without a person to close it.
class Toolkit
{
public:
    virtual ~Toolkit() = default;

    // Modal, one OK button, no icon, titled "TEST PROGRAMI"; returns when the user closed it.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;

    // Handles the window messages waiting now (repaints, clicks) and returns.
    virtual void pump() = 0;

    // Ends the process there and then: no further handler runs, nothing is saved.
    // The real one never returns; a caller returns at once after it all the same.
    virtual void endProgram() = 0;
};
