/*
 * Turns SIGTERM, SIGINT and SIGHUP into one byte each on a non-blocking pipe. A socket notifier on
 * the pipe's read end brings each byte to the event loop, where only the first signal is recorded
 * and passed to `stop`.
 */
#include "headless/signalwatch.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace headless {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char s = char(signal);
    // write() may be called from a signal handler. On a full non-blocking pipe the byte is dropped
    // rather than blocking the handler.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &s, 1);
}

} // namespace

SignalWatch::SignalWatch(std::function<void(int)> stop)
{
    // On failure no handler is installed, so the signals keep their default action and signal()
    // stays 0.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this, stop] {
        char s = 0;
        if (::read(signalPipe[0], &s, 1) == 1 && m_signal == 0) {
            m_signal = s;
            stop(s);
        }
    });
    struct sigaction a = {};
    a.sa_handler = onSignal;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &a, nullptr);
}

SignalWatch::~SignalWatch() = default;

} // namespace headless
