#include "console/anamenu.h"
#include "devices/pingaddress.h"
#include "platform/platform.h"
#include "platform/posixprocesses.h"
#include "runner/readoutput.h"
#include "support/childprocesses.h"
#include "support/executablefile.h"
#include "support/recordingtoolkit.h"
#include "support/settingsfolder.h"
#include "widgets/fonts.h"
#include "widgets/wrapbutton.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <tuple>

namespace {

// Stand in for ComSpec: they log the command line they were given, then run it with sh, in
// this network or in a new one whose loopback is down, where 127.0.0.1 does not answer.
const char* const loggingInterpreter = "#!/bin/sh\n"
                                       "[ \"$1\" = /c ] || exit 99\n"
                                       "printf '%s\\n' \"$2\" >> \"$(dirname \"$0\")/commands.log\"\n"
                                       "exec /bin/sh -c -- \"$2\"\n";
const char* const isolatingInterpreter = "#!/bin/sh\n"
                                         "[ \"$1\" = /c ] || exit 99\n"
                                         "printf '%s\\n' \"$2\" >> \"$(dirname \"$0\")/commands.log\"\n"
                                         "exec unshare -n /bin/sh -c -- \"$2\"\n";
// The system's ping as it is, without the adapter: its replies say "ttl=".
const char* const rawPing = "#!/bin/sh\nLC_ALL=C exec /usr/bin/ping -c 1 -W 4 -- \"$1\"\n";

const QColor red(255, 0, 0);
const QColor green(0, 255, 0);

QColor boxColour(const anamenu& w)
{
    return w.gelencevap->palette().color(QPalette::Base);
}

bool isWholeNumber(const QString& text)
{
    return QRegularExpression(QStringLiteral("^[0-9]+$")).match(text).hasMatch();
}

} // namespace

class tst_ping : public QObject
{
    Q_OBJECT
    RecordingToolkit m_toolkit;
    PosixProcesses m_processes;
    Platform m_platform{.toolkit = &m_toolkit, .processes = &m_processes};
    std::unique_ptr<SettingsFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_tools;
    QByteArray m_path;

