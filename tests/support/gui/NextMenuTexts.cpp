/*
 * Reads a popup menu's entries from a timer set before the menu opens, then closes it.
 */
#include "support/gui/NextMenuTexts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace tavrin::test {

QStringList nextMenuTexts(const std::function<void()>& open, const QString& separator)
{
    QStringList texts;
    QTimer::singleShot(50, [&texts, &separator] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? separator : a->text());
        menu->close();
    });
    // This has to block, as QMenu::exec does, until the timer has fired: the list is filled during
    // this call.
    open();
    return texts;
}

} // namespace tavrin::test
