#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

// Reads ESC/POS bytes as a receipt printer would, for tests: it knows the commands this program
// sends and fails on any other, and on what a printer would print wrong: a raster image or a
// code cut short, a line wider than the paper, a cut before the printed lines have passed the
// cutter, text that never prints.
namespace escposreader {

struct Options
{
    int dots = 576;    // the head's width
    bool utf8 = false; // the text is UTF-8: a character is a code point, not a byte
    int feedLines = 3; // empty lines fed between the last thing printed and a cut
};

struct Item
{
    enum Kind
    {
        Line,    // a line of text, ended by LF
        Raster,  // GS v 0
        Barcode, // GS k
        Qr,      // GS ( k, printed
        PartialCut,
        FullCut,
        Pulse, // ESC p: the cash drawer's kick
    };
    Kind kind = Line;
    QByteArray data;  // the line's bytes, the image's rows, the barcode's or the QR code's data
    int dots = 0;     // the width it takes on the paper
    int rows = 0;     // an image's rows
    int rowBytes = 0; // an image's bytes a row, eight dots each
    int type = 0;     // a barcode's GS k m: 67 EAN-13, 73 CODE128
    // A line's style at its first character.
    bool fontB = false;
    bool bold = false;
    int widthTimes = 1;
    int heightTimes = 1;
    int align = 0; // 0 left, 1 centred, 2 right
};

struct Reading
{
    QString error;          // the first fault, empty when there is none; reading stops there
    qsizetype errorAt = -1; // the offset of the command at fault
    QList<Item> items;      // what the printer did, in order
    QList<int> codePages;   // each ESC t n

    bool ok() const { return error.isEmpty(); }
    QList<Item> of(Item::Kind kind) const;
    QByteArrayList lines() const;
};

Reading Read(const QByteArray& bytes, const Options& options = {});

} // namespace escposreader
