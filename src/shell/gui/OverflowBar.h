#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace tavrin {

// A row of buttons that shows as many as fit its width and lists the rest in the menu of
// a "更多" button at the end. A widget whose "tvToolbarOff" property is true stays hidden.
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queueRelayout();

    QHBoxLayout* row_ = nullptr;
    QToolButton* moreButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QPointer<QWidget>> widgets_;
};

} // namespace tavrin
