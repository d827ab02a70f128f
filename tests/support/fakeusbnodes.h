#pragma once

#include "platform/usbprinters.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>

// USB receipt printers for the tests: no USB device can be made here, so a usblp node's system
// calls are answered in memory and its sysfs tree is made in a temporary folder; the program's
// own search and decisions run on them.

// One usblp node's system calls, as a printer on it would answer them.
struct FakeNode
{
    QByteArray id;           // its IEEE 1284 device ID in sysfs
    QByteArray usbSerial;    // the USB device's own serial number file, when not empty
    bool hasNode = true;     // /dev/usb/lpN is there (the print server may hold the printer)
    int openError = 0;       // errno of open(), 0 opens
    int port = 0x18;         // LPGETSTATUS: selected, no error
    QByteArray answers;      // DLE EOT 1 to 4, one byte each; empty: it never answers
    QByteArray stale;        // waiting in the input when it is opened
    int goneAfter = -1;      // unplugged once this many answers were read
    bool backChannel = true; // false: read() is EINVAL, as usblp says for a one-way printer

    // What happened to it.
    bool opened = false;
    bool closed = false;
    QByteArray written;
    QByteArray input;
    int delivered = 0;

    bool gone() const { return goneAfter >= 0 && delivered >= goneAfter; }
};

class FakeNodes final : public UsbPrinterNodes
{
public:
    explicit FakeNodes(QString root) : m_root(std::move(root)) {}
    QMap<QString, FakeNode> nodes; // by node path

    QString sysfsRoot() const override { return m_root; }
    int open(const QString& path, int flags) override
    {
        auto it = nodes.find(path);
        if (it == nodes.end() || !it->hasNode)
            return fail(ENOENT);
        if (it->openError)
            return fail(it->openError);
        if (!(flags & O_NONBLOCK) || (flags & O_ACCMODE) != O_RDWR)
            return fail(EINVAL); // asked as the kernel would block us
        it->opened = true;
        it->input = it->stale;
        m_open.insert(100 + int(std::distance(nodes.begin(), it)), path);
        return 100 + int(std::distance(nodes.begin(), it));
    }
    int portStatus(int fd, int* status) override
    {
        FakeNode& n = node(fd);
        if (n.gone())
            return fail(ENODEV);
        *status = n.port;
        return 0;
    }
    ssize_t read(int fd, void* buffer, size_t size) override
    {
        FakeNode& n = node(fd);
        if (!n.backChannel)
            return fail(EINVAL);
        if (n.input.isEmpty())
            return fail(n.gone() ? ENODEV : EAGAIN);
        const qsizetype count = std::min<qsizetype>(qsizetype(size), n.input.size());
        std::memcpy(buffer, n.input.constData(), size_t(count));
        n.input.remove(0, count);
        n.delivered += int(count);
        return count;
    }
    ssize_t write(int fd, const void* bytes, size_t size) override
    {
        FakeNode& n = node(fd);
        const QByteArray b(static_cast<const char*>(bytes), qsizetype(size));
        n.written += b;
        if (b.size() == 3 && b[0] == 0x10 && b[1] == 0x04 && !n.gone() && b[2] >= 1 &&
            b[2] <= n.answers.size())
            n.input += n.answers[b[2] - 1];
        return ssize_t(size);
    }
    int waitForInput(int fd, int waitMs) override
    {
        FakeNode& n = node(fd);
        if (!n.input.isEmpty() || n.gone())
            return 1;
        QThread::msleep(std::min(waitMs, 20)); // poll() would sleep; the caller asks again
        return 0;
    }
    int close(int fd) override
    {
        node(fd).closed = true;
        m_open.remove(fd);
        return 0;
    }

private:
    static int fail(int error)
    {
        errno = error;
        return -1;
    }
    FakeNode& node(int fd) { return nodes[m_open.value(fd)]; }

    QString m_root;
    QMap<int, QString> m_open;
};

// A sysfs tree as the kernel lays one out for USB printers: class/usbmisc/lpN/device is the
// printer's interface, whose parent is the USB device with its serial number.
bool makeSysfs(const QString& root, const QList<FakeNode>& printers);
