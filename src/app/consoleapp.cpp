#include "app/consoleapp.h"

#include "console/anamenu.h"
#include "platform/gui/qttoolkit.h"
#include "widgets/fonts.h"

ConsoleApp::ConsoleApp() : m_services({.toolkit = true})
{
    InstallFontSubstitutions();
    m_window = std::make_unique<anamenu>(m_services.platform());
    // KAPAT ends the program at once, but no receipt it handed over may print later.
    m_services.toolkit().setLastWords([this] { m_services.endJobs(); });
}

ConsoleApp::~ConsoleApp()
{
    m_services.endJobs();
}

void ConsoleApp::show()
{
    m_window->show();
}
