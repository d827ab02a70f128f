// The display's port as a till user sees it: a pty that only the dialout group may open, and
// the display test run by a user of its own, without and with that group.
#include "support/portholder.h"
#include "support/ptypair.h"
#include "support/settingsfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString comFailure = QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");
const QString scanDone = QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN");

// A user made for this test alone, in no group but nogroup, removed again at the end.
class ThrowawayUser
{
public:
    ThrowawayUser()
    {
        const QString name = QStringLiteral("vkperm%1")
                                 .arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
        // Another run may hold the lock on /etc/passwd for a moment.
        for (int attempt = 0; attempt < 20 && m_name.isEmpty(); ++attempt) {
            if (QProcess::execute(QStringLiteral("useradd"),
                                  {"--no-create-home", "--no-user-group", "--gid", "nogroup", "--shell",
                                   "/usr/sbin/nologin", name}) == 0)
                m_name = name;
            else
                QThread::msleep(250);
        }
        if (const passwd* p = m_name.isEmpty() ? nullptr : ::getpwnam(m_name.toLocal8Bit().constData())) {
            m_uid = p->pw_uid;
            m_gid = p->pw_gid;
        }
    }
    ~ThrowawayUser()
    {
        if (!m_name.isEmpty())
            QProcess::execute(QStringLiteral("userdel"), {m_name});
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

private:
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

} // namespace

class tst_serialpermission : public QObject
{
    Q_OBJECT
    std::unique_ptr<ThrowawayUser> m_user;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SettingsFolder> m_folder;
    std::unique_ptr<PtyPair> m_pair;
    gid_t m_dialout = 0;

    // A program as the test's user, with the dialout group or without; what it wrote, once it
    // ended with status 0.
    QByteArray runAsUser(bool inDialout, const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("setpriv"),
                QStringList{"--reuid", QString::number(m_user->uid()), "--regid",
                            QString::number(m_user->gid()),
                            inDialout ? QStringLiteral("--groups=%1").arg(m_dialout)
                                      : QStringLiteral("--clear-groups"),
                            "--", program} +
                    args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            qWarning("%s did not end", qPrintable(program));
            return {};
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("%s ended with %d", qPrintable(program), p.exitCode());
            return {};
        }
        return p.readAllStandardOutput();
    }

    // The display test and the scan as the test's user.
    QJsonObject runAsUser(bool inDialout)
    {
        const QByteArray out = runAsUser(inDialout, QStringLiteral(PERMISSION_DRIVER), {m_folder->path()});
        if (out.isEmpty())
            return {{"error", "the driver failed"}};
        return QJsonDocument::fromJson(out).object();
    }

