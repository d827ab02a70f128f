#pragma once

#include "devices/scanner.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

namespace summary {

// The field a keyboard-wedge scanner types into: every key with its time, until the scanner's
// suffix (Enter or Tab), a pause after the last key, or nothing at all for the waiting time.
class ScanInput final : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScanInput(QWidget* parent = nullptr);

    // Waits for a reading, up to waitMs for its first key.
    void begin(int waitMs = 30000);
    void cancel();
    bool reading() const { return m_reading; }

    // A reading without a suffix ends once no key came for this long.
    static constexpr int QuietMs = 500;

signals:
    void read(const QList<scanner::KeyText>& keys, scanner::Suffix suffix);
    void nothingRead(qint64 waitedMs);

protected:
    bool event(QEvent* event) override;

private:
    void finish(scanner::Suffix suffix);
    qint64 timeOf(const QKeyEvent& key) const;

    bool m_reading = false;
    QList<scanner::KeyText> m_keys;
    QTimer m_wait;
    QTimer m_quiet;
    QElapsedTimer m_clock;
    int m_waitMs = 30000;
};

} // namespace summary