    QString tool(const QString& name, const char* text)
    {
        return WriteExecutable(m_tools->filePath(name), text);
    }
    void useInterpreter(const char* text)
    {
        qputenv("ComSpec", tool(QStringLiteral("comspec"), text).toLocal8Bit());
    }
    QStringList commandsRun() const
    {
        QFile f(m_tools->filePath(QStringLiteral("commands.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::unique_ptr<anamenu> shown()
    {
        auto w = std::make_unique<anamenu>(m_platform);
        w->show();
        return w;
    }

private slots:
    void initTestCase()
    {
        InstallFontSubstitutions();
        // As main() does: the adapter beside the executable comes first.
        PrependToPath(QStringLiteral(PING_ADAPTER_DIR));
        m_path = qgetenv("PATH");
    }
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        m_tools = std::make_unique<QTemporaryDir>();
        m_toolkit.messages.clear();
        m_toolkit.onMessage = nullptr;
    }
    void cleanup()
    {
        qunsetenv("ComSpec");
        qputenv("PATH", m_path);
        m_folder.reset();
        m_tools.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ChildrenOfThisProcess().isEmpty(), 10000);
    }

    void reachableAddressIsGreenAndListed()
    {
        useInterpreter(loggingInterpreter);
        m_folder->set("MUTFAKip3", "127.0.0.10");
        auto w = shown();
        QVERIFY(w->ping[2]->isVisible());
        // Blanks around the address appear nowhere: not in the command, the messages or the lines.
        w->ip[2]->setText(QStringLiteral("  127.0.0.10 "));
        QTest::mouseClick(w->ping[2], Qt::LeftButton);

        QCOMPARE(commandsRun(), QStringList{"ping 127.0.0.10 -n 2"});
        const QString out = w->gelencevap->toPlainText();
        QCOMPARE(out.count(QStringLiteral("TTL=")), 2);
        QVERIFY2(out.contains(QStringLiteral("2 received")), qPrintable(out));
        QCOMPARE(boxColour(*w), green);
        QCOMPARE(m_toolkit.messages, QStringList{"Bağlantı var"});
        QVERIFY(isWholeNumber(w->a->text()));
        const QString line = QStringLiteral("127.0.0.10 SÜRE ") + w->a->text();
        QCOMPARE(w->testsonucu->count(), 1);
        QCOMPARE(w->testsonucu->item(0)->text(), line);
        QCOMPARE(w->galib->text(), line + QStringLiteral(" Ms"));
        QCOMPARE(w->BestTime, w->a->text().toDouble());

        // A time that is not below the best is listed, and the best stays.
        w->BestTime = 0;
        w->galib->setText(QStringLiteral("önceki"));
        m_toolkit.messages.clear();
        QTest::mouseClick(w->ping[2], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"Bağlantı var"});
        QCOMPARE(w->testsonucu->count(), 2);
        QCOMPARE(w->galib->text(), QStringLiteral("önceki"));
        QCOMPARE(w->BestTime, 0.0);
        // The box holds this run's output only.
        QCOMPARE(w->gelencevap->toPlainText().count(QStringLiteral("TTL=")), 2);
    }

    // No answer, or the system's own ping whose replies say "ttl=" (without the adapter a good
    // answer reads as none): red, the output shown, a message, and nothing listed.
    void noAnswerIsRedWithoutALine_data()
    {
        QTest::addColumn<QByteArray>("interpreter");
        QTest::addColumn<bool>("systemPing"); // the raw system ping ahead on PATH
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("inOutput");
        QTest::addColumn<QString>("notInOutput");
        QTest::newRow("no answer") << QByteArray(isolatingInterpreter) << false << 0 << "unreachable"
                                   << "TTL";
        QTest::newRow("lower-case ttl") << QByteArray(loggingInterpreter) << true << 4 << "ttl="
                                        << "TTL=";
    }
    void noAnswerIsRedWithoutALine()
    {
        QFETCH(QByteArray, interpreter);
        QFETCH(bool, systemPing);
        QFETCH(int, slot);
        QFETCH(QString, inOutput);
        QFETCH(QString, notInOutput);
        useInterpreter(interpreter.constData());
        if (systemPing) {
            tool(QStringLiteral("ping"), rawPing);
            PrependToPath(m_tools->path());
        }
        auto w = shown();
        w->ip[slot]->setText(QStringLiteral("127.0.0.1 "));
        w->galib->setText(QStringLiteral("önceki"));
        w->ping_Click(slot);

        QCOMPARE(commandsRun(), QStringList{"ping 127.0.0.1 -n 2"});
        const QString out = w->gelencevap->toPlainText();
        QVERIFY2(out.contains(inOutput), qPrintable(out)); // the output is shown
        QVERIFY2(!out.contains(notInOutput), qPrintable(out));
        QCOMPARE(boxColour(*w), red);
        QCOMPARE(m_toolkit.messages, QStringList{"127.0.0.1 Nolu IP Bağlantı kurulamadı "});
        QVERIFY(isWholeNumber(w->a->text()));
        QCOMPARE(w->testsonucu->count(), 0);
        QCOMPARE(w->galib->text(), QStringLiteral("önceki"));
        QCOMPARE(w->BestTime, anamenu::NoBestTime);
    }

    // A ping click while a ping test runs, whether a double click that lands before the run has
    // started or another button during the run, is refused with a message: the first test keeps
    // its box, colour and time, judges its own output, and nothing is listed for the second.
    void secondClickDuringATestIsRefused_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("duringRun");
        QTest::newRow("double click") << 2 << false;
        QTest::newRow("another button during the run") << 3 << true;
    }
    void secondClickDuringATestIsRefused()
    {
        QFETCH(int, second);
        QFETCH(bool, duringRun);
        useInterpreter(loggingInterpreter);
        m_folder->set("MUTFAKip3", "127.0.0.10");
        m_folder->set("MUTFAKip4", "127.0.0.11");
        auto w = shown();
        const auto firstTest = [&] {
            return std::tuple(w->gelencevap->toPlainText(), boxColour(*w), w->a->text());
        };
        bool clicked = false;
        decltype(firstTest()) before, after;
        QStringList messagesAtSecond;
        const auto secondClick = [&] {
            if (clicked)
                return;
            clicked = true;
            before = firstTest();
            QTest::mouseClick(w->ping[second], Qt::LeftButton);
            after = firstTest();
            messagesAtSecond = m_toolkit.messages;
        };
        if (duringRun)
            connect(w->ReadOutput1, &ReadOutput::GotChunk, w.get(), secondClick);
        else
            QTimer::singleShot(0, w.get(), secondClick); // in the first click's own pump
        QTest::mouseClick(w->ping[2], Qt::LeftButton);

        QVERIFY(clicked);
        QCOMPARE(after, before);
        QCOMPARE(messagesAtSecond, QStringList{"BAŞKA BİR PİNG TESTİ SÜRÜYOR"});
        QCOMPARE(m_toolkit.messages, (QStringList{"BAŞKA BİR PİNG TESTİ SÜRÜYOR", "Bağlantı var"}));
        QCOMPARE(commandsRun(), QStringList{"ping 127.0.0.10 -n 2"});
        QCOMPARE(w->gelencevap->toPlainText().count(QStringLiteral("TTL=")), 2);
        QCOMPARE(boxColour(*w), green);
        QCOMPARE(w->testsonucu->count(), 1);
        QCOMPARE(w->testsonucu->item(0)->text(), QStringLiteral("127.0.0.10 SÜRE ") + w->a->text());

        // Once the test has ended, the other button runs its own.
        m_toolkit.messages.clear();
        QTest::mouseClick(w->ping[3], Qt::LeftButton);
        QCOMPARE(m_toolkit.messages, QStringList{"Bağlantı var"});
        QCOMPARE(commandsRun().size(), 2);
        QCOMPARE(w->testsonucu->count(), 2);
    }