    // The program in the settings folder, where it finds ports/, runnable by the test's user.
    QString programInFolder()
    {
        const QString exe = m_folder->path() + QStringLiteral("/vorkasta");
        if (!QFile::copy(QStringLiteral(VORKASTA_EXE), exe) ||
            !QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther))
            return {};
        return exe;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: it makes a user of its own and gives a pty to the dialout group");
        const group* g = ::getgrnam("dialout");
        QVERIFY(g);
        m_dialout = g->gr_gid;
        m_user = std::make_unique<ThrowawayUser>();
        QVERIFY2(!m_user->name().isEmpty() && m_user->uid() != 0, "useradd failed");
        m_home = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chown(QFile::encodeName(m_home->path()).constData(), m_user->uid(), m_user->gid()), 0);
    }
    void cleanupTestCase()
    {
        m_home.reset();
        m_user.reset();
    }
    void init()
    {
        m_folder = std::make_unique<SettingsFolder>();
        m_pair = std::make_unique<PtyPair>();
        QVERIFY2(m_pair->error().isEmpty(), qPrintable(m_pair->error()));
        QVERIFY(QFile::setPermissions(
            m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // The link goes straight to the device: the pair's own folder is the test's alone.
        QVERIFY(QDir(m_folder->path()).mkpath("ports"));
        QVERIFY(QFile::link(m_pair->programDevice(), m_folder->path() + "/ports/COM1"));
        const QByteArray device = QFile::encodeName(m_pair->programDevice());
        QCOMPARE(::chown(device.constData(), 0, m_dialout), 0);
        QCOMPARE(::chmod(device.constData(), 0660), 0);
        m_folder->set("teraziport", "1");
        m_folder->set("terazihiz", "9600");
    }
    void cleanup()
    {
        m_pair.reset();
        m_folder.reset();
    }

    // Refused by the device's mode: the usual message and a line that names the user and the fix.
    // The scan lists no port, as before, and says nothing of the permission.
    void userOutsideDialoutIsToldWhy()
    {
        const QJsonObject r = runAsUser(false);
        const QString advice =
            QStringLiteral(
                "Bu kullanıcının seri porta erişim izni yok: %1 kullanıcısını dialout grubuna ekleyin "
                "(sudo adduser %1 dialout) ve oturumu yeniden açın.")
                .arg(m_user->name());
        QCOMPARE(r["messages"].toArray(), (QJsonArray{comFailure + "\n" + advice, scanDone}));
        QCOMPARE(r["scan"].toArray(), QJsonArray());
        QCOMPARE(m_pair->readAll(), QByteArray());
    }

    // The same user in dialout: the port opens and the display gets its lines.
    void userInDialoutWrites()
    {
        const QJsonObject r = runAsUser(true);
        QCOMPARE(r["messages"].toArray(), QJsonArray{scanDone});
        QCOMPARE(r["scan"].toArray(), QJsonArray{"1"});
        QCOMPARE(m_pair->read(40), QByteArray("ULKER KEK 3,65 TL.  TOPLAM : 12,95 TL.  "));
    }

    // --ports tells a port this user may not open from one another program holds, and names the
    // fix below the table.
    void portsListTellsPermissionApart_data()
    {
        QTest::addColumn<bool>("inDialout");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("state");
        QTest::newRow("outside dialout") << false << false << false << true << "İZİN YOK. ";
        QTest::newRow("in dialout") << true << false << false << false << "BOŞ";
        QTest::newRow("in dialout, held by another program")
            << true << true << true << false << "KULLANIMDA. ";
    }
    void portsListTellsPermissionApart()
    {
        QFETCH(bool, inDialout);
        QFETCH(bool, held);
        QFETCH(bool, busy);
        QFETCH(bool, denied);
        QFETCH(QString, state);
        std::unique_ptr<PortHolder> holder;
        if (held) {
            holder = std::make_unique<PortHolder>(m_pair->programDevice());
            QCOMPARE(holder->said(), QByteArray("held"));
        }
        const QString exe = programInFolder();
        QVERIFY(!exe.isEmpty());
        const QJsonArray ports =
            QJsonDocument::fromJson(runAsUser(inDialout, exe, {"--ports", "--json"}))["ports"].toArray();
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0]["com"].toInt(), 1);
        QCOMPARE(ports[0]["busy"].toBool(), busy);
        QCOMPARE(ports[0]["denied"].toBool(), denied);
        // Qt's own words stay out of the reason people read.
        QCOMPARE(ports[0]["detail"].toString().isEmpty(), !busy && !denied);
        if (busy || denied)
            QVERIFY(!ports[0]["reason"].toString().contains(ports[0]["detail"].toString()));

        // The port's line ends in its state (and why); the fix comes once, below the table.
        const QStringList lines = QString::fromUtf8(runAsUser(inDialout, exe, {"--ports"})).split('\n');
        QVERIFY2(lines.size() > 2 && lines[1].startsWith("COM1  "), qPrintable(lines.join('\n')));
        const QString why =
            held ? "başka bir program kullanıyor. O programı kapatıp yeniden test edin." : ") açılamadı.";
        QVERIFY2(lines[1].contains("  " + state) &&
                     (state == "BOŞ" ? lines[1].endsWith(state) : lines[1].endsWith(why)),
                 qPrintable(lines[1]));
        const QString fix =
            QStringLiteral(
                "Bu kullanıcının seri porta erişim izni yok: %1 kullanıcısını dialout grubuna ekleyin "
                "(sudo adduser %1 dialout) ve oturumu yeniden açın.")
                .arg(m_user->name());
        QCOMPARE(lines.mid(2), (denied ? QStringList{fix, ""} : QStringList{""}));
    }

    // A missing port or one another program holds is no matter of permission.
    void otherFailuresSayNothingOfPermission_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("no such port") << "absent";
        QTest::newRow("held by another program") << "held";
    }
    void otherFailuresSayNothingOfPermission()
    {
        QFETCH(QString, fixture);
        std::unique_ptr<PortHolder> holder;
        if (fixture == "absent")
            m_folder->set("teraziport", "2");
        else {
            holder = std::make_unique<PortHolder>(m_pair->programDevice());
            QCOMPARE(holder->said(), QByteArray("held"));
        }
        const QJsonObject r = runAsUser(true);
        QVERIFY2(!r.contains("error"), qPrintable(r["error"].toString()));
        QCOMPARE(r["messages"].toArray(), (QJsonArray{comFailure, scanDone}));
        QCOMPARE(m_pair->readAll(), QByteArray());
    }
};

QTEST_MAIN(tst_serialpermission)
#include "tst_serialpermission.moc"
