#pragma once

#include <QString>
#include <memory>
#include <sys/types.h>

// The kernel's USB printer nodes (usblp: /dev/usb/lpN) and the sysfs tree that describes them.
// Each call is the system call of the same name: its result, or -1 with errno set. A test puts
// a node in memory in their place (no USB device can be made here); the decisions stay the same.
class UsbPrinterNodes
{
public:
    virtual ~UsbPrinterNodes() = default;

    // Where sysfs is: "/sys" on a till. The printers are <root>/class/usbmisc/lpN, each with its
    // IEEE 1284 device ID in device/ieee1284_id; node lpN is /dev/usb/lpN.
    virtual QString sysfsRoot() const = 0;

    virtual int open(const QString& node, int flags) = 0;
    // LPGETSTATUS: the printer's port status byte (paper empty, selected, not error).
    virtual int portStatus(int fd, int* status) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t write(int fd, const void* bytes, size_t size) = 0;
    // Waits at most `waitMs` for input on the node: 1 when there is some, 0 when none came.
    virtual int waitForInput(int fd, int waitMs) = 0;
    virtual int close(int fd) = 0;

    // The system's nodes under /sys, for the whole run (asks that outlive a window may hold it).
    static std::shared_ptr<UsbPrinterNodes> System();
};

// LPGETSTATUS's bits as usblp passes them from the printer (USB printer class GET_PORT_STATUS):
// paper empty and selected are active high, error is active low.
namespace usblpstatus {
constexpr int PaperEmpty = 0x20;
constexpr int Selected = 0x10;
constexpr int NotError = 0x08;
} // namespace usblpstatus

// The nodes on the system calls, with the sysfs tree at `sysfsRoot`.
class SystemUsbPrinterNodes final : public UsbPrinterNodes
{
public:
    explicit SystemUsbPrinterNodes(QString sysfsRoot = QStringLiteral("/sys"));
    QString sysfsRoot() const override { return m_root; }
    int open(const QString& node, int flags) override;
    int portStatus(int fd, int* status) override;
    ssize_t read(int fd, void* buffer, size_t size) override;
    ssize_t write(int fd, const void* bytes, size_t size) override;
    int waitForInput(int fd, int waitMs) override;
    int close(int fd) override;

private:
    QString m_root;
};
