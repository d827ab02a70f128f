#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

// Ends the event loop once the window is on screen: the same finish line for both sides.
class ExitWhenExposed final : public QObject
{
public:
    explicit ExitWhenExposed(QWidget& w) : m_widget(w)
    {
        w.winId();
        w.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && m_widget.windowHandle()->isExposed())
            QCoreApplication::exit(0);
        return false;
    }

private:
    QWidget& m_widget;
};
