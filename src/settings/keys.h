#pragma once

#include <QString>

// The settings file's layout: every section, key and stored word the program uses, spelled
// here once.
namespace keys {

inline const QString Section = QStringLiteral("ayar");

// Printer (CUPS queue name) of slot n, 1 to 10.
inline QString Printer(int n)
{
    return QStringLiteral("MUTFAK") + QString::number(n);
}

// IP address of slot n's printer; empty for a USB printer.
inline QString Address(int n)
{
    return QStringLiteral("MUTFAKip") + QString::number(n);
}

// A slot's printer when the slot has none.
inline const QString NoPrinter = QStringLiteral("YOK");

// The customer display's COM port number and its line speed.
inline const QString DisplayPort = QStringLiteral("teraziport");
inline const QString DisplaySpeed = QStringLiteral("terazihiz");

// What follows the stored speed in the port's settings text: no parity, 8 data bits, 1 stop bit.
inline const QString DisplayLine = QStringLiteral("N,8,1");

// The till's scale: its COM port number (held as teraziport holds the display's), its line speed,
// and its protocol, one of the words of the scale protocol table ("toledo", "surekli", ...).
inline const QString ScalePort = QStringLiteral("tartiport");
inline const QString ScaleSpeed = QStringLiteral("tartihiz");
inline const QString ScaleProtocol = QStringLiteral("tartiprotokol");

// Longest value a read hands back; longer values are kept in the file and cut on reading.
inline constexpr int MaxValueLength = 254;

} // namespace keys