    // Output that comes faster than the box repaints goes in together: at the end the box holds
    // all of it in order, the reply at its very end included, and what came just before a
    // silence shows during the silence, not only once more output comes.
    void longOutputReachesTheBoxWhole()
    {
        useInterpreter("#!/bin/sh\nseq 1 40000; echo 'reply TTL=64'\n");
        auto w = shown();
        w->ip[0]->setText(QStringLiteral("127.0.0.1"));
        w->ping_Click(0);
        QStringList expected;
        for (int n = 1; n <= 40000; ++n)
            expected << QString::number(n);
        expected << QStringLiteral("reply TTL=64") << QString();
        QCOMPARE(w->gelencevap->toPlainText(), expected.join(QLatin1Char('\n')));
        QCOMPARE(m_toolkit.messages, QStringList{"Bağlantı var"});
    }
    void outputBeforeASilenceShowsDuringIt()
    {
        // Silent after "ab" until the test opens the gate, or for a minute at most.
        const QString gate = m_tools->filePath(QStringLiteral("gate"));
        useInterpreter(
            QStringLiteral("#!/bin/sh\nprintf a; sleep 0.002; printf b\n"
                           "n=0; while [ ! -e '%1' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n"
                           "printf ' TTL=64'\n")
                .arg(gate)
                .toUtf8()
                .constData());
        auto w = shown();
        w->ip[0]->setText(QStringLiteral("127.0.0.1"));
        // While the command is silent, the box must come to show what came before the silence.
        bool shownDuringSilence = false;
        QTimer watch;
        QDeadlineTimer giveUp(10000);
        connect(&watch, &QTimer::timeout, w.get(), [&] {
            shownDuringSilence = w->gelencevap->toPlainText() == QStringLiteral("ab");
            if (shownDuringSilence || giveUp.hasExpired()) {
                watch.stop();
                if (!QFile(gate).open(QIODevice::WriteOnly))
                    qWarning("the gate could not be opened");
            }
        });
        watch.start(10);
        w->ping_Click(0);
        QVERIFY2(shownDuringSilence, "what came before the silence did not show during it");
        QCOMPARE(w->gelencevap->toPlainText(), QStringLiteral("ab TTL=64"));
    }

    // The address comes from a file anyone can edit and would go into a shell command line.
    void addressThatIsNoAddressRunsNothing_data()
    {
        QTest::addColumn<QString>("address");
        const QString marker =
            QStringLiteral("/tmp/vorkasta-ping-marker-%1").arg(QCoreApplication::applicationPid());
        QTest::newRow("command separator") << "127.0.0.1;touch " + marker;
        QTest::newRow("and") << "127.0.0.1 && touch " + marker;
        QTest::newRow("pipe") << "127.0.0.1|touch " + marker;
        QTest::newRow("background") << "127.0.0.1&touch " + marker;
        QTest::newRow("redirection") << "127.0.0.1>" + marker;
        QTest::newRow("command substitution") << "$(touch " + marker + ")";
        QTest::newRow("backquotes") << "`touch " + marker + "`";
        QTest::newRow("line break") << "127.0.0.1\ntouch " + marker;
        QTest::newRow("trailing line break") << "127.0.0.1\n";
        QTest::newRow("option") << "-f";
        QTest::newRow("option before the address") << "-c 9 127.0.0.1";
        QTest::newRow("extra argument") << "127.0.0.1 -n 9";
        QTest::newRow("quotes") << "\"127.0.0.1\"";
        QTest::newRow("variable") << "$HOME";
        QTest::newRow("not ASCII") << "yazıcı.local";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks only") << "     ";
    }
    void addressThatIsNoAddressRunsNothing()
    {
        QFETCH(QString, address);
        const QString marker =
            QStringLiteral("/tmp/vorkasta-ping-marker-%1").arg(QCoreApplication::applicationPid());
        useInterpreter(loggingInterpreter);
        auto w = shown();
        w->gelencevap->setPlainText(QStringLiteral("önceki çıktı"));
        w->ip[6]->setText(address);
        w->ping_Click(6);

        QVERIFY(commandsRun().isEmpty());
        QVERIFY(!QFile::exists(marker));
        // Blanks around it are dropped, as for a good address; nothing else is.
        QString shownAddress = address;
        while (shownAddress.startsWith(QLatin1Char(' ')))
            shownAddress.remove(0, 1);
        QCOMPARE(m_toolkit.messages, QStringList{shownAddress + QStringLiteral(" GEÇERSİZ IP ADRESİ")});
        QCOMPARE(boxColour(*w), red);
        QVERIFY(w->gelencevap->toPlainText().isEmpty());
        QCOMPARE(w->a->text(), QStringLiteral("0"));
        QCOMPARE(w->testsonucu->count(), 0);
        QVERIFY(!w->ReadOutput1->Running());
    }

    void addressesThatPass()
    {
        for (const char* a : {"192.168.1.50", "10.0.0.150", "fe80::1", "::ffff:192.168.1.5", "yazici-1.local",
                              "MUTFAK", "2001:db8::42"})
            QVERIFY2(IsPingAddress(QString::fromLatin1(a)), a);
    }
};

QTEST_MAIN(tst_ping)
#include "tst_ping.moc"
