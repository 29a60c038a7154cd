/*
 * Creates a push button under the given parent and names it only when the name is not empty.
 */
#include "shell/gui/NamedButton.h"

#include <QPushButton>

namespace tavrin {

QPushButton* makeNamedButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    return button;
}

} // namespace tavrin
