#pragma once
// A till's program folder for the tests that run the executable itself, as an installer does:
// a copy of it (it finds its settings and ports/ beside itself), the ping adapter beside it, and
// the settings file. Each run ends within the limit, while this process's event loop serves
// the peers (fake printers, scales, the print server).
#include "settings/ayarmodul.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct ProgramRun
{
    int exit = -1; // -1: did not start, did not end in time, or crashed
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

class TillFolder
{
public:
    explicit TillFolder(const QString& executable)
    {
        const QString exe = this->exe();
        QFile::copy(executable, exe);
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(QFileInfo(executable).absolutePath() + QStringLiteral("/adapters"),
                    m_dir.filePath(QStringLiteral("adapters")));
    }
    QString path() const { return m_dir.path(); }
    QString exe() const { return m_dir.filePath(QStringLiteral("vorkasta")); }
    QString settings() const { return ayarmodul::SettingsPathIn(m_dir.path()); }
    void set(const QString& key, const QString& value) const
    {
        QVERIFY(ayarmodul::WriteIni(QStringLiteral("ayar"), key, value, settings()));
    }
    QString get(const QString& key) const
    {
        return ayarmodul::ReadIni(QStringLiteral("ayar"), key, settings());
    }
    QByteArray settingsBytes() const
    {
        QFile f(settings());
        return QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Started, not waited for; `wrapper` runs it (unshare -n ...).
    std::unique_ptr<QProcess> start(const QStringList& args, const QProcessEnvironment& env,
                                    const QStringList& wrapper = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        if (wrapper.isEmpty())
            p->start(exe(), args);
        else
            p->start(wrapper.first(), wrapper.mid(1) + QStringList{exe()} + args);
        return p;
    }
    ProgramRun run(const QStringList& args, const QProcessEnvironment& env,
                   const QStringList& wrapper = {}) const
    {
        const std::unique_ptr<QProcess> p = start(args, env, wrapper);
        ProgramRun o;
        if (!p->waitForStarted(10000) ||
            !QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 120000)) {
            p->kill();
            p->waitForFinished();
            return o;
        }
        o.exit = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        o.out = p->readAllStandardOutput();
        o.err = p->readAllStandardError();
        return o;
    }

private:
    QTemporaryDir m_dir;
};

// What Prometheus's own tool says of a metrics file: the text format, names and help texts.
inline bool PromtoolAccepts(const QString& file)
{
    QProcess promtool;
    promtool.setStandardInputFile(file);
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted(10000)) {
        qWarning("promtool (Debian's prometheus) is missing");
        return false;
    }
    promtool.waitForFinished(60000);
    const QByteArray said = promtool.readAll();
    if (!said.isEmpty())
        qWarning("promtool: %s", said.constData());
    return promtool.exitStatus() == QProcess::NormalExit && promtool.exitCode() == 0 && said.isEmpty();
}
