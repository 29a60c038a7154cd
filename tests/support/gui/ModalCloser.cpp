/*
 * Polls every 20 ms for an active modal widget and dismisses it. This works while a dialog's exec
 * blocks the test, because the nested event loop still delivers timer events.
 */
#include "support/gui/ModalCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tavrin::test {

ModalCloser::ModalCloser(QObject* parent)
    : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &ModalCloser::poll);
    timer_.start(20);
}

void ModalCloser::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        titles << box->windowTitle();
        texts << box->text();
        QAbstractButton* button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button) {
            button->click();
            return;
        }
    }
    // Reached by dialogs that are not message boxes, and by a message box without buttons.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
}

} // namespace tavrin::test
