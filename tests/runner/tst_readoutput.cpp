#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "runner/readoutput.h"
#include "support/childprocesses.h"
#include "support/executablefile.h"
#include "support/recordingtoolkit.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Everything a run raised, in order. Consecutive chunks are one entry "Chunk", so a table can
// state an order without knowing how the pipe split the output.
struct EventLog
{
    QStringList events;
    QStringList chunks;        // every GotChunk text, the last one included
    QList<bool> runningDuring; // Running() at each event
    QStringList descriptions;  // of Error events
    std::function<void(const QString&)> onEvent;

    explicit EventLog(ReadOutput& r)
    {
        QObject::connect(&r, &ReadOutput::Error, [this, &r](const QString& d, int n) {
            descriptions << d;
            add(r, QStringLiteral("Error %1").arg(n));
        });
        QObject::connect(&r, &ReadOutput::GotChunk, [this, &r](const QString& c, bool last) {
            chunks << c;
            add(r, last ? QStringLiteral("Last") : QStringLiteral("Chunk"));
        });
        QObject::connect(&r, &ReadOutput::Complete, [this, &r] { add(r, QStringLiteral("Complete")); });
        QObject::connect(&r, &ReadOutput::Starting, [this, &r] { add(r, QStringLiteral("Starting")); });
    }
    void add(ReadOutput& r, const QString& e)
    {
        runningDuring << r.Running();
        if (!(e == QStringLiteral("Chunk") && !events.isEmpty() && events.last() == e))
            events << e;
        if (onEvent)
            onEvent(e);
    }
    QString output() const { return chunks.join(QString()); }
};

// Stands for ComSpec: shows how it was called, then runs the command as sh would.
const char* const echoingInterpreter = "#!/bin/sh\nprintf '[%s]' \"$@\"\n";

} // namespace

class tst_readoutput : public QObject
{
    Q_OBJECT
    RecordingToolkit m_toolkit;
    PosixProcesses m_processes;
    Platform m_platform{.toolkit = &m_toolkit, .processes = &m_processes};
    QTemporaryDir m_dir;
    int m_descriptorsBefore = 0;

    QString script(const QString& name, const char* text)
    {
        return WriteExecutable(m_dir.filePath(name), text);
    }

private slots:
    void initTestCase()
    {
        qunsetenv("ComSpec");
        // Let Qt and the reaper settle what they open once, so later counts compare like with like.
        ReadOutput r(m_platform);
        r.SetCommand(QStringLiteral("true"));
        r.ProcessCommand();
        QTRY_VERIFY(ChildrenOfThisProcess().isEmpty());
    }
    void init() { m_descriptorsBefore = OpenDescriptorCount(); }
    // Every path: no descriptor stays open and every child is reaped once it has ended.
    void cleanup()
    {
        qunsetenv("ComSpec");
        QCOMPARE(OpenDescriptorCount(), m_descriptorsBefore);
        QTRY_VERIFY_WITH_TIMEOUT(ChildrenOfThisProcess().isEmpty(), 10000);
    }

    void eventOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("actAt");  // the first event of this name triggers the action
        QTest::addColumn<QString>("action"); // "process" or "cancel"
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("output");
        const QStringList normal{"Starting", "Chunk", "Last", "Complete"};
        const QStringList silent{"Starting", "Last", "Complete"};

