/*
 * Tests the ping adapter as a child process: a count gives that many replies with TTL= in upper
 * case, anything but an address and an optional count exits with 2 before ping starts, and an
 * installed copy runs beside the main executable. The text rewriting is tested in process through
 * ttlfilter::Relay, fed reads of chosen sizes so that a "ttl=" is split at every byte.
 */
#include "ttlfilter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

struct Result
{
    int exitCode = -1;
    QString output; // standard output and standard error together, as the console reads them
};

// Waits at most 30 s; a process still running then is killed and leaves exitCode -1 with empty
// output, and a crash also gives -1, so neither passes an exit-code check.
Result run(const QString& program, const QStringList& args)
{
    QProcess p;
    // Merged so that refusesAllElse finds the usage text whichever stream the adapter writes it
    // to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

const QString adapter = QStringLiteral(PING_ADAPTER);

// What the adapter's relay writes when its reads get the given sizes (the last one repeats).
QByteArray relay(const QByteArray& input, const QList<int>& reads)
{
    QByteArray out;
    qsizetype at = 0;
    int i = 0;
    // The reader hands out the input in slices and gives 0 bytes once it is used up; the writer
    // keeps everything and always returns true.
    ttlfilter::Relay(
        [&](char* into, size_t room) {
            // The read index runs past the list's end onto its last size: with {3, 4096} on "x
            // ttl" the reads give "x t" and then "tl", each also limited by room and by what is
            // left.
            const qsizetype want = reads.at(std::min<qsizetype>(i++, reads.size() - 1));
            const auto n = std::min({want, static_cast<qsizetype>(room), input.size() - at});
            std::memcpy(into, input.constData() + at, static_cast<size_t>(n));
            at += n;
            return n;
        },
        [&](const char* data, size_t size) {
            out.append(data, static_cast<qsizetype>(size));
            return true;
        });
    return out;
}

} // namespace

class tst_pingadapter : public QObject
{
    Q_OBJECT

private slots:
    void countBecomesRequestsAndRepliesSayTTL()
    {
        const Result r = run(adapter, {"127.0.0.1", "-n", "2"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        QCOMPARE(r.output.count(QStringLiteral("TTL=")), 2);
        QVERIFY(!r.output.contains(QStringLiteral("ttl=")));
        QVERIFY2(r.output.contains(QStringLiteral("2 packets transmitted, 2 received")),
                 qPrintable(r.output));
    }

    // Reads may cut the output anywhere, a "ttl=" included: every cut gives the same text.
    void everyCutGivesTheSameText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("replies") << QByteArray("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.05 ms\n"
                                               "64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.04 ms\n")
                                 << QByteArray("64 bytes from 127.0.0.1: icmp_seq=1 TTL=64 time=0.05 ms\n"
                                               "64 bytes from 127.0.0.1: icmp_seq=2 TTL=64 time=0.04 ms\n");
        // Only a lower-case ttl= becomes TTL=: in "tttl=1" just the last three letters are raised,
        // a trailing "ttl" with no '=' comes out unchanged, and "ttl-", "tt=" and an existing TTL=
        // are left alone.
        QTest::newRow("repeated letters") << QByteArray("tttl=1 ttl=ttl=") << QByteArray("tTTL=1 TTL=TTL=");
        QTest::newRow("start of the word at the end") << QByteArray("x ttl") << QByteArray("x ttl");
        QTest::newRow("not the word") << QByteArray("ttl-64 tt= TTL=9") << QByteArray("ttl-64 tt= TTL=9");
    }
    void everyCutGivesTheSameText()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // First byte by byte, then each split into two reads: cut bytes, then the rest at once.
        QCOMPARE(relay(input, {1}), expected);
        for (int cut = 1; cut < input.size(); ++cut)
            QVERIFY2(relay(input, {cut, 4096}) == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }

    // Only "ADDRESS [-n COUNT]" reaches ping; an option or shell text never does.
    void refusesAllElse_data()
    {
        QTest::addColumn<QStringList>("args");
        // The pid gives each test process its own marker name.
        const QString marker =
            QStringLiteral("/tmp/vorkasta-adapter-marker-%1").arg(QCoreApplication::applicationPid());
        QTest::newRow("flood option") << QStringList{"-f", "127.0.0.1"};
        QTest::newRow("option after the count") << QStringList{"127.0.0.1", "-n", "2", "-f"};
        QTest::newRow("option as address after --") << QStringList{"--", "-f"};
        QTest::newRow("shell text") << QStringList{"127.0.0.1;touch " + marker, "-n", "1"};
        QTest::newRow("command substitution") << QStringList{"$(touch " + marker + ")"};
        QTest::newRow("line break") << QStringList{"127.0.0.1\ntouch " + marker};
        QTest::newRow("count not a number") << QStringList{"127.0.0.1", "-n", "x"};
        QTest::newRow("count 0") << QStringList{"127.0.0.1", "-n", "0"};
        QTest::newRow("count missing") << QStringList{"127.0.0.1", "-n"};
        QTest::newRow("two addresses") << QStringList{"127.0.0.1", "127.0.0.2"};
        QTest::newRow("no address") << QStringList{"-n", "2"};
    }
    void refusesAllElse()
    {
        QFETCH(QStringList, args);
        const QString marker =
            QStringLiteral("/tmp/vorkasta-adapter-marker-%1").arg(QCoreApplication::applicationPid());
        const Result r = run(adapter, args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.output.contains(QStringLiteral("usage: ping ADDRESS")), qPrintable(r.output));
        QVERIFY2(!r.output.contains(QStringLiteral("PING")), qPrintable(r.output)); // ping never started
        // A marker left behind would mean a shell ran the touch inside an argument.
        QVERIFY(!QFile::exists(marker));
    }

    // An installed console finds the adapter beside its executable, as the build tree does.
    void installedBesideTheExecutable()
    {
        QTemporaryDir prefix;
        // Installs the build tree into a temporary prefix, removed when prefix goes out of scope;
        // the console and adapters/ping must both be executable there.
        const Result install = run(QStringLiteral(CMAKE_COMMAND),
                                   {"--install", QStringLiteral(BUILD_DIR), "--prefix", prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("vorkasta"))).isExecutable());
        const QString installed = prefix.filePath(QStringLiteral("adapters/ping"));
        QVERIFY(QFileInfo(installed).isExecutable());
        const Result r = run(installed, {"127.0.0.1", "-n", "1"});
        QVERIFY2(r.exitCode == 0 && r.output.count(QStringLiteral("TTL=")) == 1, qPrintable(r.output));
    }
};

QTEST_GUILESS_MAIN(tst_pingadapter)
#include "tst_pingadapter.moc"
