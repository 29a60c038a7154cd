/*
 * Shows a transient message strip over its parent and hides it when a timer runs out or the undo
 * button is clicked. showMessage and showUndo first set undo_ and the button, then let present
 * show and position the strip, and start the timer last. There is one undo_ slot, so a new message
 * replaces the callback of the one before.
 */
#include "shell/gui/UndoToast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tavrin {

namespace {

constexpr int kMinimumMs = 1000;

} // namespace

UndoToast::UndoToast(QWidget* parent)
    : QFrame(parent)
    , hideTimer_(this)
{
    setObjectName(QStringLiteral("undoToast"));
    setStyleSheet(QStringLiteral("#undoToast { background:#111827; border-radius:8px; padding:4px 8px; }"
                                 "#undoToast QLabel { color:#F9FAFB; }"
                                 "#undoToast QPushButton { color:#99F6E4; background:transparent; border:none; "
                                 "font-weight:600; }"));
    label_ = new QLabel(this);
    undoButton_ = new QPushButton(QStringLiteral("撤销"), this);
    undoButton_->setCursor(Qt::PointingHandCursor);
    undoButton_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(label_, 1);
    layout->addWidget(undoButton_, 0);

    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    connect(undoButton_, &QPushButton::clicked, this, &UndoToast::onUndoClicked);
    hide();
}

void UndoToast::showMessage(const QString& text, int ms)
{
    undo_ = nullptr;
    undoButton_->hide();
    present(text);
    // Starting a running timer restarts it, so a message that replaces another gets its full time.
    hideTimer_.start(std::max(ms, kMinimumMs));
}

void UndoToast::showUndo(const QString& text, std::function<void()> undo, int ms, std::function<void()> onShown)
{
    undo_ = std::move(undo);
    undoButton_->setVisible(static_cast<bool>(undo_));
    present(text);
    if (onShown)
        onShown();
    hideTimer_.start(std::max(ms, kMinimumMs));
}

void UndoToast::present(const QString& text)
{
    label_->setText(text);
    show();
    raise();
    // Placed after the text is set, since the height comes from the size hint.
    place();
}

void UndoToast::place()
{
    const QWidget* host = parentWidget();
    if (!host)
        return;
    // A host 800 wide gives a strip of 520 at x 140; one 400 wide gives 360 at x 20.
    const int width = std::min(host->width() - 40, 520);
    resize(width, sizeHint().height());
    move((host->width() - this->width()) / 2, host->height() - height() - 24);
}

void UndoToast::onUndoClicked()
{
    hideTimer_.stop();
    hide();
    // Taken out first: the button is hidden now, so this message's undo runs at most once.
    std::function<void()> undo = std::move(undo_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. This comes
    // before the call, so an undo that shows a new toast keeps that toast's callback.
    undo_ = nullptr;
    if (undo)
        undo();
}

} // namespace tavrin
