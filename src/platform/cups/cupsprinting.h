#pragma once

#include "platform/printing.h"

#include <QByteArray>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace cupsclient {
struct Connection; // one connection to the server, with its time limit
struct Ledger;
} // namespace cupsclient

// Printing through the CUPS server that libcups finds (CUPS_SERVER, client.conf or the default).
// Every request runs on a thread of its own with a time limit, and a caller on the event loop's
// thread waits in a nested event loop: a print server that stops answering never freezes a
// window, and the request fails with "Yazdırma sunucusu (CUPS) yanıt vermiyor".
class CupsPrinting final : public Printing
{
public:
    static constexpr std::chrono::milliseconds DefaultRequestLimit{10000};

    explicit CupsPrinting(std::chrono::milliseconds requestLimit = DefaultRequestLimit);
    ~CupsPrinting() override;
    CupsPrinting(const CupsPrinting&) = delete;
    CupsPrinting& operator=(const CupsPrinting&) = delete;

    PrinterList installedPrinters() override;
    QString currentPrinter() override;
    void setCurrentPrinter(const QString& name) override;
    // A raw queue gets the receipt as ESC/POS in the code page its vorkasta-encoding option
    // names (PC857 when unset); a driver queue gets text/plain in UTF-8.
    PrintResult printText(const QString& text) override;
    PrintResult printTextOn(const QString& queue, const QString& text) override;
    PrintResult endDocument() override;
    PrintResult printDocument(const QString& queue, const QString& text, const QString& barcode) override;
    QueueState queueState(const QString& name) override;
    void askJob(const QString& printer, int job, bool withQueue, QObject* context,
                std::function<void(const JobState&)> done) override;
    void cancelJob(const QString& printer, int job) override;
    void cancelJobAndWait(const QString& printer, int job, std::chrono::milliseconds limit) override;

    PrintResult sendRaw(const QString& queue, const QByteArray& bytes) override;
    // Waits for the hand-offs under way at most one request's limit, and for the cancels at most
    // two (a connection and a request).
    JobsLeft endJobs() override;

private:
    struct Document
    {
        std::shared_ptr<cupsclient::Connection> connection;
        QByteArray printer;
        int job = 0;
    };

    PrintResult openDocument(const QString& queue, const QString& text, const QString& barcode,
                             Document& doc);
    PrintResult finishDocument(Document doc);

    std::chrono::milliseconds m_limit;
    std::shared_ptr<cupsclient::Ledger> m_ledger; // the jobs handed over and the hand-offs under way
    std::optional<QString> m_current;
    std::mutex m_mutex; // m_open: the headless check hands documents over from several threads
    std::vector<Document> m_open;
};
