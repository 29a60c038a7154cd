/*
 * Tests the context popup of a grid. Tables of cases check the functions that choose the number of
 * columns and the position, and a last test opens the popup for real. As that call blocks until
 * the popup closes, a timer inspects it and clicks a button from inside.
 */
#include "customers/gui/GridContextPopup.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QTimer>

using namespace tavrin;

class GridContextPopupTest : public QObject
{
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void position_data();
    void position();
    void separatorsOnlyBetweenButtons();
};

void GridContextPopupTest::columns_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("columns");
    // The cases lie around the limits for one column: at 1000 high seven buttons still fit and
    // eight need two columns, while fourteen need two even at 2160.
    QTest::newRow("five, small screen") << 5 << 700 << 1;
    QTest::newRow("six, 900 high") << 6 << 900 << 2;
    QTest::newRow("seven, 1000 high") << 7 << 1000 << 1;
    QTest::newRow("eight, 1000 high") << 8 << 1000 << 2;
    QTest::newRow("thirteen, 1200 high") << 13 << 1200 << 1;
    QTest::newRow("fourteen, any height") << 14 << 2160 << 2;
}

void GridContextPopupTest::columns()
{
    QFETCH(int, buttons);
    QFETCH(int, screenHeight);
    QFETCH(int, columns);
    QCOMPARE(gridContextColumns(buttons, screenHeight), columns);
}

void GridContextPopupTest::position_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("fits") << QPoint(100, 100) << QSize(260, 300) << QPoint(100, 100);
    // The screen is 1000 by 800. Here 900 + 260 passes the right edge, so x becomes 1000 - 260 =
    // 740; below, y becomes 800 - 300 = 500. For the oversized popup 1000 - 1200 is negative, so
    // the position stops at 0.
    QTest::newRow("right edge") << QPoint(900, 100) << QSize(260, 300) << QPoint(740, 100);
    QTest::newRow("bottom edge") << QPoint(100, 700) << QSize(260, 300) << QPoint(100, 500);
    QTest::newRow("larger than the screen") << QPoint(500, 500) << QSize(1200, 900) << QPoint(0, 0);
}

void GridContextPopupTest::position()
{
    QFETCH(QPoint, at);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(gridContextPosition(at, size, QRect(0, 0, 1000, 800)), expected);
}

void GridContextPopupTest::separatorsOnlyBetweenButtons()
{
    QWidget host;
    host.show();
    int clicked = 0;
    const GridContextItem separator{QString(), {}, true, false};
    // Separators at the start and end must vanish, and those between 甲 and 乙 must merge into one
    // line. The item without text gets no button; its 100 would show up in clicked. 乙 has no
    // action but is still listed.
    const QList<GridContextItem> items{separator,
                                       {QStringLiteral("甲"), [&clicked] { ++clicked; }},
                                       separator,
                                       separator,
                                       {QString(), [&clicked] { clicked += 100; }},
                                       {QStringLiteral("乙"), {}},
                                       separator};
    int lines = -1;
    int minimumWidth = 0;
    QStringList texts;
    auto* poll = new QTimer(&host);
    connect(poll, &QTimer::timeout, poll, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // Stopped before the click, so that a later tick can't inspect or click a second time.
        poll->stop();
        lines = popup->findChildren<QFrame*>(QStringLiteral("gridSep")).size();
        minimumWidth = popup->minimumWidth();
        for (QPushButton* b : popup->findChildren<QPushButton*>())
            texts << b->text();
        popup->findChildren<QPushButton*>().first()->click();
    });
    poll->start(10);
    showGridContextPopup(&host, host.mapToGlobal(QPoint(10, 10)), items);
    QCOMPARE(lines, 1);
    QCOMPARE(minimumWidth, 148);
    QCOMPARE(texts, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    // Exactly 1: the first button ran its action once, and the click also closed the popup.
    QCOMPARE(clicked, 1);
    QVERIFY(!QApplication::activePopupWidget());
    showGridContextPopup(&host, QPoint(), {}); // nothing to show: returns at once
}

TAVRIN_WIDGET_TEST_MAIN(GridContextPopupTest)
#include "tst_gridcontextpopup.moc"
