// Another program at the till that holds a serial port, the way Qt programs do (a lock file
// under the device's name and exclusive mode), until its standard input closes or it is killed.
// With "try" it only tries to open the port and says whether that worked.
#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("busy %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    if (argc > 2 && QByteArray(argv[2]) == "try")
        return 0;
    while (std::getchar() != EOF) {
    }
    return 0;
}