        QTest::newRow("no output") << "true"
                                   << ""
                                   << "" << silent << "";
        QTest::newRow("blanks only are run") << "   "
                                             << ""
                                             << "" << silent << "";
        QTest::newRow("empty command") << ""
                                       << ""
                                       << "" << QStringList{"Error 1200"} << "";
        QTest::newRow("output and errors on one pipe")
            << "printf 'satır 1\\n'; printf 'hata\\n' >&2; printf son"
            << ""
            << "" << normal << "satır 1\nhata\nson";
        QTest::newRow("inner double quotes run as written") << "printf '%s|' \"a b\" c"
                                                            << ""
                                                            << "" << normal << "a b|c|";
        QTest::newRow("input is empty") << "cat; printf bitti"
                                        << ""
                                        << "" << normal << "bitti";
        QTest::newRow("long output") << "head -c 1000 /dev/zero | tr '\\0' x"
                                     << ""
                                     << "" << normal << QString(1000, QLatin1Char('x'));
        QTest::newRow("refused from GotChunk")
            << "printf abc"
            << "Chunk"
            << "process" << QStringList{"Starting", "Chunk", "Error 1201", "Last", "Complete"} << "abc";
        QTest::newRow("refused from Complete")
            << "true"
            << "Complete"
            << "process" << QStringList{"Starting", "Last", "Complete", "Error 1201"} << "";
        QTest::newRow("cancel from Starting is forgotten") << "printf abc"
                                                           << "Starting"
                                                           << "cancel" << normal << "abc";
        QTest::newRow("cancel from GotChunk") << "printf abc; sleep 1; printf late"
                                              << "Chunk"
                                              << "cancel" << QStringList{"Starting", "Chunk"} << "abc";
    }
    void eventOrder()
    {
        QFETCH(QString, command);
        QFETCH(QString, actAt);
        QFETCH(QString, action);
        QFETCH(QStringList, events);
        QFETCH(QString, output);
        ReadOutput r(m_platform);
        EventLog log(r);
        bool acted = false;
        log.onEvent = [&](const QString& e) {
            if (acted || e != actAt)
                return;
            acted = true;
            if (action == QStringLiteral("process"))
                r.ProcessCommand();
            else
                r.CancelProcess();
        };
        r.SetCommand(command);
        r.ProcessCommand();

        QCOMPARE(log.events, events);
        QCOMPARE(log.output(), output);
        if (log.events.contains(QStringLiteral("Last")))
            QVERIFY(log.chunks.last().isEmpty());
        for (int i = 0; i < log.chunks.size(); ++i)
            QVERIFY2(log.chunks[i].toUtf8().size() <= ReadOutput::ChunkBytes, qPrintable(QString::number(i)));
        if (command.startsWith(QStringLiteral("head")))
            QVERIFY(log.chunks.size() >= 5); // 1000 bytes in chunks of 256 at most, then the last
        const bool idleError = log.events == QStringList{"Error 1200"};
        QVERIFY(!log.runningDuring.contains(idleError));
        QVERIFY(!r.Running());
        QVERIFY(!r.CancelRequested());
        QCOMPARE(r.SetCommand(), command);
    }

    // The one case where reading 256 bytes cuts a character: it must arrive whole with the next chunk.
    void characterSplitAcrossReadsArrivesWhole_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("character");
        QTest::newRow("2 bytes, cut 1|1") << 255 << "ş";
        QTest::newRow("3 bytes, cut 2|1") << 254 << "€";
        QTest::newRow("4 bytes, cut 3|1") << 253 << "😀";
    }
    void characterSplitAcrossReadsArrivesWhole()
    {
        QFETCH(int, before);
        QFETCH(QString, character);
        const QString text = QString(before, QLatin1Char('a')) + character + QStringLiteral("İ son");
        ReadOutput r(m_platform);
        EventLog log(r);
        // One write, so the first read takes exactly 256 bytes.
        r.SetCommand(QStringLiteral("printf '%s' '") + text + QStringLiteral("'"));
        r.ProcessCommand();
        QCOMPARE(log.output(), text);
        QCOMPARE(log.chunks.first(), QString(before, QLatin1Char('a')));
        QVERIFY(log.chunks[1].startsWith(character));
    }

    void cancelWithNoRunIsRefused()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        r.CancelProcess();
        QCOMPARE(log.events, QStringList{"Error 1202"});
        QCOMPARE(log.runningDuring, QList<bool>{false});
        QVERIFY(!r.CancelRequested());
    }

    // A command that writes nothing for a while must not hold the window: a timer still fires
    // and its cancel is honoured long before the command would write again.
    void silentCommandLeavesTheWindowAlive()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        log.onEvent = [&](const QString& e) {
            if (e == QStringLiteral("Chunk"))
                QTimer::singleShot(100, &r, &ReadOutput::CancelProcess);
        };
        r.SetCommand(QStringLiteral("echo $$; sleep 3; echo late"));
        r.ProcessCommand();
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk"}));
        QVERIFY(!log.output().contains(QStringLiteral("late")));
        const qint64 pid = log.output().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Cancelling stops the reading, not the command.
        QVERIFY(IsAlive(pid));
        QVERIFY(!r.Running());
        QVERIFY(!r.CancelRequested());
        QTRY_VERIFY_WITH_TIMEOUT(!IsListed(pid), 10000);
    }

    // The output ends while the command goes on: the run ends there, and the child is reaped later.
    void outputThatEndsBeforeTheCommand()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        r.SetCommand(QStringLiteral("echo $$; exec >&- 2>&-; sleep 1"));
        r.ProcessCommand();
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk", "Last", "Complete"}));
        const qint64 pid = log.output().trimmed().toLongLong();
        QVERIFY(IsAlive(pid));
        QTRY_VERIFY_WITH_TIMEOUT(!IsListed(pid), 10000);
    }

    // Many runs in a row leave nothing behind: no descriptor, no child, no reaper thread.
    void thousandRunsLeaveNothingBehind()
    {
        const int threadsBefore = ThreadCount();
        ReadOutput r(m_platform);
        EventLog log(r);
        int completes = 0;
        QObject::connect(&r, &ReadOutput::Complete, [&] { ++completes; });
        for (int i = 0; i < 1000; ++i) {
            r.SetCommand(i % 2 ? QStringLiteral("true") : QStringLiteral("echo %1").arg(i));
            r.ProcessCommand();
        }
        QCOMPARE(completes, 1000);
        QVERIFY(log.descriptions.isEmpty());
        QVERIFY(log.output().endsWith(QStringLiteral("996\n998\n")));
        QTRY_VERIFY_WITH_TIMEOUT(ChildrenOfThisProcess().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ThreadCount() <= threadsBefore, 10000);
    }

    // Large and binary output arrives exactly: the chunks joined are what one decoding of all the
    // bytes gives, whatever the pipe's cuts. Text is the same bytes again; a NUL ends nothing.
    void outputArrivesExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray text;
        const QByteArray line = "Çağrı Şükrü İĞÜŞÖÇ ığüşöç 0123456789 € 😀\n";
        while (text.size() < 10 * 1024 * 1024)
            text += line;
        QTest::newRow("10 MB of text") << text;
        QByteArray binary;
        for (int i = 0; i < 64 * 1024; ++i)
            binary += char((i * 7919 + i / 256) & 0xff); // every value in each 256, shifted block by block
        QTest::newRow("binary bytes") << binary;
        // A broken character right at the cut of the first read, and one the output ends in.
        QTest::newRow("broken character at a cut") << QByteArray(255, 'a') + "\xe2" + "AB";
        QTest::newRow("ends inside a character") << QByteArray("son\xe2\x82");
        const char withNul[] = "ön\0arka\0\0son";
        QTest::newRow("NUL between text") << QByteArray(withNul, sizeof withNul - 1);
    }
    void outputArrivesExactly()
    {
        QFETCH(QByteArray, bytes);
        QFile file(m_dir.filePath(QStringLiteral("output")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        ReadOutput r(m_platform);
        EventLog log(r);
        r.SetCommand(QStringLiteral("cat '") + file.fileName() + QStringLiteral("'"));
        r.ProcessCommand();
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk", "Last", "Complete"}));
        const QString expected = QString::fromUtf8(bytes);
        QCOMPARE(log.output().size(), expected.size());
        QVERIFY(log.output() == expected);
        if (expected.toUtf8() == bytes) // valid text comes back byte for byte
            QVERIFY(log.output().toUtf8() == bytes);
        QVERIFY(log.chunks.size() > bytes.size() / ReadOutput::ChunkBytes);
    }

    // A command that never ends, cancelled while it writes: the run stops, the command loses its
    // reader and ends, and is reaped.
    void endlessCommandCancelled()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        int chunks = 0;
        log.onEvent = [&](const QString& e) {
            if (e == QStringLiteral("Chunk") && ++chunks == 100)
                r.CancelProcess();
        };
        r.SetCommand(QStringLiteral("echo $$; exec yes vorkasta"));
        r.ProcessCommand();
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk"}));
        QCOMPARE(chunks, 100);
        const qint64 pid = log.output().section(QLatin1Char('\n'), 0, 0).toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(!r.Running());
        QTRY_VERIFY_WITH_TIMEOUT(!IsListed(pid), 10000);

        // The runner takes the next command at once.
        log.onEvent = nullptr;
        r.SetCommand(QStringLiteral("printf sonra"));
        r.ProcessCommand();
        QVERIFY(log.output().endsWith(QStringLiteral("sonra")));
        QCOMPARE(log.events.last(), QStringLiteral("Complete"));
    }

    void interpreterFromComSpec()
    {
        qputenv("ComSpec", script(QStringLiteral("comspec"), echoingInterpreter).toLocal8Bit());
        ReadOutput r(m_platform);
        EventLog log(r);
        r.SetCommand(QStringLiteral("ping 127.0.0.1 -n 2"));
        r.ProcessCommand();
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk", "Last", "Complete"}));
        QCOMPARE(log.output(), QStringLiteral("[/c][ping 127.0.0.1 -n 2]"));
    }

    // The five failure points, each with its own number and its own fixed text.
    void failuresAreReportedEachWithItsOwnText()
    {
        ReadOutput r(m_platform);
        EventLog log(r);

        r.ProcessCommand(); // empty
        r.CancelProcess();  // nothing to cancel

        // A start that fails: the interpreter does not exist.
        qputenv("ComSpec", m_dir.filePath(QStringLiteral("missing")).toLocal8Bit());
        r.SetCommand(QStringLiteral("echo x"));
        r.ProcessCommand();
        qunsetenv("ComSpec");

        // A pipe that cannot be made: no descriptor is free.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
        int highest = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(e.path().filename().string()));
        rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(highest) + 1;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        std::vector<int> fillers;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        r.ProcessCommand();
        for (int fd : fillers)
            ::close(fd);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &old) == 0);

        // Busy: asked from inside a run.
        log.onEvent = [&](const QString& e) {
            if (e == QStringLiteral("Starting"))
                r.ProcessCommand();
        };
        r.ProcessCommand();
        log.onEvent = nullptr;

        QCOMPARE(log.events, (QStringList{"Error 1200", "Error 1202", QStringLiteral("Error %1").arg(ENOENT),
                                          QStringLiteral("Error %1").arg(EMFILE), "Starting", "Error 1201",
                                          "Chunk", "Last", "Complete"}));
        QCOMPARE(log.runningDuring.mid(0, 4), (QList<bool>{false, false, false, false}));
        QCOMPARE(log.descriptions.size(), 5);
        for (const QString& d : log.descriptions) {
            QVERIFY(!d.isEmpty());
            QCOMPARE(log.descriptions.count(d), 1);
        }
        // After the failures a run is accepted as before.
        QCOMPARE(log.output(), QStringLiteral("x\n"));
    }

    // A handler that waits in an event loop of its own (as a message box does) while more output
    // is there gets the next chunk only after it returns, never inside itself.
    void handlerWaitingInALoopGetsNoChunkInside()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        int depth = 0, deepest = 0;
        QObject::connect(&r, &ReadOutput::GotChunk, [&](const QString&, bool) {
            deepest = std::max(deepest, ++depth);
            if (log.chunks.size() == 1) {
                QEventLoop wait;
                QTimer::singleShot(500, &wait, &QEventLoop::quit);
                wait.exec();
            }
            --depth;
        });
        r.SetCommand(QStringLiteral("printf abc; sleep 0.1; printf def"));
        r.ProcessCommand();
        QCOMPARE(deepest, 1);
        QCOMPARE(log.output(), QStringLiteral("abcdef"));
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk", "Last", "Complete"}));
    }

    // The application quitting (its last window closed) ends every event loop; the run still
    // reads to its end. Last of all: nothing may start an event loop of its own after a quit.
    void quittingDuringARunReadsToTheEnd()
    {
        ReadOutput r(m_platform);
        EventLog log(r);
        QObject::connect(&r, &ReadOutput::Starting,
                         [] { QTimer::singleShot(50, [] { QCoreApplication::exit(0); }); });
        r.SetCommand(QStringLiteral("printf a; sleep 0.3; printf b"));
        r.ProcessCommand();
        QCOMPARE(log.output(), QStringLiteral("ab"));
        QCOMPARE(log.events, (QStringList{"Starting", "Chunk", "Last", "Complete"}));
        QVERIFY(!r.Running());
    }
};

QTEST_MAIN(tst_readoutput)
#include "tst_readoutput.moc"
