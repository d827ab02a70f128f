#pragma once

#include <QColor>
#include <QPushButton>

// A command button as the till's layout draws it: its own background colour and a caption
// that wraps onto several lines instead of being cut off at the edges.
class WrapButton final : public QPushButton
{
    Q_OBJECT
public:
    WrapButton(const QString& caption, const QColor& background, QWidget* parent);

    QColor background() const { return m_background; }
    // The area the caption may use, inside the bevel.
    QRect captionRect() const;
    // True when the wrapped caption fits within captionRect() in the button's font.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};
