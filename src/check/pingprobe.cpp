#include "check/pingprobe.h"

#include "base/plaintext.h"
#include "devices/escposstatus.h"
#include "devices/networkcheck.h"
#include "devices/pingaddress.h"
#include "platform/process.h"

#include <QSocketNotifier>
#include <QTimer>

namespace check {

namespace {

// What ping said last, kept as the detail: plain text, whatever a reply held.
QString lastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : plaintext::Plain(QString::fromLocal8Bit(lines.last().trimmed()));
}

} // namespace

PingProbe::PingProbe(Processes& processes, int slot, const QString& address, quint16 statusPort,
                     int statusLimitMs, QObject* parent)
    : QObject(parent), m_slot(slot), m_address(address)
{
    m_timer.start();
    // The same command and adapter as the window's network test.
    Processes::Started started = processes.start(PingCommand(address));
    if (!started.command) {
        m_found = false;
        m_output = QStringLiteral("komut başlatılamadı: hata %1").arg(started.error).toLocal8Bit();
        // Nothing was started: the result is known now, told after the loop starts.
        QTimer::singleShot(0, this, &PingProbe::finish);
        return;
    }
    m_command = std::move(started.command);
    m_started = true;
    const int fd = m_command->descriptor();
    if (fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &PingProbe::readOutput);
    } else {
        m_poll = std::make_unique<QTimer>();
        connect(m_poll.get(), &QTimer::timeout, this, &PingProbe::readOutput);
        m_poll->start(20);
    }
    // The printer's own status, asked at the same time.
    m_probe = std::make_unique<devices::StatusProbe>(address, statusPort, statusLimitMs);
    connect(m_probe.get(), &devices::StatusProbe::finished, this, &PingProbe::finish);
}

PingProbe::~PingProbe() = default;

// Called from the notifier's own signal: it is switched off here and deleted with the probe.
void PingProbe::stopWatching()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_poll)
        m_poll->stop();
}

void PingProbe::readOutput()
{
    if (!m_command)
        return;
    QByteArray chunk;
    for (;;) {
        const RunningCommand::Read r = m_command->read(chunk, 256);
        if (r == RunningCommand::Read::Data) {
            m_output += chunk;
            continue;
        }
        if (r == RunningCommand::Read::Ended)
            ended();
        return;
    }
}

void PingProbe::ended()
{
    m_ms = m_timer.elapsed();
    stopWatching();
    m_command.reset(); // closes the pipe and reaps the child
    m_found = RepliesFound(QString::fromLocal8Bit(m_output));
    finish();
}

// Told once both the ping and the status request have ended.
void PingProbe::finish()
{
    // An address that does not answer needs no status; one that does waits for it.
    if (m_told || !m_found || (*m_found && m_probe && !m_probe->done()))
        return;
    m_told = true;
    if (!*m_found) {
        emit finished(networkcheck::Unreachable(
            m_slot, m_address, m_started ? std::optional<qint64>(m_ms) : std::nullopt, lastLine(m_output)));
        return;
    }
    std::optional<devices::PrinterStatus> status;
    if (m_probe)
        status = m_probe->status();
    emit finished(networkcheck::Reachable(m_slot, m_address, m_ms, status));
}

void PingProbe::stop()
{
    if (m_command) {
        m_command->end();
        stopWatching();
        m_command.reset();
    }
    m_probe.reset();
}

} // namespace check
