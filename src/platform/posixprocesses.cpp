#include "platform/posixprocesses.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A command's output can end long before the command does (it may close its output and go on),
// and a cancelled command runs on unread. Whoever ends last, the child is reaped: at once when
// it has already exited, else by a thread that waits for it, so the window never waits.
void reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != 0)
        return;
    std::thread([pid] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

class PosixCommand final : public RunningCommand
{
public:
    PosixCommand(pid_t pid, int readEnd) : m_pid(pid), m_fd(readEnd) {}
    ~PosixCommand() override
    {
        ::close(m_fd);
        reap(m_pid);
    }
    PosixCommand(const PosixCommand&) = delete;
    PosixCommand& operator=(const PosixCommand&) = delete;

    Read read(QByteArray& bytes, int maxBytes) override
    {
        bytes.resize(maxBytes);
        ssize_t n;
        do
            n = ::read(m_fd, bytes.data(), static_cast<size_t>(maxBytes));
        while (n < 0 && errno == EINTR);
        const bool nothingYet = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        bytes.resize(std::max<ssize_t>(n, 0)); // keeps the buffer from one chunk to the next
        return n > 0 ? Read::Data : nothingYet ? Read::Waiting : Read::Ended;
    }

    int descriptor() const override { return m_fd; }

    qint64 pid() const override { return m_pid; }

    void end() override
    {
        // The interpreter leads a process group of its own: ping, started by it, goes too.
        ::kill(-m_pid, SIGTERM);
    }

private:
    pid_t m_pid;
    int m_fd;
};

} // namespace

Processes::Started PosixProcesses::start(const QString& command)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {nullptr, Failure::Pipe, errno};
    const int readEnd = fds[0], writeEnd = fds[1];

    const QByteArray comspec = qgetenv("ComSpec");
    const QByteArray text = command.toLocal8Bit();
    QByteArrayList args;
    if (comspec.isEmpty())
        args = {"/bin/sh", "-c", "--", text}; // "--": a command that begins with '-' is still the command
    else
        args = {comspec, "/c", text};
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end first, then /dev/null over 0: correct even when the pipe got 0, 1 or 2.
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Nothing else of ours reaches the command: a stray write end would keep its output open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    // A process group of its own, so that end() reaches everything the command starts.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);

    // From here on only the child holds a write end, so the output ends when it and all it
    // started have finished writing.
    ::close(writeEnd);
    if (rc != 0) {
        ::close(readEnd);
        return {nullptr, Failure::Start, rc};
    }
    // Ours alone: the command's end stays blocking.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    return {std::make_unique<PosixCommand>(pid, readEnd), Failure::None, 0};
}

void PrependToPath(const QString& folder)
{
    const QByteArray path = qgetenv("PATH");
    QByteArray entry = QDir::cleanPath(folder).toLocal8Bit();
    // Without PATH the system's default search path applies; keep it behind our folder.
    qputenv("PATH", entry + ':' + (path.isEmpty() ? QByteArray("/usr/local/bin:/usr/bin:/bin") : path));
}
