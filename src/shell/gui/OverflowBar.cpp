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

// Only a button has a menu entry to stand for it; any other widget (a chooser) stays in the row.
bool folds(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

// Polished first, so a button that was never shown measures as it will when it shows.
QSize measured(const QWidget* widget)
{
    widget->ensurePolished();
    return widget->sizeHint();
}

// As wide as the row will make it: a widget held wider than it asks for (a chooser with nothing
// to choose yet) is given its minimum, one held narrower no more than its maximum.
int itemWidth(const QWidget* widget)
{
    const int given = std::max(widget->minimumWidth(), std::min(measured(widget).width(), widget->maximumWidth()));
    return std::max(kMinimumItemWidth, given);
}

// The narrowest the row makes the widget, the way Qt's box layouts measure it; whether it is
// shown at the moment does not matter.
int leastWidth(const QWidget* widget)
{
    if (widget->minimumWidth() > 0)
        return widget->minimumWidth();
    const QSizePolicy::Policy policy = widget->sizePolicy().horizontalPolicy();
    if (policy == QSizePolicy::Ignored)
        return 0;
    const int least = widget->minimumSizeHint().width();
    const int width = (policy & QSizePolicy::ShrinkFlag) ? least : std::max(measured(widget).width(), least);
    return std::clamp(width, 0, widget->maximumWidth());
}

// Shows or hides only where the state differs. A widget that was never shown or hidden by
// hand is made explicit once, so that the bar showing again does not bring it back.
void applyShown(QWidget* widget, bool shown)
{
    if (widget->isHidden() == shown || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->setVisible(shown);
}

} // namespace

OverflowBar::OverflowBar(QWidget* parent)
    : QWidget(parent)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    // The bar's own hints below say how large it wants to be, not the buttons shown now.
    row_->setSizeConstraint(QLayout::SetNoConstraint);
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
    updateGeometry();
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
    menuButtons_.clear();
    menuTexts_.clear();
    counted_.clear();
    moreButton_->hide();
    updateGeometry();
}

QList<QWidget*> OverflowBar::candidates() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& widget : widgets_)
        if (widget && !widget->property("tvToolbarOff").toBool())
            out.append(widget);
    return out;
}

QSize OverflowBar::sizeHint() const
{
    // The narrowest width at which nothing folds: every candidate side by side, and while
    // the buttons before the last are placed, room for "更多" after them.
    const QList<QWidget*> items = candidates();
    if (items.isEmpty())
        return {0, 0};
    const int spacing = row_->spacing();
    const QSize more = measured(moreButton_);
    int width = spacing * int(items.size() - 1);
    int height = more.height();
    int buttons = 0;
    const QWidget* lastButton = nullptr;
    for (const QWidget* widget : items) {
        width += itemWidth(widget);
        height = std::max(height, measured(widget).height());
        if (folds(widget)) {
            ++buttons;
            lastButton = widget;
        }
    }
    if (buttons > 1)
        width = std::max(width, width - itemWidth(lastButton) + std::max(kMinimumMoreWidth, more.width()));
    return {width, height};
}

QSize OverflowBar::minimumSizeHint() const
{
    // Every button folded: what cannot fold at its narrowest, and "更多".
    const QSize all = sizeHint();
    if (all.isEmpty())
        return {0, 0};
    const int spacing = row_->spacing();
    int width = 0;
    int placed = 0;
    bool buttons = false;
    for (const QWidget* widget : candidates()) {
        if (folds(widget)) {
            buttons = true;
            continue;
        }
        width += (placed > 0 ? spacing : 0) + leastWidth(widget);
        ++placed;
    }
    if (buttons)
        width += (placed > 0 ? spacing : 0) + std::max(kMinimumMoreWidth, measured(moreButton_).width());
    return {width, all.height()};
}

void OverflowBar::relayout()
{
    // Switching a widget off or on changes what the bar asks its owner's layout for.
    const QList<QWidget*> items = candidates();
    const QList<QPointer<QWidget>> counted(items.cbegin(), items.cend());
    if (counted != counted_) {
        counted_ = counted;
        updateGeometry();
    }

    const int available = width();
    if (!isVisible() || available < kMinimumBarWidth)
        return;

    const int spacing = row_->spacing();
    const int moreWidth = spacing + std::max(kMinimumMoreWidth, measured(moreButton_).width());

    // The arrangement first, from the width alone; then only what differs is applied. What
    // cannot fold keeps its place in the row; the buttons share the room it leaves.
    int sum = 0;
    int placed = 0;
    QList<QWidget*> stays;
    QList<QWidget*> buttons;
    for (QWidget* widget : items) {
        if (folds(widget)) {
            buttons.append(widget);
            continue;
        }
        stays.append(widget);
        sum += (placed > 0 ? spacing : 0) + itemWidth(widget);
        ++placed;
    }
    QList<QWidget*> visible;
    QList<QWidget*> overflow;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QWidget* widget = buttons.at(i);
        const int width = (placed > 0 ? spacing : 0) + itemWidth(widget);
        // The last one needs no room for "更多" when nothing went there before it.
        const int reserve = (i == buttons.size() - 1 && overflow.isEmpty()) ? 0 : moreWidth;
        if (sum + width + reserve > available) {
            overflow.append(widget);
        } else {
            visible.append(widget);
            sum += width;
            ++placed;
        }
    }
    while (!visible.isEmpty() && !overflow.isEmpty() && sum + moreWidth > available) {
        QWidget* last = visible.takeLast();
        overflow.prepend(last);
        --placed;
        sum -= (placed > 0 ? spacing : 0) + itemWidth(last);
    }

    for (const QPointer<QWidget>& widget : std::as_const(widgets_))
        if (widget && widget->property("tvToolbarOff").toBool())
            applyShown(widget, false);
    for (QWidget* widget : std::as_const(stays))
        applyShown(widget, true);
    for (QWidget* widget : std::as_const(visible))
        applyShown(widget, true);
    for (QWidget* widget : std::as_const(overflow))
        applyShown(widget, false);
    fillMenu(overflow);
    applyShown(moreButton_, !overflow.isEmpty());
}

void OverflowBar::fillMenu(const QList<QWidget*>& overflow)
{
    QList<QPointer<QAbstractButton>> buttons;
    QStringList texts;
    for (QWidget* widget : overflow) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            buttons.append(button);
            texts.append(button->text());
        }
    }
    if (buttons == menuButtons_ && texts == menuTexts_ && menu_->actions().size() == buttons.size())
        return;

    menu_->clear();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QAction* entry = menu_->addAction(texts.at(i));
        QPointer<QAbstractButton> target = buttons.at(i);
        connect(entry, &QAction::triggered, this, [target] {
            if (target)
                target->click();
        });
    }
    menuButtons_ = buttons;
    menuTexts_ = texts;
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
