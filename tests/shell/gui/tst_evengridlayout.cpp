// Cards in columns of one width: all in one row where the widest card fits, else in rows that
// share them out evenly; no card narrower than it needs, none over another, the rows asked for
// as high as they are.
#include "shell/gui/EvenGridLayout.h"
#include "support/gui/WidgetTestMain.h"

#include <QWidget>

using namespace tavrin;

class EvenGridLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void cardsShareTheWidth_data();
    void cardsShareTheWidth();
};

void EvenGridLayoutTest::cardsShareTheWidth_data()
{
    // the cards' least widths (each 40 high), the width given, the columns expected
    QTest::addColumn<QList<int>>("least");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    const QList<int> six{100, 220, 120, 220, 220, 200};
    // 6 × 220 + 5 × 10 = 1370
    QTest::newRow("six in a row") << six << 1370 << 6;
    QTest::newRow("one pixel short: two rows of three") << six << 1369 << 3;
    // 3 × 220 + 2 × 10 = 680
    QTest::newRow("three a row") << six << 680 << 3;
    QTest::newRow("two a row") << six << 679 << 2;
    QTest::newRow("one a row") << six << 300 << 1;
    QTest::newRow("narrower than a card: one a row all the same") << six << 150 << 1;
    // Five cards: three in a row, then two.
    QTest::newRow("five, three a row") << QList<int>{220, 220, 220, 220, 220} << 700 << 3;
}

void EvenGridLayoutTest::cardsShareTheWidth()
{
    QFETCH(QList<int>, least);
    QFETCH(int, width);
    QFETCH(int, columns);

    QWidget host;
    auto* grid = new EvenGridLayout(&host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    QList<QWidget*> cards;
    for (int w : least) {
        auto* card = new QWidget(&host);
        card->setMinimumSize(w, 40);
        grid->addWidget(card);
        cards << card;
    }
    const int rows = int((least.size() + columns - 1) / columns);
    const int asked = grid->heightForWidth(width);
    QCOMPARE(asked, rows * 40 + (rows - 1) * 10);
    grid->setGeometry(QRect(0, 0, width, asked));

    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QRect r = cards.at(i)->geometry();
        QCOMPARE(r.y(), int(i / columns) * 50);
        QCOMPARE(int(i % columns), int(r.x() / ((width - (columns - 1) * 10) / columns + 10)));
        if (width >= least.at(i))
            QVERIFY2(r.width() >= least.at(i), qPrintable(QStringLiteral("card %1 is %2 px of %3").arg(i).arg(r.width()).arg(least.at(i))));
        QVERIFY(r.right() < width || columns == 1);
        for (qsizetype j = i + 1; j < cards.size(); ++j)
            QVERIFY(!r.intersects(cards.at(j)->geometry()));
    }
}

TAVRIN_WIDGET_TEST_MAIN(EvenGridLayoutTest)

#include "tst_evengridlayout.moc"
