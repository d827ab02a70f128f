#include "app/consoleapp.h"

#include "base/programfolder.h"
#include "console/anamenu.h"
#include "devices/words.h"
#include "widgets/fonts.h"

#include <cstdio>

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
    // KAPAT ends the program at once, but no receipt it handed over may print later.
    m_toolkit.setLastWords([this] { endJobs(); });
}

ConsoleApp::~ConsoleApp()
{
    endJobs();
}

void ConsoleApp::endJobs()
{
    // Every job handed over is completed or cancelled before the program ends; what the print
    // server would not cancel is said, as nobody else will.
    if (const QString left = words::JobsLeftBehind(m_printing.endJobs()); !left.isEmpty()) {
        const QByteArray line = QStringLiteral("vorkasta: %1\n").arg(left).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

void ConsoleApp::show()
{
    m_window->show();
}
