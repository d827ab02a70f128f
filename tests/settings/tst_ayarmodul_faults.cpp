// Saves that go wrong on a real file system: a writer killed at random moments, a folder on a
// disk that is full, a file of another owner. As root the folder can be a tiny tmpfs that
// nothing else sees (support/smalldisk.h).
#include "settings/ayarmodul.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ayarmodul::ReadIni;
using ayarmodul::WriteIni;
using ayarmodul::WriteIniKeys;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The killed writers' folder: a tmpfs of its own as root, with no waiting on a disk, else a
// plain temporary folder.
class ScratchFolder
{
public:
    QString path() const { return m_disk.error().isEmpty() ? m_disk.path() : m_plain.path(); }
    QString file() const { return ayarmodul::SettingsPathIn(path()); }
    QStringList names() const
    {
        return QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    SmallDisk m_disk{1024 * 1024};
    QTemporaryDir m_plain;
};

} // namespace

class tst_ayarmodul_faults : public QObject
{
    Q_OBJECT

private slots:
    // A writer is killed at a random moment, a thousand times over: each time the file is the one
    // before that writer or one it wrote, never a mix, and every other entry is still there.
    void killedSavesLeaveOldOrNewFile()
    {
        ScratchFolder folder;
        const QString file = folder.file();
        const QByteArray head("; kasa 3\r\n[ayar]\r\nMUTFAK1=");
        const QByteArray tail("\r\nMUTFAK2=B\r\nteraziport=3\r\n\r\n[diger]\r\nx=1\r\n");
        QString current = QStringLiteral("ilk");
        QVERIFY(writeAll(file, head + current.toLatin1() + tail));

        // Kills spread over about two saves' time, so that both sides of the replacement are hit
        // whether the folder is a tmpfs or a disk that syncs.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i)
            QVERIFY(WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), current, file));
        const quint32 spreadUs = quint32(clock.nsecsElapsed() / 1000 / 5 * 2 + 500);

        int unchanged = 0, changed = 0;
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 1000; ++round) {
            const QString mine = QStringLiteral("r%1-").arg(round);
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                for (int i = 0;; ++i)
                    if (!WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"),
                                  mine + QString::number(i), file))
                        ::_exit(3);
            }
            ::usleep(random->bounded(spreadUs));
            ::kill(pid, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                     "the writer stopped on its own: a save failed");

            const QByteArray bytes = readAll(file);
            QVERIFY2(bytes.startsWith(head) && bytes.endsWith(tail) &&
                         bytes.size() > head.size() + tail.size(),
                     bytes.constData());
            const QString value =
                QString::fromLatin1(bytes.mid(head.size(), bytes.size() - head.size() - tail.size()));
            const bool isNew =
                QRegularExpression(QStringLiteral("^r%1-\\d+$").arg(round)).match(value).hasMatch();
            QVERIFY2(value == current || isNew,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(value)));
            QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), file), value);
            QCOMPARE(ReadIni(QStringLiteral("diger"), QStringLiteral("x"), file), QStringLiteral("1"));
            (value == current ? unchanged : changed)++;
            current = value;
        }
        // A writer killed between naming its finished file and renaming it over the old one
        // leaves that copy behind: whole, never read, but not removed either.
        QStringList copies = folder.names();
        QVERIFY(copies.removeOne(QStringLiteral("vorkasta.dll")));
        for (const QString& name : copies) {
            QVERIFY2(QRegularExpression(QStringLiteral("^vorkasta\\.dll\\.[A-Za-z0-9]{6}$"))
                         .match(name)
                         .hasMatch(),
                     qPrintable(name));
            const QByteArray copy = readAll(folder.path() + u'/' + name);
            QVERIFY2(copy.startsWith(head) && copy.endsWith(tail), copy.constData());
        }
        qInfo("killed 1000 writers: %d left the old file, %d a new one, %d a copy beside it", unchanged,
              changed, int(copies.size()));
        // Both sides of the moment of replacement were hit.
        QVERIFY(unchanged > 0);
        QVERIFY(changed > 0);
    }

    // A dialog's save of twenty keys, from a process killed at random moments: the keys are all
    // the old values or all the new ones of one save, never a mix, and the rest of the file stays.
    void killedSavesOfManyKeysLeaveOldOrNew()
    {
        ScratchFolder folder;
        const QString file = folder.file();
        QStringList keys;
        for (int n = 1; n <= 10; ++n)
            keys << QStringLiteral("MUTFAK%1").arg(n);
        for (int n = 1; n <= 10; ++n)
            keys << QStringLiteral("MUTFAKip%1").arg(n);
        const QByteArray head("; kasa 3\r\n[ayar]\r\n");
        const QByteArray tail("teraziport=3\r\n\r\n[diger]\r\nx=1\r\n");
        QByteArray first = head;
        for (const QString& key : keys)
            first += key.toLatin1() + "=ilk\r\n";
        QVERIFY(writeAll(file, first + tail));
        const auto save = [&](QProcess& p, const QString& tag, int count) {
            p.start(QStringLiteral(WRITEINI_TOOL),
                    QStringList{"--all", file, tag, QString::number(count)} + keys);
        };
        // The one value all twenty keys hold, or a text that says they differ.
        const auto common = [&](const QString& path) {
            const QString value = ReadIni(QStringLiteral("ayar"), keys[0], path);
            for (const QString& key : keys)
                if (ReadIni(QStringLiteral("ayar"), key, path) != value)
                    return QStringLiteral("mixed: ") + QString::fromLatin1(readAll(path));
            return value;
        };

        // Kills spread over a start and a few saves, so that both the start and saves are hit.
        QElapsedTimer clock;
        clock.start();
        QProcess probe;
        save(probe, QStringLiteral("p"), 5);
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const quint32 spreadUs = quint32(clock.nsecsElapsed() / 1000 * 3 / 2);
        QString current = QStringLiteral("p-4");
        QCOMPARE(common(file), current);

        int unchanged = 0, changed = 0;
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 300; ++round) {
            const QString tag = QStringLiteral("r%1").arg(round);
            QProcess p;
            save(p, tag, 0);
            QVERIFY(p.waitForStarted(60000));
            ::usleep(random->bounded(spreadUs));
            p.kill();
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitStatus() == QProcess::CrashExit, p.readAllStandardOutput().constData());

            const QString value = common(file);
            QVERIFY2(value == current || value.startsWith(tag + u'-'),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(value)));
            const QByteArray bytes = readAll(file);
            QVERIFY2(bytes.startsWith(head) && bytes.endsWith(tail), bytes.constData());
            (value == current ? unchanged : changed)++;
            current = value;
        }
        // A copy left beside the file by a writer killed just before its rename is whole too.
        for (const QString& name : folder.names())
            if (name != QStringLiteral("vorkasta.dll"))
                QVERIFY2(!common(folder.path() + u'/' + name).startsWith(QStringLiteral("mixed")),
                         qPrintable(name));
        qInfo("killed 300 savers of twenty keys: %d left the old values, %d new ones", unchanged, changed);
        QVERIFY(unchanged > 0);
        QVERIFY(changed > 0);
    }

    // Saved by root, a till user's file keeps its owner, group and mode. Members of the till's group
    // save through the group-writable folder one after another: each keeps the group and the mode,
    // so the next member can still read the file and save; the owner becomes the saver.
    void ownerGroupAndModeAreKept()
    {
        if (::geteuid() != 0)
            QSKIP("other owners need root");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        // A plain folder: the members save in it by its own path, as on a till.
        QTemporaryDir folder;
        const QString file = ayarmodul::SettingsPathIn(folder.path());
        const QByteArray path = QFile::encodeName(file);
        const gid_t till = 4321;
        const auto owner = [&] {
            struct stat st = {};
            ::stat(path.constData(), &st);
            return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
        };

        QVERIFY(writeAll(file, "[ayar]\r\nMUTFAK1=A\r\n"));
        QCOMPARE(::chown(path.constData(), 1234, till), 0);
        QCOMPARE(::chmod(path.constData(), 0640), 0);
        QVERIFY(WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), QStringLiteral("root"), file));
        QCOMPARE(owner(), QStringLiteral("1234:4321 640"));

        const QByteArray dir = QFile::encodeName(folder.path());
        QCOMPARE(::chown(dir.constData(), 0, till), 0);
        QCOMPARE(::chmod(dir.constData(), 0770), 0);
        QCOMPARE(::chown(path.constData(), 0, till), 0);
        QCOMPARE(::chmod(path.constData(), 0660), 0);
        for (const uid_t member : {2001u, 2002u}) {
            QProcess p;
            p.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(member), QStringLiteral("--regid=%1").arg(member),
                     QStringLiteral("--groups=%1").arg(till), QStringLiteral(WRITEINI_TOOL), file,
                     QStringLiteral("MUTFAK1"), QString::number(member)});
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput() + p.readAllStandardError());
            QCOMPARE(owner(), QStringLiteral("%1:4321 660").arg(member));
            QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), file),
                     QString::number(member));
        }
        QVERIFY(WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK1"), QStringLiteral("root"), file));
        QCOMPARE(owner(), QStringLiteral("2002:4321 660"));
    }

    // No room for the new file, or room for part of it: the save fails with the system's reason,
    // the old file is whole and nothing else is left in the folder. Once there is room it saves.
    void fullDiskIsReported_data()
    {
        QTest::addColumn<bool>("pageLeft");
        QTest::newRow("no room at all") << false;
        QTest::newRow("room for part of the file") << true;
    }
    void fullDiskIsReported()
    {
        QFETCH(bool, pageLeft);
        if (::geteuid() != 0)
            QSKIP("a full disk needs a tmpfs of its own, which needs root");
        SmallDisk folder(64 * 1024);
        QVERIFY2(folder.error().isEmpty(), qPrintable(folder.error()));
        const QString file = ayarmodul::SettingsPathIn(folder.path());
        QByteArray before("[ayar]\r\n");
        for (int i = 1; i <= 10; ++i)
            before +=
                QStringLiteral("MUTFAK%1=KASA YAZICISI %1\r\nMUTFAKip%1=192.168.1.%1\r\n").arg(i).toLatin1();
        before += "[diger]\r\nnot=" + QByteArray(6000, 'n') + "\r\n"; // more than a page
        QVERIFY(writeAll(file, before));
        QVERIFY(folder.fill(pageLeft ? 4096 : 0));

        const auto r =
            WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), QStringLiteral("YOK"), file);
        QVERIFY(!r);
        // What to do in the reason; the system's words and the file in the detail.
        QCOMPARE(r.reason,
                 QStringLiteral("Ayar dosyası yazılamadı. Diskte yer kalmadı; yer açıp yeniden kaydedin."));
        QCOMPARE(r.detail, file + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(ENOSPC)) + ')');
        QCOMPARE(readAll(file), before);
        QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), file),
                 QStringLiteral("KASA YAZICISI 3"));
        QCOMPARE(folder.names(), (QStringList{QStringLiteral("filler"), QStringLiteral("vorkasta.dll")}));

        QVERIFY(folder.empty());
        QVERIFY(WriteIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), QStringLiteral("YOK"), file));
        QCOMPARE(ReadIni(QStringLiteral("ayar"), QStringLiteral("MUTFAK3"), file), QStringLiteral("YOK"));
        QCOMPARE(ReadIni(QStringLiteral("diger"), QStringLiteral("not"), file),
                 QString(254, QLatin1Char('n')));
    }
};

QTEST_GUILESS_MAIN(tst_ayarmodul_faults)
#include "tst_ayarmodul_faults.moc"
