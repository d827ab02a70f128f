// Command output through the runner: 10 MB through ReadOutput alone, against a minimal Qt reader
// that pays what the runner's contract asks (a turn of the event loop per read of at most 256
// bytes), with `cat` of the same bytes to /dev/null for information; and 1 MB through the main
// window's output box, against a minimal Qt program that appends the same chunks to the same kind
// of box (`cat` for information).
#include "abrun.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "runner/readoutput.h"
#include "support/recordingtoolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextCursor>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Text lines as a command prints them, 64 bytes each.
QString writeOutput(const QTemporaryDir& dir, const char* name, qsizetype bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray line(63, 'x');
    line += '\n';
    for (qsizetype n = 0; n < bytes; n += line.size())
        f.write(line);
    return path;
}

// The same command through the same interpreter onto a pipe, read 256 bytes at a time, each read
// woken by a QSocketNotifier in an event loop: the least any Qt program pays for the contract.
// `chunk`, when given, gets every piece as it is read.
qsizetype readThroughNotifier(const QString& command,
                              const std::function<void(const char*, qsizetype)>& chunk = {})
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    QByteArray text = command.toLocal8Bit();
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, text.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, sh, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    qsizetype total = 0;
    if (rc == 0) {
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        QEventLoop loop;
        QSocketNotifier readable(fds[0], QSocketNotifier::Read);
        char buffer[256];
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                total += n;
                if (chunk)
                    chunk(buffer, n);
            } else if (n == 0 || errno != EAGAIN)
                loop.quit();
        });
        loop.exec();
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return rc == 0 ? total : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qunsetenv("ComSpec");
    QTemporaryDir dir;
    const QString big = writeOutput(dir, "10MB", 10 << 20);
    const QString small = writeOutput(dir, "1MB", 1 << 20);

    RecordingToolkit toolkit;
    PosixProcesses processes;
    Platform platform{.toolkit = &toolkit, .processes = &processes};

    ReadOutput runner(platform);
    qsizetype received = 0;
    QObject::connect(&runner, &ReadOutput::GotChunk,
                     [&](const QString& chunk, bool) { received += chunk.size(); });
    runner.SetCommand(QStringLiteral("cat ") + big);
    std::vector<double> runnerTimes, catTimes; // for the information row; the first is the warm-up
    const auto throughRunner = [&] {
        received = 0;
        const double ms = bench::millisecondsOf([&] { runner.ProcessCommand(); });
        runnerTimes.push_back(ms);
        if (received != 10 << 20)
            std::fprintf(stderr, "the runner passed %lld bytes\n", static_cast<long long>(received));
        return ms;
    };
    bool met = bench::compare(
        "Runner, 10 MB through ReadOutput, against a Qt notifier reader", "ms", throughRunner,
        [&] {
            catTimes.push_back(bench::millisecondsOfCommand({"cat", big.toStdString()}));
            qsizetype read = 0;
            const double ms =
                bench::millisecondsOf([&] { read = readThroughNotifier(QStringLiteral("cat ") + big); });
            if (read != 10 << 20)
                std::fprintf(stderr, "the notifier reader read %lld bytes\n", static_cast<long long>(read));
            return ms;
        },
        {1.5, 0, 0}, 5);
    // For information: the same bytes through `cat` alone, with no event loop at all.
    const double r = bench::median({runnerTimes.begin() + 1, runnerTimes.end()});
    const double c = bench::median({catTimes.begin() + 1, catTimes.end()});
    std::printf(
        "| Runner, 10 MB through ReadOutput, against `cat` alone (information) | %.3f ms | %.3f ms | %.2fx | "
        "%+.3f ms | none | - |\n",
        r, c, r / c, r - c);

    anamenu window(platform);
    window.show();
    QCoreApplication::processEvents();
    window.ReadOutput1->SetCommand(QStringLiteral("cat ") + small);
    const auto throughWindow = [&] {
        window.gelencevap->setPlainText(QString());
        const double ms = bench::millisecondsOf([&] { window.ReadOutput1->ProcessCommand(); });
        if (window.gelencevap->document()->characterCount() != (1 << 20) + 1)
            std::fprintf(stderr, "the output box holds %d characters\n",
                         window.gelencevap->document()->characterCount());
        return ms;
    };
    // The reference: a minimal Qt program that reads the same command through the same notifier,
    // 256 bytes a turn, and appends each chunk to a text box of the same kind.
    QPlainTextEdit box;
    box.setLineWrapMode(QPlainTextEdit::NoWrap);
    box.resize(window.gelencevap->size());
    box.show();
    const auto minimalQt = [&] {
        box.setPlainText(QString());
        return bench::millisecondsOf([&] {
            readThroughNotifier(QStringLiteral("cat ") + small, [&](const char* bytes, qsizetype n) {
                QTextCursor end(box.document());
                end.movePosition(QTextCursor::End);
                end.insertText(QString::fromUtf8(bytes, n));
            });
        });
    };
    std::vector<double> boxTimes, catSmallTimes;
    met &= bench::compare(
        "Runner, 1 MB into the output box, against a minimal Qt program appending the same chunks", "ms",
        throughWindow,
        [&] {
            boxTimes.push_back(minimalQt());
            catSmallTimes.push_back(bench::millisecondsOfCommand({"cat", small.toStdString()}));
            return boxTimes.back();
        },
        {1.2, 0, 0}, 5);
    const double b = bench::median({boxTimes.begin() + 1, boxTimes.end()});
    const double cs = bench::median({catSmallTimes.begin() + 1, catSmallTimes.end()});
    std::printf(
        "| Runner, 1 MB into the output box: the minimal Qt program against `cat` alone (information) | "
        "%.3f ms | %.3f ms | %.2fx | %+.3f ms | none | - |\n",
        b, cs, b / cs, b - cs);
    return met ? 0 : 1;
}
