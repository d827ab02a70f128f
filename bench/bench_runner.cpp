// Command output through the runner: 10 MB through ReadOutput alone, and 1 MB through the main
// window's output box, against `cat` of the same bytes to /dev/null.
#include "abrun.h"
#include "commandtime.h"
#include "console/anamenu.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "runner/readoutput.h"
#include "support/recordingtoolkit.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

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
    const auto throughRunner = [&] {
        received = 0;
        const double ms = bench::millisecondsOf([&] { runner.ProcessCommand(); });
        if (received != 10 << 20)
            std::fprintf(stderr, "the runner passed %lld bytes\n", static_cast<long long>(received));
        return ms;
    };
    bool met = bench::compare(
        "Runner, 10 MB through ReadOutput", "ms", throughRunner,
        [&] {
            return bench::millisecondsOfCommand({"cat", big.toStdString()});
        },
        {2.0, 0, 0}, 5);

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
    met &= bench::compare(
        "Runner, 1 MB into the output box", "ms", throughWindow,
        [&] {
            return bench::millisecondsOfCommand({"cat", small.toStdString()});
        },
        {10.0, 0, 0}, 5);
    return met ? 0 : 1;
}
