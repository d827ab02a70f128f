#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// A caption at r that wraps onto further lines, in the parent's font.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& r);

// The same in font, from the top and placed across by align.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& r, const QFont& font,
                  Qt::Alignment align = Qt::AlignCenter);

// A white-on-black heading of the main window, in Tahoma.
QLabel* makeHeading(QWidget* parent, const QString& text, const QRect& r, double points);
