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
#include <vector>

extern char** environ;

namespace bench {

// Runs argv (found on PATH) with its output going to /dev/null, and returns its wall time in ms.
inline double millisecondsOfCommand(std::initializer_list<std::string> args)
{
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (rc == 0)
        waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

} // namespace bench
