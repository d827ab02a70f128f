// ping ADDRESS [-n COUNT]: lets the console's Windows-style ping command run on iputils ping.
// -n COUNT becomes -c COUNT with a wait of 4 seconds for each reply, and every reply's "ttl="
// is written as "TTL=", the word the console looks for. Only a plain address or host name ever
// reaches ping: never an option, never shell text. A small program rather than a script, so a
// test pays for one extra process, not a shell and a filter.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ttlfilter.h"

extern char** environ;

namespace {

int refuse(const char* why, const char* what = "")
{
    std::fprintf(stderr, "ping: %s%s\nusage: ping ADDRESS [-n COUNT]\n", why, what);
    return 2;
}

bool isAddress(const char* s)
{
    if (*s == '\0' || *s == '-')
        return false;
    for (; *s; ++s) {
        const char c = *s;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == ':' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool isCount(const char* s)
{
    const size_t n = std::strlen(s);
    if (n == 0 || n > 9 || std::strspn(s, "0123456789") != n)
        return false;
    return std::strtol(s, nullptr, 10) >= 1;
}

bool writeAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* count = "4";
    const char* address = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0) {
            if (i + 1 >= argc)
                return refuse("-n needs a count");
            count = argv[++i];
        } else if (argv[i][0] == '-') {
            return refuse("unsupported option: ", argv[i]);
        } else if (address) {
            return refuse("one address only");
        } else {
            address = argv[i];
        }
    }
    if (!isCount(count))
        return refuse("bad count: ", count);
    if (!address)
        return refuse("no address");
    if (!isAddress(address))
        return refuse("bad address: ", address);

    const char* systemPing = nullptr;
    static const char* const places[] = {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"};
    for (const char* p : places)
        if (::access(p, X_OK) == 0) {
            systemPing = p;
            break;
        }
    if (!systemPing)
        return refuse("the system's ping (iputils-ping) is not installed");

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return refuse("no pipe: ", std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    ::setenv("LC_ALL", "C", 1); // replies in the words and figures this adapter expects
    const char* args[] = {systemPing, "-c", count, "-W", "4", "--", address, nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, systemPing, &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return refuse("cannot start ping: ", std::strerror(spawned));
    }

    // Each reply goes on as soon as it arrives; only a possible start of "ttl=" waits for more.
    // Once nobody reads any more, ping ends as it would without us.
    ttlfilter::Relay(
        [&](char* into, size_t room) {
            ssize_t n;
            do
                n = ::read(fds[0], into, room);
            while (n < 0 && errno == EINTR);
            return n;
        },
        writeAll);
    ::close(fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
