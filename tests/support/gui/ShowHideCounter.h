#pragma once

#include <QObject>

class QWidget;

namespace tavrin::test {

// Counts the show and hide events a set of widgets receive: a layout step that changes
// nothing must show and hide nothing.
class ShowHideCounter : public QObject
{
public:
    void watch(QWidget* widget);
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_ = 0;
};

} // namespace tavrin::test
