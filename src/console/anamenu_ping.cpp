// The network test: each ping button runs the system's ping against its slot's address through
// ReadOutput1, shows the output as it arrives and times the whole run.
#include "console/anamenu.h"

#include "base/milisaniye.h"
#include "devices/pingaddress.h"
#include "platform/gui/toolkit.h"
#include "platform/platform.h"
#include "runner/readoutput.h"
#include "widgets/palette.h"
#include "widgets/wrapbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

namespace {

void setBoxColour(QPlainTextEdit* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

} // namespace

void anamenu::connectPingTest()
{
    m_outputFlush = new QTimer(this);
    m_outputFlush->setSingleShot(true);
    connect(m_outputFlush, &QTimer::timeout, this, &anamenu::showPendingOutput);
    ReadOutput1 = new ReadOutput(m_platform, this);
    connect(ReadOutput1, &ReadOutput::GotChunk, this, &anamenu::ReadOutput1_GotChunk);
    for (int i = 0; i < 10; ++i)
        connect(ping[i], &QPushButton::clicked, this, [this, i] { ping_Click(i); });
}

// The runner pumps the window before every chunk of at most 256 bytes: putting each one in the
// box on its own made every pump repaint the box, and a long output took seconds. What comes
// within one frame goes in together, and all of it is in the box when the output ends.
void anamenu::ReadOutput1_GotChunk(const QString& sChunk, bool LastChunk)
{
    constexpr int frameMs = 16;
    m_pendingOutput += sChunk;
    if (LastChunk || !m_outputShown.isValid() || m_outputShown.hasExpired(frameMs))
        showPendingOutput();
    else if (!m_outputFlush->isActive())
        m_outputFlush->start(int(std::max<qint64>(0, frameMs - m_outputShown.elapsed())));
}

void anamenu::showPendingOutput()
{
    m_outputFlush->stop();
    QTextCursor end(gelencevap->document());
    end.movePosition(QTextCursor::End);
    end.insertText(m_pendingOutput);
    m_pendingOutput.clear();
    gelencevap->verticalScrollBar()->setValue(gelencevap->verticalScrollBar()->maximum());
    m_outputShown.start();
}

void anamenu::ping_Click(int index)
{
    Toolkit& toolkit = *m_platform.toolkit;
    // Read anew at every use: a handler that runs while this one pumps may change the box.
    const auto address = [this, index] { return BlanksTrimmed(ip[index]->text()); };

    // One test at a time: a click while one runs (a double click included, which lands in the
    // pump below) would clear its box and report its own address, or the first, as unreachable.
    if (m_pingTestRunning) {
        toolkit.showMessage(this, QStringLiteral("BAŞKA BİR PİNG TESTİ SÜRÜYOR"));
        return;
    }
    m_pingTestRunning = true;
    const auto ended = qScopeGuard([this] { m_pingTestRunning = false; });

    a->setText(QStringLiteral("0"));
    const QString start = milisaniye::MillisecondStamp();
    toolkit.pump();
    gelencevap->setPlainText(QString());
    m_pendingOutput.clear(); // it belonged to the text just cleared

    const QString target = address();
    if (!IsPingAddress(target)) {
        setBoxColour(gelencevap, palette::Red);
        toolkit.showMessage(this, target + QStringLiteral(" GEÇERSİZ IP ADRESİ"));
        return;
    }
    ReadOutput1->SetCommand(PingCommand(target));
    ReadOutput1->ProcessCommand();
    if (!m_pendingOutput.isEmpty()) // a cancelled run has no last chunk
        showPendingOutput();

    // Case matters: only the replies say "TTL".
    const bool found = RepliesFound(gelencevap->toPlainText());
    toolkit.pump();
    const QString end = milisaniye::MillisecondStamp();
    const std::optional<qint64> elapsed = milisaniye::ElapsedMs(start, end);
    a->setText(QString::number(elapsed.value_or(0)));

    if (!found) {
        setBoxColour(gelencevap, palette::Red);
        toolkit.showMessage(this, address() + QStringLiteral(" Nolu IP Bağlantı kurulamadı "));
        return;
    }
    setBoxColour(gelencevap, palette::Green);
    toolkit.showMessage(this, QStringLiteral("Bağlantı var"));
    // Without a time there is nothing to list, and a made-up 0 would become the best.
    if (elapsed)
        RecordResult(address());
}
