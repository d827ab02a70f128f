#pragma once

// Wall time of one run of a program, as a shell would start it: the reference side of the
// benchmarks that compare the console with a command an installer would type.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// Runs argv (found on PATH) and returns its wall time in ms. Its output goes to /dev/null, or
// into *output (standard output only) when that is given.
inline double millisecondsOfCommand(std::initializer_list<std::string> args, std::string* output = nullptr)
{
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (fds[0] >= 0) {
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            output->append(buf, static_cast<size_t>(n));
        close(fds[0]);
    }
    if (rc == 0)
        waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

} // namespace bench
