/*
 * Gives chosen labels an accessible interface that reports their current text as a Value and
 * through a read-only text interface. MarkAsValueLabel installs a factory once and tags the label
 * with a dynamic property. When Qt's accessibility asks for a QLabel's interface, the factory
 * answers only for tagged labels, with ValueLabelAccessible; every other object gets nullptr and
 * is left to Qt's other factories.
 */
#include "console/valuelabel.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// The factory checks this property; a label without it set to true keeps the plain label's
// interface.
const char* const valueProperty = "vorkastaValueLabel";

// Read only: the text is the label's, at the moment it is asked for.
class ValueLabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(t);
    }

    QString text(int startOffset, int endOffset) const override
    {
        // Offsets are a start and an exclusive end: for "12 ms", 0 and 2 give mid(0, 2), which is
        // "12".
        return value().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(value().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // A single run with no attributes, spanning the whole text.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString value() const { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* valueLabelFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLabel") && object && object->property(valueProperty).toBool())
        return new ValueLabelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

void MarkAsValueLabel(QLabel* label)
{
    // A function-local static runs the lambda on the first call only, so the factory is installed
    // once however many labels are marked.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(valueProperty, true);
    // An interface made before (by a text change) is the plain label's: the next one is ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
        made && !made->textInterface())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
