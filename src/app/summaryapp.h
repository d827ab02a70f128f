#pragma once

#include "summary/summarywindow.h"

#include <functional>

class QApplication;

// The window's setup over the real services, as --summary opens it.
summary::SummaryWindow::Setup SummarySetup(const Platform& platform);

// Opens the "Donanım Durumu" window with the real services and runs it to its close; the
// exit status is 0. `opened` sees the window before it is shown (a benchmark ends it after its
// first run). Needs the application object.
int RunSummary(QApplication& app, const std::function<void(summary::SummaryWindow&)>& opened = {});
