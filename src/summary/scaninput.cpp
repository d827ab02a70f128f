#include "summary/scaninput.h"

#include <QKeyEvent>

namespace summary {

ScanInput::ScanInput(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true); // shows what came; the keys are read below, not edited
    m_wait.setSingleShot(true);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    m_tail.setSingleShot(true);
    m_tail.setInterval(QuietMs);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (!m_keys.isEmpty()) {
            finish(scanner::Suffix::None); // typed by hand and never ended: what came is the reading
            return;
        }
        m_reading = false;
        emit nothingRead(m_waitMs);
    });
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        // Only a scanner's pause ends a reading; a person's next key may be seconds away.
        if (scanner::AtScannerPace(m_keys))
            finish(scanner::Suffix::None);
    });
    connect(&m_tail, &QTimer::timeout, this, &ScanInput::settled);
}

void ScanInput::begin(int waitMs)
{
    m_keys.clear();
    clear();
    m_reading = true;
    m_waitMs = waitMs;
    m_clock.start();
    m_quiet.stop();
    m_tail.stop();
    m_wait.start(waitMs);
    setFocus(Qt::OtherFocusReason);
}

void ScanInput::cancel()
{
    m_reading = false;
    m_wait.stop();
    m_quiet.stop();
    m_tail.stop();
}

qint64 ScanInput::timeOf(const QKeyEvent& key) const
{
    // The window system's time of the key; a made-up event without one gets the time it came.
    return key.timestamp() != 0 ? qint64(key.timestamp()) : m_clock.elapsed();
}

bool ScanInput::event(QEvent* e)
{
    if (e->type() != QEvent::KeyPress || (!m_reading && !m_tail.isActive()))
        return QLineEdit::event(e);
    const auto* key = static_cast<QKeyEvent*>(e);
    // Escape still closes the window; everything else, Tab included, is the scanner's.
    if (key->key() == Qt::Key_Escape)
        return QLineEdit::event(e);
    if (!m_reading) {
        m_tail.start(); // one more key of the reading that just ended
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        finish(scanner::Suffix::Enter);
        return true;
    }
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        finish(scanner::Suffix::Tab);
        return true;
    }
    m_keys << scanner::KeyText{key->text(), timeOf(*key)};
    setText(text() + key->text());
    m_quiet.start();
    return true;
}

void ScanInput::finish(scanner::Suffix suffix)
{
    m_quiet.stop();
    if (m_keys.isEmpty())
        return; // a suffix alone reads nothing: still waiting for the code
    m_wait.stop();
    m_reading = false;
    m_tail.start();
    emit read(m_keys, suffix);
}

} // namespace summary
