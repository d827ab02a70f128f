#include "runner/readoutput.h"

#include "platform/platform.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

namespace {

// One fixed text per failure point, so a message says where it failed.
const char* const emptyCommandText = "Çalıştırılacak komut boş";
const char* const alreadyRunningText = "Bir komut zaten çalışıyor";
const char* const nothingToCancelText = "İptal edilecek çalışan komut yok";
const char* const pipeFailedText = "Komut çıktısı için boru açılamadı";
const char* const startFailedText = "Komut yorumlayıcısı başlatılamadı";

// How many bytes at the end of the output so far may be the start of a character whose other
// bytes are still to come (UTF-8: at most 3).
qsizetype incompleteTail(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto c = static_cast<unsigned char>(bytes[n - k]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its start
        const int length = c >= 0xF0 && c <= 0xF4   ? 4
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xC2 && c <= 0xDF ? 2
                                                    : 1;
        return length > k ? k : 0;
    }
    return 0;
}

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
        if (m_wait)
            m_wait->quit();
        return;
    }
    emit Error(QString::fromUtf8(nothingToCancelText), NothingToCancel);
}

void ReadOutput::RunCommand(const QString& command)
{
    Q_ASSERT(m_platform.processes);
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

    // Output is text in UTF-8, the locale's encoding. A character whose bytes are split across
    // two reads is held back and handed over whole with the later one; it also counts towards
    // that chunk's 256 bytes. The split is done here rather than by a stateful decoder, which
    // drops the byte after a broken sequence at a cut: the text must not depend on the cuts.
    QByteArray pending;
    QByteArray bytes;
    bool ended = false;
    {
        // The wait is an event loop of its own, woken by the pipe: every event is handled while
        // the command is silent, and the accessibility bridge keeps answering, which it does not
        // while a handler pumps with processEvents(). One read of at most 256 bytes per turn.
        QEventLoop loop;
        QSocketNotifier readable(child->descriptor(), QSocketNotifier::Read);
        // A handler of ours that waits in a loop of its own (a message box) must not get the
        // next chunk inside this one: the pipe goes unwatched until that handler returns.
        bool delivering = false;
        connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            if (delivering) {
                readable.setEnabled(false);
                return;
            }
            if (m_cancelRequested) {
                loop.quit();
                return;
            }
            const auto room = static_cast<int>(ChunkBytes - pending.size());
            const RunningCommand::Read r = child->read(bytes, room);
            if (r == RunningCommand::Read::Waiting)
                return;
            if (r == RunningCommand::Read::Ended) {
                ended = true;
                readable.setEnabled(false);
                if (!pending.isEmpty()) // the output ended inside a character
                    emit GotChunk(QString::fromUtf8(pending), false);
                emit GotChunk(QString(), true);
                emit Complete();
                loop.quit();
                return;
            }
            pending += bytes;
            const qsizetype whole = pending.size() - incompleteTail(pending);
            const QString text = QString::fromUtf8(pending.constData(), whole);
            pending.remove(0, whole);
            delivering = true;
            emit GotChunk(text, false);
            delivering = false;
            if (m_cancelRequested)
                loop.quit(); // no further read
            else
                readable.setEnabled(true);
        });
        m_wait = &loop;
        loop.exec();
        // The loop also ends when the application quits (its last window closed); the run
        // still goes on to its end, as the caller expects, without a loop of its own.
        while (!ended && !m_cancelRequested)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_wait = nullptr;
    }
    child.reset();
    m_running = false;
    m_cancelRequested = false;
}
