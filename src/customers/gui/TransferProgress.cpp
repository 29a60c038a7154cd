/*
 * Keeps one QProgressDialog up to date while the caller works, switching between a busy bar and a
 * counted one as step() is told.
 */
#include "customers/gui/TransferProgress.h"

#include <QProgressDialog>

namespace tavrin {

namespace {
constexpr int kShowAfterMs = 300;
}

TransferProgress::TransferProgress(QWidget* parent, const QString& title)
    : dialog_(new QProgressDialog(parent))
{
    dialog_->setWindowTitle(title);
    dialog_->setCancelButton(nullptr);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kShowAfterMs);
    // Reaching the maximum must neither hide nor reset the dialog, as more steps may follow.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
}

TransferProgress::~TransferProgress()
{
    // Null when the parent has already deleted the dialog; deleting null does nothing.
    delete dialog_.data();
}

void TransferProgress::step(const QString& text, int done, int total)
{
    if (!dialog_)
        return;
    dialog_->setLabelText(text);
    if (total > 0) {
        if (dialog_->maximum() != total)
            dialog_->setRange(0, total);
        // In a modal dialog setValue() also processes pending events, which repaints it while the
        // GUI thread is busy.
        dialog_->setValue(qBound(0, done, total));
    } else {
        dialog_->setRange(0, 0);
        dialog_->setValue(0);
    }
}

} // namespace tavrin
