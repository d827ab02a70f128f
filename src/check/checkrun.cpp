#include "check/checkrun.h"

#include "check/escposstatus.h"
#include "console/pingaddress.h"
#include "console/printfollower.h"
#include "display/displaysession.h"
#include "platform/mscomm.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "platform/screens.h"
#include "platform/serialport.h"
#include "settings/ayarmodul.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

namespace check {

namespace {

const QString section = QStringLiteral("ayar");

QString stateWord(int state)
{
    switch (state) {
    case 3:
        return QStringLiteral("boşta");
    case 4:
        return QStringLiteral("yazdırıyor");
    case 5:
        return QStringLiteral("durdu");
    default:
        return QStringLiteral("durumu %1").arg(state);
    }
}

// What the print server says of a queue, judged: a stopped queue or one refusing jobs fails, an
// "-error" reason fails, a "-warning" reason warns.
DeviceResult judgeQueue(int slot, const QString& name, const QueueState& q)
{
    DeviceResult r{.kind = QStringLiteral("printer"), .slot = slot, .target = name};
    if (!q.ok) {
        r.word = name + QStringLiteral(" YAZICISI DENETLENEMEDİ");
        r.reason = q.reason;
        return r;
    }
    if (!q.found) {
        r.word = r.reason = name + QStringLiteral(" YAZICISI BULUNAMADI");
        return r;
    }
    QStringList detail{stateWord(q.state),
                       q.accepting ? QStringLiteral("iş kabul ediyor") : QStringLiteral("iş kabul etmiyor")};
    if (!q.reasons.isEmpty())
        detail << q.reasons.join(QLatin1Char(','));
    if (!q.message.isEmpty())
        detail << q.message;
    r.detail = detail.join(QStringLiteral(", "));
    QStringList errors, warnings;
    if (q.state == 5)
        errors << QStringLiteral("kuyruk durduruldu");
    if (!q.accepting)
        errors << QStringLiteral("kuyruk iş kabul etmiyor");
    for (const QString& reason : q.reasons) {
        if (reason.endsWith(QLatin1String("-error")))
            errors << reason;
        else if (reason.endsWith(QLatin1String("-warning")))
            warnings << reason;
    }
    r.ok = errors.isEmpty();
    r.warning = !warnings.isEmpty();
    r.reason = (errors + warnings).join(QStringLiteral(", "));
    r.word = r.ok ? QStringLiteral("YAZICI HAZIR") : name + QStringLiteral(" YAZICISI HAZIR DEĞİL");
    return r;
}

QString lastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

} // namespace

DeviceSettings DeviceSettings::Read()
{
    using ayarmodul::ReadIni;
    const QString file = ayarmodul::SettingsPath();
    DeviceSettings s;
    for (int n = 1; n <= 10; ++n) {
        s.printer[n - 1] = ReadIni(section, QStringLiteral("MUTFAK%1").arg(n), file);
        s.address[n - 1] = ReadIni(section, QStringLiteral("MUTFAKip%1").arg(n), file);
    }
    s.port = ReadIni(section, QStringLiteral("teraziport"), file);
    s.speed = ReadIni(section, QStringLiteral("terazihiz"), file);
    return s;
}

struct CheckRun::Ping
{
    int index = 0;
    int slot = 0;
    QString address;
    std::unique_ptr<RunningCommand> command;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> poll; // for a command without a descriptor to watch
    QByteArray output;
    QElapsedTimer timer;
    bool started = false;
    std::optional<bool> found;
    qint64 ms = 0;
    std::unique_ptr<StatusProbe> probe;
};

CheckRun::CheckRun(Services services, Plan plan) : m_services(services), m_plan(std::move(plan))
{
    m_pool.setMaxThreadCount(4);
}

CheckRun::~CheckRun()
{
    m_pool.waitForDone();
}

bool CheckRun::workersIdle()
{
    return m_pool.waitForDone(1000);
}

QList<DeviceResult> CheckRun::run(const DeviceSettings& settings)
{
    const auto add = [this](const DeviceResult& r, bool pending) {
        m_results << r;
        m_done << !pending;
        m_pending += pending;
        return int(m_results.size() - 1);
    };

    if (m_plan.areas.contains(Area::Printers)) {
        struct Job
        {
            int index, slot;
            QString name;
        };
        QList<Job> jobs;
        for (int n = 1; n <= 10; ++n) {
            const QString& name = settings.printer[n - 1];
            if (name.isEmpty() || name == QLatin1String("YOK"))
                continue;
            jobs << Job{add({.kind = QStringLiteral("printer"), .slot = n, .target = name}, true), n, name};
        }
        // One worker asks about every queue in turn: the printing service keeps a current
        // printer and open documents, so it is never used from two threads at once.
        if (!jobs.isEmpty()) {
            Printing* printing = m_services.printing;
            const bool print = m_plan.print;
            const QString receipt = m_plan.receipt;
            m_pool.start([this, jobs, printing, print, receipt] {
                for (const Job& job : jobs) {
                    QElapsedTimer t;
                    t.start();
                    DeviceResult r = judgeQueue(job.slot, job.name, printing->queueState(job.name));
                    int submitted = 0;
                    if (print && r.ok) {
                        printing->setCurrentPrinter(job.name);
                        PrintResult printed = printing->printText(receipt);
                        if (printed)
                            printed = printing->endDocument();
                        if (!printed) {
                            r.ok = false;
                            r.word = job.name + QStringLiteral(" YAZICISINA YAZDIRILAMADI");
                            r.reason = printed.reason;
                        } else {
                            r.word = QStringLiteral("FİŞ KUYRUĞA VERİLDİ");
                            submitted = printed.job;
                        }
                    }
                    r.ms = t.elapsed();
                    QMetaObject::invokeMethod(
                        this,
                        [this, index = job.index, r, name = job.name, submitted] {
                            if (submitted == 0)
                                complete(index, r);
                            else
                                followJob(index, r, name, submitted);
                        },
                        Qt::QueuedConnection);
                }
            });
        }
    }

    if (m_plan.areas.contains(Area::Network)) {
        for (int n = 1; n <= 10; ++n) {
            const QString address = BlanksTrimmed(settings.address[n - 1]);
            if (address.isEmpty())
                continue;
            if (!IsPingAddress(address)) {
                add({.kind = QStringLiteral("network"),
                     .slot = n,
                     .target = address,
                     .reason = address + QStringLiteral(" GEÇERSİZ IP ADRESİ")},
                    false);
                continue;
            }
            startPing(add({.kind = QStringLiteral("network"), .slot = n, .target = address}, true), n,
                      address);
        }
    }

    if (m_plan.areas.contains(Area::Display) && !(settings.port.isEmpty() && settings.speed.isEmpty())) {
        const std::optional<int> number = StoredPortNumber(settings.port);
        const QString target = number ? QStringLiteral("COM%1").arg(*number) : settings.port;
        if (!number || *number < 1) {
            add({.kind = QStringLiteral("display"),
                 .target = target,
                 .reason =
                     QStringLiteral("teraziport geçerli bir port numarası değil: \"%1\"").arg(settings.port),
                 .word = QStringLiteral(" COM PORT AÇILAMADI").trimmed()},
                false);
        } else {
            const int index = add({.kind = QStringLiteral("display"), .target = target}, true);
            SerialPorts* serial = m_services.serial;
            const QString speed = settings.speed;
            const QStringList lines = m_plan.print ? m_plan.displayLines : QStringList();
            m_pool.start([this, index, serial, target, speed, lines, n = *number] {
                DeviceResult r{.kind = QStringLiteral("display"), .target = target};
                QElapsedTimer t;
                t.start();
                std::unique_ptr<SerialPort> port = serial->MakePort();
                SerialResult s = port->CommPort(n);
                if (s)
                    s = port->Settings(speed + QStringLiteral("N,8,1"));
                if (s)
                    s = port->PortOpen(true);
                // The driver may quietly keep another speed; the display would show garbage.
                if (s)
                    if (auto* mscomm = dynamic_cast<MSComm*>(port.get()))
                        if (const std::optional<int> held = mscomm->LineSpeed();
                            held && speed.toInt() > 0 && *held != speed.toInt())
                            s = SerialResult::failed(
                                QStringLiteral("port %1 hızını almadı, %2 hızında").arg(speed).arg(*held));
                for (const QString& line : lines)
                    if (s)
                        s = port->Output(line);
                const SerialResult closed = port->PortOpen(false);
                if (s)
                    s = closed;
                r.ms = t.elapsed();
                r.ok = bool(s);
                r.reason =
                    s.permissionDenied ? s.reason + QStringLiteral(". ") + SerialPermissionFix() : s.reason;
                r.word =
                    s ? (lines.isEmpty() ? QStringLiteral("PORT AÇILDI") : QStringLiteral("EKRANA YAZILDI"))
                      : QStringLiteral("COM PORT AÇILAMADI");
                r.detail = speed + QStringLiteral("N,8,1");
                QMetaObject::invokeMethod(
                    this, [this, index, r] { complete(index, r); }, Qt::QueuedConnection);
            });
        }
    }

    if (m_plan.areas.contains(Area::Monitors)) {
        DeviceResult r{.kind = QStringLiteral("monitors")};
        if (!m_services.screens) {
            // Over SSH there is no screen to count; that is no fault of the till.
            r.ok = true;
            r.target = QStringLiteral("denetlenmedi");
            r.reason = m_services.whyNoScreens;
            r.word = QStringLiteral("DENETLENMEDİ");
        } else {
            QElapsedTimer t;
            t.start();
            const std::vector<MonitorInfo> monitors = m_services.screens->monitors();
            r.ms = t.elapsed();
            r.target = QString::number(monitors.size());
            QStringList bounds;
            for (const MonitorInfo& m : monitors)
                bounds << QStringLiteral("%1x%2%3%4%5%6%7")
                              .arg(m.rect.width())
                              .arg(m.rect.height())
                              .arg(m.rect.x() < 0 ? QString() : QStringLiteral("+"))
                              .arg(m.rect.x())
                              .arg(m.rect.y() < 0 ? QString() : QStringLiteral("+"))
                              .arg(m.rect.y())
                              .arg(m.primary ? QStringLiteral(" (birincil)") : QString());
            r.detail = bounds.join(QStringLiteral(", "));
            r.ok = !monitors.empty();
            r.word = QStringLiteral("TOPLAM %1 ADET EKRAN BULUNDU").arg(monitors.size());
            if (!r.ok)
                r.reason = r.word;
        }
        add(r, false);
    }

    if (m_pending > 0) {
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(m_plan.timeoutMs, this, &CheckRun::timeUp);
        loop.exec();
        m_loop = nullptr;
    }
    return m_results;
}

// A job in the queue is not yet a receipt: the check waits, as the window's test does, until the
// print server records how it ended (or the check's own time is up).
void CheckRun::followJob(int index, const DeviceResult& handedOff, const QString& printer, int job)
{
    auto* follower = new PrintFollower(*m_services.printing, printer, job, PrintFollower::DefaultLimit, this);
    connect(follower, &PrintFollower::finished, this,
            [this, index, handedOff, printer, follower](bool printed, const QString& reason) {
                follower->deleteLater();
                DeviceResult r = handedOff;
                if (printed) {
                    r.word = QStringLiteral("FİŞ BASILDI");
                } else {
                    r.ok = false;
                    r.word = printer + QStringLiteral(" YAZICISI FİŞİ BASAMADI");
                    r.reason = reason;
                }
                complete(index, r);
            });
}

void CheckRun::complete(int index, const DeviceResult& result)
{
    if (index < 0 || index >= m_results.size() || m_done[index])
        return; // came after the time was up
    m_results[index] = result;
    m_done[index] = true;
    if (--m_pending == 0 && m_loop)
        m_loop->quit();
}

void CheckRun::startPing(int index, int slot, const QString& address)
{
    auto ping = std::make_unique<Ping>();
    Ping& p = *ping;
    p.index = index;
    p.slot = slot;
    p.address = address;
    p.timer.start();
    // The same command and adapter as the window's network test.
    Processes::Started started =
        m_services.processes->start(QStringLiteral("ping ") + address + QStringLiteral(" -n 2"));
    if (!started.command) {
        p.found = false;
        p.output = QStringLiteral("komut başlatılamadı: hata %1").arg(started.error).toLocal8Bit();
    } else {
        p.command = std::move(started.command);
        p.started = true;
        const int fd = p.command->descriptor();
        if (fd >= 0) {
            p.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            connect(p.notifier.get(), &QSocketNotifier::activated, this, [this, &p] { pingOutput(p); });
        } else {
            p.poll = std::make_unique<QTimer>();
            connect(p.poll.get(), &QTimer::timeout, this, [this, &p] { pingOutput(p); });
            p.poll->start(20);
        }
        // The printer's own status, asked at the same time.
        p.probe = std::make_unique<StatusProbe>(address, m_plan.statusPort, m_plan.statusLimitMs);
        connect(p.probe.get(), &StatusProbe::finished, this, [this, &p] { finishPing(p); });
    }
    m_pings.push_back(std::move(ping));
    if (p.found) // nothing was started: the result is known now, after the loop starts
        QTimer::singleShot(0, this, [this, &p] { finishPing(p); });
}

// Called from the notifier's own signal: it is switched off here and deleted with the run.
void CheckRun::stopWatching(Ping& p)
{
    if (p.notifier)
        p.notifier->setEnabled(false);
    if (p.poll)
        p.poll->stop();
}

void CheckRun::pingOutput(Ping& p)
{
    if (!p.command)
        return;
    QByteArray chunk;
    for (;;) {
        const RunningCommand::Read r = p.command->read(chunk, 256);
        if (r == RunningCommand::Read::Data) {
            p.output += chunk;
            continue;
        }
        if (r == RunningCommand::Read::Ended)
            pingEnded(p);
        return;
    }
}

void CheckRun::pingEnded(Ping& p)
{
    p.ms = p.timer.elapsed();
    stopWatching(p);
    p.command.reset(); // closes the pipe and reaps the child
    p.found = p.output.contains("TTL");
    finishPing(p);
}

// Reported once both the ping and the status request have ended.
void CheckRun::finishPing(Ping& p)
{
    // An address that does not answer needs no status; one that does waits for it.
    if (!p.found || (*p.found && p.probe && !p.probe->done()))
        return;
    DeviceResult r{.kind = QStringLiteral("network"), .slot = p.slot, .target = p.address};
    if (!*p.found) {
        r.ms = p.started ? std::optional<qint64>(p.ms) : std::nullopt;
        r.reason = p.address + QStringLiteral(" Nolu IP Bağlantı kurulamadı");
        r.detail = lastLine(p.output);
        complete(p.index, r);
        return;
    }
    r.ms = p.ms;
    r.ok = true;
    r.word = QStringLiteral("Bağlantı var");
    const PrinterStatus s = p.probe->status();
    QStringList errors;
    if (!s.answered) {
        r.warning = true;
        r.reason = QStringLiteral("yazıcı durumu bilinmiyor: ") + s.unknownWhy;
    } else {
        if (s.paperEnd)
            errors << QStringLiteral("KAĞIT BİTTİ");
        if (s.coverOpen)
            errors << QStringLiteral("KAPAK AÇIK");
        if (s.error)
            errors << QStringLiteral("YAZICI HATA BİLDİRİYOR");
        if (s.offline && errors.isEmpty())
            errors << QStringLiteral("YAZICI ÇEVRİMDIŞI");
        if (!errors.isEmpty()) {
            r.ok = false;
            r.reason = errors.join(QStringLiteral(", "));
        } else if (s.paperNearEnd) {
            r.warning = true;
            r.reason = QStringLiteral("KAĞIT AZALDI");
        } else {
            r.detail = QStringLiteral("yazıcı hazır");
        }
    }
    complete(p.index, r);
}

void CheckRun::timeUp()
{
    const QString why = QStringLiteral("zaman aşımı: %1 sn içinde bitmedi").arg(m_plan.timeoutMs / 1000);
    for (auto& p : m_pings) {
        if (p->command) {
            // The ping would go on for seconds unread: end it, and let the pipe close reap it.
            ::kill(pid_t(p->command->pid()), SIGTERM);
            stopWatching(*p);
            p->command.reset();
        }
        p->probe.reset();
    }
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (m_done[i])
            continue;
        m_results[i].ok = false;
        m_results[i].reason = why;
        m_done[i] = true;
    }
    m_pending = 0;
    if (m_loop)
        m_loop->quit();
}

DeviceResult CheckRun::openDrawer(int slot, const QString& queue)
{
    DeviceResult r{.kind = QStringLiteral("drawer"), .slot = slot, .target = queue};
    QElapsedTimer t;
    t.start();
    // ESC p 0 25 250: a pulse on pin 2 of the drawer kick-out connector, 50 ms on, 500 ms off.
    static const QByteArray pulse("\x1bp\x00\x19\xfa", 5);
    const PrintResult sent = m_services.printing->sendRaw(queue, pulse);
    r.ms = t.elapsed();
    r.ok = bool(sent);
    r.reason = sent.reason;
    r.word = sent ? QStringLiteral("ÇEKMECE AÇ KOMUTU GÖNDERİLDİ")
                  : queue + QStringLiteral(" YAZICISINA GÖNDERİLEMEDİ");
    return r;
}

} // namespace check
