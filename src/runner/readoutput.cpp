#include "runner/readoutput.h"

#include "platform/platform.h"
#include "platform/process.h"
#include "platform/toolkit.h"

#include <QStringDecoder>

namespace {

// One fixed text per failure point, so a message says where it failed.
const char* const emptyCommandText = "Çalıştırılacak komut boş";
const char* const alreadyRunningText = "Bir komut zaten çalışıyor";
const char* const nothingToCancelText = "İptal edilecek çalışan komut yok";
const char* const pipeFailedText = "Komut çıktısı için boru açılamadı";
const char* const startFailedText = "Komut yorumlayıcısı başlatılamadı";

} // namespace

ReadOutput::ReadOutput(Platform& platform, QObject* parent) : QObject(parent), m_platform(platform) {}

ReadOutput::~ReadOutput() = default;

void ReadOutput::ProcessCommand()
{
    if (m_command.isEmpty()) {
        emit Error(QString::fromUtf8(emptyCommandText), EmptyCommand);
        return;
    }
    if (m_running) {
        emit Error(QString::fromUtf8(alreadyRunningText), AlreadyRunning);
        return;
    }
    // The interpreter gets the command as one argument of its own, which is what the double
    // quotes around it would achieve on a command line; added here they would become part of it.
    RunCommand(m_command);
}

void ReadOutput::CancelProcess()
{
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    emit Error(QString::fromUtf8(nothingToCancelText), NothingToCancel);
}

void ReadOutput::RunCommand(const QString& command)
{
    m_running = true;
    Processes::Started started = m_platform.processes->start(command);
    if (started.failure != Processes::Failure::None) {
        m_running = false;
        emit Error(
            QString::fromUtf8(started.failure == Processes::Failure::Pipe ? pipeFailedText : startFailedText),
            started.error);
        return;
    }
    std::unique_ptr<RunningCommand> child = std::move(started.command);
    emit Starting();
    m_cancelRequested = false; // a cancel asked for before this point, even by Starting, is forgotten

    // Output is text in the locale's encoding (UTF-8). One decoder for the whole run keeps a
    // character whose bytes are split across two reads, and hands it over whole with the later one.
    QStringDecoder decoder(QStringConverter::System);
    QByteArray bytes;
    for (;;) {
        m_platform.toolkit->pump();
        if (m_cancelRequested)
            break;
        // Short waits, not one blocking read: a silent command must not freeze the window.
        const RunningCommand::Read r = child->read(bytes, ChunkBytes, WaitSliceMs);
        if (r == RunningCommand::Read::Waiting)
            continue;
        if (r == RunningCommand::Read::Ended) {
            emit GotChunk(QString(), true);
            emit Complete();
            break;
        }
        emit GotChunk(decoder.decode(bytes), false);
    }
    child.reset();
    m_running = false;
    m_cancelRequested = false;
}
