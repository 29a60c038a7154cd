#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace tavrin {

// A row of buttons that shows as many as fit its width and lists the rest in the menu of
// a "更多" button at the end. A widget that is not a button (a chooser) has no menu entry to
// stand for it: it always keeps its place in the row, and the buttons fold in the room it leaves.
// A widget whose "tvToolbarOff" property is true stays hidden.
// The bar's size hints count every widget that may show, whatever is folded at the moment,
// so folding never changes the width the bar is given; its minimum holds what cannot fold.
class OverflowBar : public QWidget
{
public:
    explicit OverflowBar(QWidget* parent = nullptr);

    // Reparents the widget into the row before "更多"; the owner calls relayout afterwards.
    void addWidget(QWidget* widget);
    void clear();
    void relayout();

    QToolButton* moreButton() const { return moreButton_; }
    QMenu* overflowMenu() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queueRelayout();
    QList<QWidget*> candidates() const;
    void fillMenu(const QList<QWidget*>& overflow);

    QHBoxLayout* row_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPointer<QWidget>> widgets_;
    // The candidates the size hints last told the owner's layout about.
    QList<QPointer<QWidget>> counted_;
    // What the menu entries were made from, so an unchanged overflow keeps its menu.
    QList<QPointer<QAbstractButton>> menuButtons_;
    QStringList menuTexts_;
};

} // namespace tavrin
