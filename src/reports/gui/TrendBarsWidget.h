#pragma once

#include "reports/DashboardRecords.h"

#include <QWidget>

namespace tavrin {

// The dashboard's six-month chart: a deal bar and a received bar per month. Draws only
// what it is given.
class TrendBarsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TrendBarsWidget(QWidget* parent = nullptr);

    void setPoints(const QList<TrendPoint>& points);
    QList<TrendPoint> points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TrendPoint> points_;
};

} // namespace tavrin
