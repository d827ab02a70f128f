// The history of runs at its limits. A --check whose history is one line of 200 MB that never
// ends, peak memory against the same check with an empty history: the file is set aside unread.
// A run appended to a full history (1,999 runs of 3.3 KB), against a plain appending write of the
// same line to a file of the same size: the full file is neither read whole nor rewritten.
#include "abrun.h"
#include "report/history.h"
#include "settings/ayarmodul.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Peak memory of one run of the program, in MB.
double peakMegabytes(const QString& exe, const QString& stateHome)
{
    const QByteArray program = QFile::encodeName(exe);
    const QByteArray state = "XDG_STATE_HOME=" + QFile::encodeName(stateHome);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_STATE_HOME=", 15) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(state.constData()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--check"),
                    const_cast<char*>("--only"), const_cast<char*>("printers"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 0;
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A history file of `bytes` zero bytes, no line end among them, made without writing them.
void endlessLine(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(history::SetAsidePath(path));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.resize(bytes);
}

QByteArray runOf(int n)
{
    return "{\"time\": \"2026-12-13T03:10:00+03:00\", \"n\": " + QByteArray::number(n) + ", \"fill\": \"" +
           QByteArray(3300, 'a') + "\"}\n";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir till, endless, empty, files;
    const QString exe = till.filePath("vorkasta");
    QFile::copy(QStringLiteral(VORKASTA_EXE), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(ayarmodul::SettingsPathIn(till.path()));
    settings.open(QIODevice::WriteOnly); // no device: the check warns and keeps its run
    settings.close();
    const QString endlessHistory = endless.filePath("vorkasta/history.jsonl");
    const QString emptyHistory = empty.filePath("vorkasta/history.jsonl");
    bool met = bench::compare(
        "History of 200 MB without line ends: --check's peak memory", "MB",
        [&] {
            endlessLine(endlessHistory, 200LL * 1024 * 1024);
            return peakMegabytes(exe, endless.path());
        },
        [&] {
            QFile::remove(emptyHistory);
            QFile::remove(history::SetAsidePath(emptyHistory));
            return peakMegabytes(exe, empty.path());
        },
        {0, 10, 0}, 5);

    QByteArray full;
    for (int n = 0; n < history::Kept - 1; ++n)
        full += runOf(n);
    const QString history = files.filePath("history.jsonl");
    const QString plain = files.filePath("plain.jsonl");
    const QByteArray line = runOf(history::Kept);
    const auto refill = [&](const QString& path) {
        QFile::remove(history::SetAsidePath(path));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(full);
    };
    met &= bench::compare(
        "A run appended to a full history (1,999 runs)", "ms",
        [&] {
            refill(history);
            return bench::millisecondsOf([&] { history::Append(line, history); });
        },
        [&] {
            refill(plain);
            return bench::millisecondsOf([&] {
                const int fd = ::open(QFile::encodeName(plain).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                (void)::write(fd, line.constData(), size_t(line.size()));
                ::close(fd);
            });
        },
        {0, 10, 0}, 9);
    return met ? 0 : 1;
}
