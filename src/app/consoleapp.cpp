#include "app/consoleapp.h"

#include "base/programfolder.h"
#include "console/anamenu.h"
#include "widgets/fonts.h"

ConsoleApp::ConsoleApp()
    : m_platform{.toolkit = &m_toolkit,
                 .screens = &m_screens,
                 .processes = &m_processes,
                 .printing = &m_printing,
                 .serial = &m_serial}
{
    InstallFontSubstitutions();
    // The ping adapter beside the executable comes before the system's ping.
    PrependToPath(AdapterFolder());
    m_window = std::make_unique<anamenu>(m_platform);
}

ConsoleApp::~ConsoleApp() = default;

void ConsoleApp::show()
{
    m_window->show();
}
