#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace headless {

// SIGTERM, SIGINT and SIGHUP reach the event loop through a pipe: the run then cancels its own
// jobs before the program ends, instead of leaving receipts and drawer kicks queued. The first
// signal calls `stop` on the event loop; one watch at a time.
class SignalWatch final
{
public:
    explicit SignalWatch(std::function<void(int)> stop);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The signal that stopped the run, 0 while none came.
    int signal() const { return m_signal; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_signal = 0;
};

} // namespace headless
