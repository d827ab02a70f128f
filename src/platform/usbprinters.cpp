#include "platform/usbprinters.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::shared_ptr<UsbPrinterNodes> UsbPrinterNodes::System()
{
    // Never destroyed: an ask still running while the program ends may hold it.
    static const auto* nodes =
        new std::shared_ptr<UsbPrinterNodes>(std::make_shared<SystemUsbPrinterNodes>());
    return *nodes;
}

SystemUsbPrinterNodes::SystemUsbPrinterNodes(QString sysfsRoot) : m_root(std::move(sysfsRoot)) {}

int SystemUsbPrinterNodes::open(const QString& node, int flags)
{
    return ::open(QFile::encodeName(node).constData(), flags | O_CLOEXEC | O_NOCTTY);
}

int SystemUsbPrinterNodes::portStatus(int fd, int* status)
{
    return ::ioctl(fd, LPGETSTATUS, status);
}

ssize_t SystemUsbPrinterNodes::read(int fd, void* buffer, size_t size)
{
    return ::read(fd, buffer, size);
}

ssize_t SystemUsbPrinterNodes::write(int fd, const void* bytes, size_t size)
{
    return ::write(fd, bytes, size);
}

int SystemUsbPrinterNodes::waitForInput(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, waitMs);
    if (n <= 0)
        return n;
    // An error or a hang-up shows at the read that follows.
    return 1;
}

int SystemUsbPrinterNodes::close(int fd)
{
    return ::close(fd);
}
