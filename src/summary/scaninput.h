#pragma once

#include "devices/scanner.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

namespace summary {

// The field a keyboard-wedge scanner types into: every key with its time, until the scanner's
// suffix (Enter or Tab), a pause after keys that came at a scanner's pace, or the end of the
// waiting time. A person's keys come slower than any pause a scanner makes: their reading ends
// with Enter or Tab, or when the waiting time is up, however slowly they type.
class ScanInput final : public QLineEdit
{
    Q_OBJECT
public:
    explicit ScanInput(QWidget* parent = nullptr);

    // Waits for a reading, up to waitMs in all.
    void begin(int waitMs = 30000);
    void cancel();
    bool reading() const { return m_reading; }
    // A reading has ended and keys straight after it are still taken as its own.
    bool settling() const { return m_tail.isActive(); }

    // A reading without a suffix ends once no key came for this long; keys that come within
    // this long after a reading (a second CR of a scanner set to CR CR, the Return a person
    // adds) belong to it and are dropped.
    static constexpr int QuietMs = 500;

signals:
    void read(const QList<scanner::KeyText>& keys, scanner::Suffix suffix);
    void nothingRead(qint64 waitedMs);
    // The keys that belong to the last reading have all come: the field may give up the focus.
    void settled();

protected:
    bool event(QEvent* event) override;

private:
    void finish(scanner::Suffix suffix);
    qint64 timeOf(const QKeyEvent& key) const;

    bool m_reading = false;
    QList<scanner::KeyText> m_keys;
    QTimer m_wait;
    QTimer m_quiet;
    QTimer m_tail;
    QElapsedTimer m_clock;
    int m_waitMs = 30000;
};

} // namespace summary
