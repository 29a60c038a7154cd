#include "shell/gui/OverflowBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

namespace tavrin {

namespace {

constexpr int kMinimumBarWidth = 40;
constexpr int kMinimumItemWidth = 48;
constexpr int kMinimumMoreWidth = 64;

int itemWidth(const QWidget* widget)
{
    return std::max(kMinimumItemWidth, widget->sizeHint().width());
}

} // namespace

OverflowBar::OverflowBar(QWidget* parent)
    : QWidget(parent)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    menu_ = new QMenu(this);
    moreButton_ = new QToolButton(this);
    moreButton_->setText(QStringLiteral("更多"));
    moreButton_->setObjectName(QStringLiteral("ghost"));
    moreButton_->setPopupMode(QToolButton::InstantPopup);
    moreButton_->setMenu(menu_);
    moreButton_->hide();
    row_->addWidget(moreButton_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void OverflowBar::addWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->setParent(this);
    widgets_.append(widget);
    row_->insertWidget(row_->indexOf(moreButton_), widget, 0);
}

void OverflowBar::clear()
{
    for (const QPointer<QWidget>& widget : std::as_const(widgets_)) {
        if (!widget)
            continue;
        row_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    widgets_.clear();
    menu_->clear();
    moreButton_->hide();
}

void OverflowBar::relayout()
{
    const int available = width();
    if (!isVisible() || available < kMinimumBarWidth)
        return;
    menu_->clear();

    QList<QWidget*> candidates;
    for (const QPointer<QWidget>& widget : std::as_const(widgets_)) {
        if (!widget)
            continue;
        if (widget->property("tvToolbarOff").toBool()) {
            widget->hide();
            continue;
        }
        candidates.append(widget);
    }
    for (QWidget* widget : std::as_const(candidates))
        widget->show();

    moreButton_->hide();
    const int spacing = row_->spacing();
    const int moreWidth = spacing + std::max(kMinimumMoreWidth, moreButton_->sizeHint().width());

    int sum = 0;
    QList<QWidget*> visible;
    QList<QWidget*> overflow;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        QWidget* widget = candidates.at(i);
        const int width = (visible.isEmpty() ? 0 : spacing) + itemWidth(widget);
        // The last one needs no room for "更多" when nothing went there before it.
        const int reserve = (i == candidates.size() - 1 && overflow.isEmpty()) ? 0 : moreWidth;
        if (sum + width + reserve > available) {
            overflow.append(widget);
        } else {
            visible.append(widget);
            sum += width;
        }
    }
    while (!visible.isEmpty() && !overflow.isEmpty() && sum + moreWidth > available) {
        QWidget* last = visible.takeLast();
        overflow.prepend(last);
        sum -= spacing + itemWidth(last);
    }

    for (QWidget* widget : std::as_const(visible))
        widget->show();
    for (QWidget* widget : std::as_const(overflow)) {
        widget->hide();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QAction* entry = menu_->addAction(button->text());
            QPointer<QAbstractButton> target(button);
            connect(entry, &QAction::triggered, this, [target] {
                if (target)
                    target->click();
            });
        }
    }
    moreButton_->setVisible(!overflow.isEmpty());
}

void OverflowBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    queueRelayout();
}

void OverflowBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    queueRelayout();
}

void OverflowBar::queueRelayout()
{
    QTimer::singleShot(0, this, &OverflowBar::relayout);
}

} // namespace tavrin
