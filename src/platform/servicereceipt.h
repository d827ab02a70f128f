#pragma once

#include "platform/escpos.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The service receipt: what an installer prints to see the faults a sample receipt hides: dead
// dots of the print head, a cutter that jams, the wrong code page, codes the printer cannot draw.
// Every command is built from its parts here, so its lengths and sizes are right by construction.
namespace escpos {

// What the printer says of itself (its IEEE 1284 device ID), where it was asked.
struct PrinterIdentity
{
    QString make, model, serial;
};

// The widths of the usual heads in dots: 58 mm paper, then 80 mm.
inline constexpr int KnownDots[] = {384, 512, 576};
inline constexpr int DefaultDots = 576;

// The width a queue's vorkasta-dots-default option names ("384", "512", "576"); nothing for an
// empty or unknown value.
std::optional<int> DotsNamed(const QString& option);

// The code page's name as the receipt prints it: "PC857", "WPC1254", "UTF-8" (plain text
// prints as PC857).
QString CodePageName(Encoding encoding);

enum class Font
{
    A, // 12 dots a character
    B, // 9 dots a character, the small font
};

// Characters on one line of a head `dots` wide, in the font at the given width multiple.
int Columns(int dots, Font font, int widthTimes = 1);

// The text in lines of at most `columns` characters, broken between words where it can.
QStringList Wrap(const QString& text, int columns);

// GS v 0: a raster image of equally wide rows, one byte for eight dots, the left dot in the
// high bit; nothing when the rows are empty, of unequal width or beyond what the command holds.
std::optional<QByteArray> Raster(const QList<QByteArray>& rows);

// The head's test patterns, `dots` wide: a full-width black band, and full-width black bars of
// falling heights with white between them. A dead dot leaves a white line through every one.
QByteArray HeadBand(int dots);
QByteArray HeadBars(int dots);

// GS ( k: the text as a QR code (model 2, error level M, `moduleDots` dots a module), centred;
// nothing when it is empty or longer than the store command holds.
std::optional<QByteArray> QrCode(const QByteArray& data, int moduleDots = 6);

// GS k 67 13: an EAN-13 barcode of twelve digits and the check digit computed for them,
// centred, its digits printed below; nothing unless exactly twelve digits are given.
std::optional<QByteArray> Ean13(const QString& twelveDigits);
// The check digit of twelve digits (GS1's weights 1 and 3).
int Ean13CheckDigit(const QString& twelveDigits);
// The fixed number the service receipt prints as EAN-13, without its check digit.
QString Ean13TestNumber();

struct ServiceReceiptInput
{
    int dots = DefaultDots;              // the head's width; an unknown one prints as 576
    Encoding encoding = Encoding::Cp857; // the code page; Text prints as PC857
    QDateTime time;                      // when it was asked for
    QString host;                        // this computer
    QString queue;                       // the print server's queue
    PrinterIdentity identity;            // what the printer says of itself; empty parts are left out
    QString code;                        // the scanner's test code, as CODE128 and QR
};

// The whole service receipt as ESC/POS: header, head patterns, fonts, code page, codes, and the
// cutter's partial and full cuts, each part labelled.
QByteArray ServiceReceipt(const ServiceReceiptInput& input);

} // namespace escpos
