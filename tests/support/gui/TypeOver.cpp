/*
 * Replaces text through focus, key clicks and an input method event.
 */
#include "support/gui/TypeOver.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace tavrin::test {

void typeOver(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QInputMethodEvent commit;
    // The commit inserts at the cursor, so deletion comes first.
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

} // namespace tavrin::test
