/*
 * Collects a dialog's line edits recursively, filtering by direct parent.
 */
#include "support/gui/TypedLines.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

namespace tavrin::test {

QList<QLineEdit*> typedLines(const QWidget* dialog)
{
    QList<QLineEdit*> lines;
    for (QLineEdit* line : dialog->findChildren<QLineEdit*>()) {
        QWidget* owner = line->parentWidget();
        // Qt makes a box's inner editor a direct child of that box.
        if (!qobject_cast<QAbstractSpinBox*>(owner) && !qobject_cast<QComboBox*>(owner))
            lines.append(line);
    }
    return lines;
}

} // namespace tavrin::test
