#pragma once

#include "devices/verdict.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class Processes;
class QSocketNotifier;
class QTimer;
class RunningCommand;

namespace devices {
class StatusProbe;
}

namespace check {

// One address of the network area: its ping, a child of its own whose pipe a socket notifier
// reads, and the receipt printer's own status, asked at the same time. finished() once both
// have ended (an address that does not answer needs no status), never before the event loop
// has turned once.
class PingProbe final : public QObject
{
    Q_OBJECT
public:
    PingProbe(Processes& processes, int slot, const QString& address, quint16 statusPort, int statusLimitMs,
              QObject* parent = nullptr);
    ~PingProbe() override;

    // The time is up: the ping and what it started would go on for seconds unread, and the
    // status request with them; they end now.
    void stop();

signals:
    void finished(const devices::Verdict& verdict);

private:
    void readOutput();
    void ended();
    void stopWatching();
    void finish();

    int m_slot = 0;
    QString m_address;
    std::unique_ptr<RunningCommand> m_command;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_poll; // for a command without a descriptor to watch
    QByteArray m_output;
    QElapsedTimer m_timer;
    bool m_started = false;
    std::optional<bool> m_found;
    qint64 m_ms = 0;
    bool m_told = false;
    std::unique_ptr<devices::StatusProbe> m_probe;
};

} // namespace check
