/*
 * Builds the program's real services once and reads a few settings from the environment. The
 * constructor always makes processes, printing and serial ports, and makes the toolkit and screens
 * only when asked. m_platform points at all of these, so its pointers are borrowed and last only
 * as long as this object.
 */
#include "app/services.h"

#include "base/programfolder.h"
#include "devices/words.h"
#include "platform/gui/qtscreens.h"
#include "platform/gui/qttoolkit.h"
#include "platform/mscomm.h"
#include "platform/posixprocesses.h"
#include "platform/usbprinters.h"

#include <cstdio>

// m_platform is declared after the unique_ptrs, so they are already built when their pointers are
// taken here.
RealServices::RealServices(const Options& options)
    : m_toolkit(options.toolkit ? std::make_unique<QtToolkit>() : nullptr),
      m_screens(options.screens ? std::make_unique<QtScreens>() : nullptr),
      m_processes(std::make_unique<PosixProcesses>()),
      m_printing(std::make_unique<CupsPrinting>(options.printRequestLimit)),
      m_serial(std::make_unique<MSCommPorts>()), m_platform{.toolkit = m_toolkit.get(),
                                                            .screens = m_screens.get(),
                                                            .processes = m_processes.get(),
                                                            .printing = m_printing.get(),
                                                            .serial = m_serial.get(),
                                                            .usb = UsbPrinterNodes::System()}
{
    // The ping adapter beside the executable comes before the system's ping.
    PrependToPath(AdapterFolder());
}

RealServices::~RealServices() = default;

void RealServices::endJobs()
{
    // SayOnStandardError skips an empty line, so nothing is written when the wording of what was
    // left is empty.
    SayOnStandardError(words::JobsLeftBehind(m_printing->endJobs()));
}

quint16 StatusPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VORKASTA_ESCPOS_PORT", &ok);
    // Unset or non-numeric gives ok false and 9100; "70000" is out of range and also gives 9100;
    // "9101" gives 9101.
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(9100);
}

int ScaleWindowMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VORKASTA_SCALE_WINDOW_MS", &ok);
    // "5" or "6000" fall outside 10 to 5000 and give 0; "300" gives 300.
    return ok && ms >= 10 && ms <= 5000 ? ms : 0;
}

QString Version()
{
    return QStringLiteral(VORKASTA_VERSION);
}

void SayOnStandardError(const QString& line)
{
    if (line.isEmpty())
        return;
    const QByteArray bytes = QStringLiteral("vorkasta: %1\n").arg(line).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
