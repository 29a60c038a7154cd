// The wrapping row places each line's items on the line's middle, as a box layout does, and a
// row given more height than its lines need shares the rest among them.
#include "shell/gui/WrapRowLayout.h"
#include "support/gui/WidgetTestMain.h"

#include <QWidget>

using namespace tavrin;

class WrapRowLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void itemsSitOnTheMiddleOfTheirLine_data();
    void itemsSitOnTheMiddleOfTheirLine();
};

void WrapRowLayoutTest::itemsSitOnTheMiddleOfTheirLine_data()
{
    // fixed sizes of the items, the row's width and the height it is given (-1: what it asks
    // for that width), what it asks for, the vertical middle of each item
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QList<qreal>>("middles");

    QTest::newRow("a short item beside a tall one")
        << QList<QSize>{{60, 40}, {60, 20}} << 200 << -1 << 40 << QList<qreal>{20, 20};
    // Beside a taller button in a box row: the one line takes the whole height.
    QTest::newRow("one line given a taller rect")
        << QList<QSize>{{60, 20}, {60, 20}} << 200 << 42 << 20 << QList<qreal>{21, 21};
    QTest::newRow("a short item on a line given a taller rect")
        << QList<QSize>{{60, 30}, {60, 20}} << 200 << 50 << 30 << QList<qreal>{25, 25};
    // 20 + 6 + 20 asked, 86 given: each line 40 high, the second one below the spacing.
    QTest::newRow("two lines share what is left")
        << QList<QSize>{{120, 20}, {120, 20}} << 200 << 86 << 46 << QList<qreal>{20, 66};
    QTest::newRow("two lines given what they ask")
        << QList<QSize>{{120, 30}, {120, 20}} << 200 << -1 << 56 << QList<qreal>{15, 46};
}

void WrapRowLayoutTest::itemsSitOnTheMiddleOfTheirLine()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, asked);
    QFETCH(QList<qreal>, middles);

    QWidget host;
    auto* row = new WrapRowLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QList<QWidget*> items;
    for (const QSize& size : sizes) {
        auto* item = new QWidget(&host);
        item->setFixedSize(size);
        row->addWidget(item);
        items << item;
    }
    host.resize(width, std::max(height, asked));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // Measuring stays as it was: the lines' own heights, all items on one line for the hint.
    QCOMPARE(row->heightForWidth(width), asked);
    int hintWidth = 6 * int(sizes.size() - 1);
    int hintHeight = 0;
    for (const QSize& size : sizes) {
        hintWidth += size.width();
        hintHeight = std::max(hintHeight, size.height());
    }
    QCOMPARE(row->sizeHint(), QSize(hintWidth, hintHeight));

    row->setGeometry(QRect(0, 0, width, height < 0 ? asked : height));
    QList<qreal> placed;
    for (QWidget* item : items)
        placed << QRectF(item->geometry()).center().y();
    QCOMPARE(placed, middles);
}

TAVRIN_WIDGET_TEST_MAIN(WrapRowLayoutTest)
#include "tst_wraprowlayout.moc"
