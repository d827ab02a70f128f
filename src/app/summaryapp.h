#pragma once

class QApplication;

// Opens the "Donanım Durumu" window with the real services and runs it to its close; the
// exit status is 0. Needs the application object.
int RunSummary(QApplication& app);
