/*
 * Declares a Printing backend over libcups that remembers a chosen printer and keeps a list of
 * open documents. Each Document pairs a raw server connection with a printer name as bytes and a
 * job number. Copying is deleted so that no two objects hold the same raw connections.
 */
#pragma once

#include "platform/printing.h"

#include <QByteArray>
#include <optional>
#include <vector>

// Declared with libcups's own struct tag, so this header needs no CUPS include.
typedef struct _http_s http_t;

// Printing through the CUPS server that libcups finds (CUPS_SERVER, client.conf or the default).
class CupsPrinting final : public Printing
{
public:
    CupsPrinting() = default;
    ~CupsPrinting() override;
    CupsPrinting(const CupsPrinting&) = delete;
    CupsPrinting& operator=(const CupsPrinting&) = delete;

    PrinterList installedPrinters() override;
    QString currentPrinter() override;
    void setCurrentPrinter(const QString& name) override;
    PrintResult printText(const QString& text) override;
    PrintResult endDocument() override;
    QueueState queueState(const QString& name) override;
    PrintResult sendRaw(const QString& queue, const QByteArray& bytes) override;

private:
    struct Document
    {
        http_t* http = nullptr;
        QByteArray printer;
        int job = 0;
    };
    void discard(const Document& doc);

    std::optional<QString> m_current;
    std::vector<Document> m_open;
};
