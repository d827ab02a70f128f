// Start-up time and peak memory: the console from process start until its main window is on
// screen with the first activation done, against a minimal Qt Widgets window. Needs $DISPLAY.
#include "abrun.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Run
{
    double ms = 0;
    double peakMiB = 0;
};

Run runOnce(const char* program)
{
    Run r;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.peakMiB = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s ended with status %d\n", program, status);
    return r;
}

} // namespace

int main()
{
    if (!getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X display\n");
        return 2;
    }
    bool met = bench::compare(
        "Start-up", "ms", [] { return runOnce(CONSOLE_PROBE).ms; }, [] { return runOnce(MINIMAL_WINDOW).ms; },
        {1.2, 0, 0});
    met &= bench::compare(
        "Memory (peak RSS after start)", "MiB", [] { return runOnce(CONSOLE_PROBE).peakMiB; },
        [] { return runOnce(MINIMAL_WINDOW).peakMiB; }, {1.2, 0, 0}, 5);
    return met ? 0 : 1;
}
