/*
 * Paints paired deal and received bars by hand with QPainter. setPoints stores the list and asks
 * for a repaint; paintEvent then works out the whole geometry from the current widget size and the
 * stored points, so nothing is cached between paints. Both series share one scale, which keeps
 * their heights comparable.
 */
#include "reports/gui/TrendBarsWidget.h"

#include <QPainter>

#include <algorithm>

namespace tavrin {

namespace {

const QColor kText(QStringLiteral("#667386"));

} // namespace

TrendBarsWidget::TrendBarsWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TrendBarsWidget::setPoints(const QList<TrendPoint>& points)
{
    points_ = points;
    update();
}

void TrendBarsWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(QStringLiteral("#FFFFFF")));
    const QRect r = rect().adjusted(8, 10, -8, -8);

    if (points_.isEmpty()) {
        p.setPen(kText);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("暂无人民币成交数据"));
        return;
    }

    // Starting at 1.0 keeps the divisor below from being zero when no amount is positive.
    double peak = 1.0;
    for (const TrendPoint& point : points_)
        peak = std::max({peak, point.deal, point.received});

    const int x0 = r.left() + 4;
    const int x1 = r.right() - 4;
    const int plotTop = r.top() + 18;
    const int baseline = r.bottom() - 22;
    const int h = std::max(baseline - plotTop, 1);
    const int w = std::max(x1 - x0, 1);

    QPen grid(QColor(QStringLiteral("#E6EAF0")));
    grid.setWidth(1);
    grid.setStyle(Qt::DashLine);
    p.setPen(grid);
    for (int i = 0; i <= 3; ++i) {
        // Multiplying before dividing keeps the lines even: h = 100 gives offsets 0, 33, 66 and
        // 100, the last one on the baseline.
        const int y = plotTop + (i * h) / 3;
        p.drawLine(x0, y, x1, y);
    }

    p.setPen(kText);
    p.drawText(QRect(x0, r.top(), w, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("近 6 月 CNY · 峰值 %1").arg(QString::number(peak, 'f', 0)));

    const int n = int(points_.size());
    // With w = 600 and 6 points a slot is 100 wide and a bar 28: the deal bar starts 30 left of
    // the slot centre, the received bar 2 right of it, leaving a gap of 4.
    const double slot = double(w) / std::max(n, 1);
    const int bar = std::max(6, int(slot * 0.28));
    for (int i = 0; i < n; ++i) {
        const TrendPoint& point = points_.at(i);
        const double cx = (i + 0.5) * slot + x0;
        const int hd = int(h * point.deal / peak);
        p.fillRect(QRect(int(cx - bar - 2), baseline - hd, bar, hd), QColor(QStringLiteral("#3568D4")));
        const int hr = int(h * point.received / peak);
        p.fillRect(QRect(int(cx + 2), baseline - hr, bar, hr), QColor(QStringLiteral("#99E6DF")));
        p.setPen(kText);
        p.drawText(QRect(int(cx - slot / 2), baseline + 2, int(slot), 18), Qt::AlignHCenter | Qt::AlignTop,
                   point.label);
    }

    p.setPen(kText);
    p.drawText(QRect(x1 - 160, r.top(), 160, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("■ 成交  ■ 已收"));
}

} // namespace tavrin
