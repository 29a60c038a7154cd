#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace tavrin {

// A modal progress dialog for an import or export that runs on the GUI thread: shown once
// the work has taken a moment, repainted at every step. It cannot be cancelled, because a
// half-done import or export is worth nothing.
class TransferProgress
{
public:
    TransferProgress(QWidget* parent, const QString& title);
    ~TransferProgress();
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

    // total 0 shows a busy bar.
    void step(const QString& text, int done, int total);

private:
    QPointer<QProgressDialog> dialog_;
};

} // namespace tavrin
