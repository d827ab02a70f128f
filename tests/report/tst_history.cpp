// The history of runs in process: appended whole by runs that end together, set aside and read
// back from the files a run finds, a lock held by another run.
#include "report/history.h"
#include "support/heldlock.h"
#include "support/historyfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

namespace {

QList<int> slotsRead(const QString& path)
{
    QList<int> read;
    for (const history::Entry& e : history::Read(QDateTime::currentDateTime().addDays(-1), path))
        read << e.slot.value_or(-1);
    return read;
}

} // namespace

class tst_history : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_state;

    QString historyPath() const { return m_state->filePath(QStringLiteral("vorkasta/history.jsonl")); }

private slots:
    void init() { m_state = std::make_unique<QTemporaryDir>(); }

    // Runs that end together each leave their whole line; the oldest go beyond the limit.
    void concurrentRunsNeverInterleave()
    {
        const QString path = historyPath();
        constexpr int writers = 4, each = 60, kept = 100;
        const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
        std::vector<std::thread> threads;
        for (int t = 0; t < writers; ++t)
            threads.emplace_back([t, path, time] {
                for (int i = 0; i < each; ++i) {
                    // Long lines: a torn write would show inside one of them.
                    const QJsonObject device{{"kind", QStringLiteral("w%1").arg(t)},
                                             {"slot", i},
                                             {"reason", ""},
                                             {"detail", QString(3000, QChar('a' + t))}};
                    const QByteArray line =
                        QJsonDocument(QJsonObject{{"time", time}, {"devices", QJsonArray{device}}})
                            .toJson(QJsonDocument::Compact) +
                        '\n';
                    if (const auto failed = history::Append(line, path, kept))
                        qWarning("%s", qPrintable(*failed));
                }
            });
        for (std::thread& t : threads)
            t.join();
        // Every line read is a whole run: a torn one would not parse and be missing.
        const QList<history::Entry> runs = history::Read(QDateTime::currentDateTime().addDays(-1), path);
        QCOMPARE(runs.size(), kept);
        QList<int> last(writers, -1);
        for (const history::Entry& e : runs) {
            const int t = e.kind.mid(1).toInt();
            QVERIFY(e.slot.value_or(-1) > last[t]); // each writer's lines in order, none twice
            last[t] = *e.slot;
        }
        for (int t = 0; t < writers; ++t)
            QVERIFY(last[t] == each - 1 || last[t] == -1);
    }

    // The history's files as a run finds them, then `runs` appends with room for `kept` runs:
    // what reading gives (slots of the runs, oldest first), and how many lines each file holds.
    void historyFiles_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("setAside");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<int>("currentLines");
        QTest::addColumn<int>("setAsideLines");
        // A power cut or a full disk left half a line: the next run starts a line of its own.
        QTest::newRow("torn last line") << runLine(101) + "{\"host\": \"kasa-01\", \"ti" << QByteArray()
                                        << 2000 << 1 << false << QList<int>{101, 1} << 3 << 0;
        // Lines that never end, just past the size: set aside unread, never appended to.
        QTest::newRow("line without end, past the size")
            << QByteArray(history::RotateBytes + 1, 'x') << QByteArray() << 2000 << 1 << false
            << QList<int>{1} << 1 << 1;
        // A file set aside larger than anything the history writes is read from its end only.
        QTest::newRow("set aside file past the read bound")
            << runLine(103) << runLine(101) + QByteArray(history::ReadBytes, 'x') + '\n' + runLine(102)
            << 2000 << 0 << false << QList<int>{102, 103} << 1 << 3;
        // Appended, never rewritten: the full file is set aside, and both are read, old first.
        QTest::newRow("set aside once")
            << QByteArray() << QByteArray() << 3 << 5 << false << QList<int>{3, 4, 5} << 2 << 3;
        QTest::newRow("set aside twice")
            << QByteArray() << QByteArray() << 3 << 7 << false << QList<int>{5, 6, 7} << 1 << 3;
        QTest::newRow("a cap of two keeps exactly the last two")
            << QByteArray() << QByteArray() << 2 << 3 << false << QList<int>{2, 3} << 1 << 2;
        // Another run stopped while it held the lock: given up after the wait, with the reason.
        QTest::newRow("lock held by another run")
            << runLine(101) << QByteArray() << 2000 << 1 << true << QList<int>{101} << 1 << 0;
    }
    void historyFiles()
    {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, setAside);
        QFETCH(int, kept);
        QFETCH(int, runs);
        QFETCH(bool, locked);
        QFETCH(QList<int>, read);
        QFETCH(int, currentLines);
        QFETCH(int, setAsideLines);
        const QString path = historyPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (!current.isEmpty())
            writeFile(path, current);
        if (!setAside.isEmpty())
            writeFile(history::SetAsidePath(path), setAside);
        std::unique_ptr<HeldLock> lock;
        if (locked) {
            lock = std::make_unique<HeldLock>(path + QStringLiteral(".lock"));
            QVERIFY(lock->held());
        }
        for (int n = 1; n <= runs; ++n) {
            const std::optional<QString> failed = history::Append(runLine(n), path, kept);
            if (locked) {
                QVERIFY(failed);
                QVERIFY2(failed->startsWith(path + QStringLiteral(".lock: başka bir çalışma kilidi")),
                         qPrintable(*failed));
            } else {
                QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
            }
            QVERIFY(QFileInfo(path).size() < history::RotateBytes);
        }
        QCOMPARE(slotsRead(path), read);
        QCOMPARE(linesIn(path), currentLines);
        QCOMPARE(linesIn(history::SetAsidePath(path)), setAsideLines);
    }
};

QTEST_GUILESS_MAIN(tst_history)
#include "tst_history.moc"
