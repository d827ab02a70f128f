#pragma once

#include <QString>
#include <QStringList>

// What a print operation came to; the reason is the print system's own words.
struct PrintResult
{
    bool ok = false;
    QString reason;
    explicit operator bool() const { return ok; }
};

struct PrinterList
{
    bool ok = false;   // false when no print server answers; no printer at all is an empty list
    QStringList names; // device (queue) names in the print system's order
    QString reason;
};

// The printers of the till and the one current printer of the run. Windows get it passed in,
// so a test runs them against a print server of its own.
class Printing
{
public:
    virtual ~Printing() = default;

    virtual PrinterList installedPrinters() = 0;

    // Starts as the system's default printer (empty when there is none) and stays until changed.
    virtual QString currentPrinter() = 0;
    virtual void setCurrentPrinter(const QString& name) = 0;

    // Opens a document on the current printer holding the text and a line end.
    virtual PrintResult printText(const QString& text) = 0;

    // Hands the document opened last, and not yet ended, to the printer's queue. Documents end in
    // the reverse order of their opening, as tests started from another test's pump do.
    virtual PrintResult endDocument() = 0;
};
