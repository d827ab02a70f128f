#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// The fleet playbook run on tills that this machine stands in for (ansible_connection: local).
struct FleetRun
{
    bool started = false; // ansible-playbook could be started
    int exit = -1;
    QByteArray log;
    QString report; // the folder the playbook writes fleet.csv and fleet.html into
};

// `vars` are more group variables and `hosts` the inventory's host lines, both as YAML lines
// indented by four blanks. Everything ansible writes stays under `folder`.
inline FleetRun RunFleetPlaybook(const QString& playbook, const QString& folder, const QString& vars,
                                 const QString& hosts, QProcessEnvironment env)
{
    FleetRun run;
    const QDir dir(folder);
    const QString inventory = dir.filePath(QStringLiteral("inventory.yml"));
    QFile f(inventory);
    if (!f.open(QIODevice::WriteOnly))
        return run;
    f.write((QStringLiteral("tills:\n"
                            "  vars:\n"
                            "    ansible_connection: local\n"
                            "    ansible_python_interpreter: /usr/bin/python3\n") +
             vars + QStringLiteral("  hosts:\n") + hosts)
                .toUtf8());
    f.close();
    env.insert(QStringLiteral("ANSIBLE_HOME"), dir.filePath(QStringLiteral("ansible")));
    env.insert(QStringLiteral("ANSIBLE_LOCAL_TEMP"), dir.filePath(QStringLiteral("ansible/tmp")));
    env.insert(QStringLiteral("ANSIBLE_REMOTE_TEMP"), dir.filePath(QStringLiteral("ansible/tmp")));
    env.insert(QStringLiteral("ANSIBLE_NOCOLOR"), QStringLiteral("1"));
    run.report = dir.filePath(QStringLiteral("report"));
    QProcess ansible;
    ansible.setProcessEnvironment(env);
    ansible.setProcessChannelMode(QProcess::MergedChannels);
    ansible.start(
        QStringLiteral("ansible-playbook"),
        {QStringLiteral("-i"), inventory, playbook, QStringLiteral("-e"), "fleet_report_dir=" + run.report});
    run.started = ansible.waitForStarted(10000);
    if (!run.started)
        return run;
    // The event loop goes on meanwhile: the test's own listeners may be what the checks ask.
    if (!QTest::qWaitFor([&] { return ansible.state() == QProcess::NotRunning; }, 240000)) {
        ansible.kill();
        ansible.waitForFinished(10000);
    }
    run.log = ansible.readAll();
    run.exit = ansible.exitStatus() == QProcess::NormalExit ? ansible.exitCode() : -1;
    return run;
}
