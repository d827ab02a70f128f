// The scale on pty pairs. A weight read from a fake scale (nci, 9600 8N1), from the stored
// settings until the verdict, against a minimal termios reader of the same exchange: open, set
// 9600 8N1, send W CR, read up to ETX, close. (A pty cannot hold 7E1: its driver keeps 8 data bits
// and no parity whatever is set, so the row uses a protocol at 8N1.) And the search over three silent ports,
// every step run, against the sum of its listening windows.
#include "abrun.h"
#include "base/programfolder.h"
#include "devices/scaleread.h"
#include "devices/scalesearch.h"
#include "platform/mscomm.h"
#include "support/fakescale.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The exchange as a few lines of termios do it.
QByteArray minimalRead(const QByteArray& device)
{
    QByteArray got;
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return got;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    ::cfsetspeed(&t, B9600);
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIFLUSH);
    if (::write(fd, "W\r", 2) == 2) {
        while (!got.endsWith('\x03')) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
    }
    ::close(fd);
    return got;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    std::vector<std::unique_ptr<PtyPair>> pairs;
    for (int n = 1; n <= 3; ++n) {
        pairs.push_back(std::make_unique<PtyPair>());
        if (!pairs.back()->error().isEmpty() || !pairs.back()->linkAs(dir.path(), n)) {
            std::fprintf(stderr, "no pty pair: %s\n", qPrintable(pairs.back()->error()));
            return 2;
        }
    }
    MSCommPorts ports;
    bool met = true;
    // Each opening takes the port's lock in /run/lock: the rows' names say which file system holds it.
    const std::string lock = argc > 1 ? argv[1] : "disk";

    {
        const FakeWeight weight{FakeWeight::Kind::Stable, "1.234"};
        FakeScale scale(*pairs[0], FakeScale::Protocol::Nci, devices::LineOf(9600, devices::Framing::EightN1),
                        {weight});
        ayarmodul::DeviceSettings stored;
        stored.scalePort = "1";
        stored.scaleSpeed = "9600";
        stored.scaleProtocol = "nci";
        const auto console = [&] {
            devices::Verdict v;
            const double ms = bench::millisecondsOf([&] { v = devices::CheckScale(ports, stored); });
            if (v.message != QStringLiteral("TERAZİ OKUNDU: 1,234 kg"))
                std::fprintf(stderr, "scale reading failed: %s\n", qPrintable(v.message));
            return ms;
        };
        const QByteArray device = QFile::encodeName(pairs[0]->programDevice());
        const auto reference = [&] {
            QByteArray got;
            const double ms = bench::millisecondsOf([&] { got = minimalRead(device); });
            if (got != FakeScale::Frame(FakeScale::Protocol::Nci, weight))
                std::fprintf(stderr, "the reference read %s\n", got.toHex().constData());
            return ms;
        };
        met = bench::compare(("Scale reading (nci, 9600 8N1, lock on " + lock + ")").c_str(), "ms", console,
                             reference, {1.5, 0, 0}, 15, 2) &&
              met;
    }

    {
        std::vector<std::unique_ptr<FakeScale>> silent;
        for (const auto& pair : pairs)
            silent.push_back(std::make_unique<FakeScale>(*pair, FakeScale::Protocol::Mute,
                                                         devices::LineOf(9600, devices::Framing::EightN1),
                                                         QList<FakeWeight>{}));
        devices::ScaleSearchOptions options;
        options.ports = {1, 2, 3};
        options.listenMs = 50;
        options.answerMs = 50;
        std::atomic<bool> stop{false};
        int steps = 0;
        const auto console = [&] {
            devices::ScaleSearchResult r;
            const double ms = bench::millisecondsOf([&] {
                r = devices::SearchScales(ports, options, stop,
                                          [&](const devices::ScaleSearchProgress& p) { steps = p.total; });
            });
            if (!r.found.isEmpty() || !r.skipped.isEmpty() || r.stopped || r.timedOut)
                std::fprintf(stderr, "the search did not search three silent ports\n");
            return ms;
        };
        const QByteArray device = QFile::encodeName(pairs[0]->programDevice());
        const auto reference = [&] {
            // Every window the search listens in, one after the other, on an open port.
            const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            const double ms = bench::millisecondsOf([&] {
                for (int i = 0; i < steps; ++i) {
                    pollfd p{fd, POLLIN, 0};
                    ::poll(&p, 1, options.listenMs);
                }
            });
            ::close(fd);
            return ms;
        };
        met = bench::compare(
                  ("Scale search (3 silent ports, 96 windows of 50 ms, lock on " + lock + ")").c_str(), "ms",
                  console, reference, {1.2, 0, 0}, 5, 1) &&
              met;
    }
    return met ? 0 : 1;
}
