#include "shell/gui/OverflowBar.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace tavrin;

namespace {

// A button whose wanted width the test decides, so the fitting arithmetic is exact.
class SizedButton : public QPushButton
{
public:
    SizedButton(const QString& text, int width)
        : QPushButton(text)
        , width_(width)
    {
    }
    QSize sizeHint() const override { return {width_, 24}; }

private:
    int width_;
};

class SizedLabel : public QLabel
{
public:
    SizedLabel(const QString& text, int width)
        : QLabel(text)
        , width_(width)
    {
    }
    QSize sizeHint() const override { return {width_, 24}; }

private:
    int width_;
};

QStringList menuTexts(const OverflowBar& bar)
{
    QStringList texts;
    for (QAction* action : bar.overflowMenu()->actions())
        texts << action->text();
    return texts;
}

QStringList shownTexts(const QList<QWidget*>& widgets)
{
    QStringList texts;
    for (QWidget* w : widgets) {
        if (w->isHidden())
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
    }
    return texts;
}

// The width the bar keeps free for "更多": one spacing plus at least 64 pixels.
int moreReserve(const OverflowBar& bar)
{
    return 6 + std::max(64, bar.moreButton()->sizeHint().width());
}

} // namespace

class OverflowBarTest : public QObject
{
    Q_OBJECT
private slots:
    void fitting_data();
    void fitting();
    void switchedOffStaysHiddenWithoutEntry();
    void menuEntryClicksTheHiddenButton();
    void tooNarrowKeepsTheArrangement();
    void nullWidgetAndClear();
};

void OverflowBarTest::fitting_data()
{
    // widths of the items (negative: a label, not a button), extra width beyond the
    // computed fit, shown items, menu entries
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("menu");

    // 100 + 6 + 100 + 6 + 100 = 312: the last one needs no room for "更多".
    QTest::newRow("all fit exactly") << QList<int>{100, 100, 100} << 312 << QStringList{"A", "B", "C"}
                                     << QStringList{};
    QTest::newRow("one pixel short") << QList<int>{100, 100, 100} << 311 << QStringList{"A", "B"}
                                     << QStringList{"C"};
    // At their own 10 pixels all three would fit in 156.
    QTest::newRow("narrow widths count as 48") << QList<int>{10, 10, 10} << 156 << QStringList{"A"}
                                               << QStringList{"B", "C"};
    QTest::newRow("a later narrow one still fits") << QList<int>{100, 200, 40} << 260 << QStringList{"A", "C"}
                                                   << QStringList{"B"};
    QTest::newRow("a label that does not fit gets no entry")
        << QList<int>{100, -200, 100} << 260 << QStringList{"A"} << QStringList{"C"};
}

void OverflowBarTest::fitting()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, barWidth);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, menu);

    QWidget host;
    auto* bar = new OverflowBar(&host);
    QList<QWidget*> items;
    for (int i = 0; i < widths.size(); ++i) {
        const QString text(QChar(u'A' + i));
        QWidget* w = widths[i] < 0 ? static_cast<QWidget*>(new SizedLabel(text, -widths[i]))
                                   : static_cast<QWidget*>(new SizedButton(text, widths[i]));
        bar->addWidget(w);
        QCOMPARE(w->parentWidget(), bar);
        items << w;
    }
    QCOMPARE(moreReserve(*bar), 70); // the table's widths assume the usual "更多" size
    bar->setGeometry(0, 0, barWidth, 30);
    host.resize(barWidth, 30);
    host.show();
    bar->relayout();
    QCOMPARE(bar->width(), barWidth);
    QCOMPARE(shownTexts(items), shown);
    QCOMPARE(menuTexts(*bar), menu);
    QCOMPARE(!bar->moreButton()->isHidden(), shown.size() < widths.size());
}

void OverflowBarTest::switchedOffStaysHiddenWithoutEntry()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* a = new SizedButton(QStringLiteral("A"), 100);
    auto* off = new SizedButton(QStringLiteral("关掉"), 100);
    off->setProperty("tvToolbarOff", true);
    auto* c = new SizedButton(QStringLiteral("C"), 100);
    bar->addWidget(a);
    bar->addWidget(off);
    bar->addWidget(c);
    bar->setGeometry(0, 0, 200, 30);
    host.resize(200, 30);
    host.show();
    bar->relayout();
    QVERIFY(!a->isHidden());
    QVERIFY(off->isHidden());
    QCOMPARE(menuTexts(*bar), QStringList{QStringLiteral("C")});

    // Wide enough for everything: the switched-off one still stays away.
    bar->setGeometry(0, 0, 1000, 30);
    bar->relayout();
    QVERIFY(off->isHidden());
    QVERIFY(!c->isHidden());
    QVERIFY(menuTexts(*bar).isEmpty());
    QVERIFY(bar->moreButton()->isHidden());
}

void OverflowBarTest::menuEntryClicksTheHiddenButton()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* a = new SizedButton(QStringLiteral("统计"), 100);
    auto* b = new SizedButton(QStringLiteral("全年回款"), 300);
    bar->addWidget(a);
    bar->addWidget(b);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, &host, [&clicks] { ++clicks; });
    bar->setGeometry(0, 0, 250, 30);
    host.resize(250, 30);
    host.show();
    bar->relayout();
    QVERIFY(b->isHidden());
    QCOMPARE(bar->overflowMenu()->actions().size(), 1);
    QCOMPARE(bar->moreButton()->text(), QStringLiteral("更多"));
    QCOMPARE(bar->moreButton()->menu(), bar->overflowMenu());
    bar->overflowMenu()->actions().first()->trigger();
    QCOMPARE(clicks, 1);
}

void OverflowBarTest::tooNarrowKeepsTheArrangement()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* a = new SizedButton(QStringLiteral("A"), 100);
    auto* b = new SizedButton(QStringLiteral("B"), 100);
    bar->addWidget(a);
    bar->addWidget(b);
    bar->setGeometry(0, 0, 180, 30);
    host.resize(180, 30);
    host.show();
    bar->relayout();
    QCOMPARE(menuTexts(*bar), QStringList{QStringLiteral("B")});
    bar->setGeometry(0, 0, 39, 30);
    bar->relayout();
    QVERIFY(!a->isHidden());
    QVERIFY(b->isHidden());
    QCOMPARE(menuTexts(*bar), QStringList{QStringLiteral("B")});
    QVERIFY(!bar->moreButton()->isHidden());
}

void OverflowBarTest::nullWidgetAndClear()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    bar->addWidget(nullptr);
    auto* a = new SizedButton(QStringLiteral("A"), 300);
    auto* b = new SizedButton(QStringLiteral("B"), 300);
    bar->addWidget(a);
    bar->addWidget(b);
    bar->setGeometry(0, 0, 400, 30);
    host.resize(400, 30);
    host.show();
    bar->relayout();
    QCOMPARE(menuTexts(*bar), QStringList{QStringLiteral("B")});

    QPointer<QWidget> gone(a);
    bar->clear();
    QVERIFY(menuTexts(*bar).isEmpty());
    QVERIFY(bar->moreButton()->isHidden());
    QTRY_VERIFY(gone.isNull()); // deleted later, not at once
    bar->relayout();
    QVERIFY(menuTexts(*bar).isEmpty());
}

TAVRIN_WIDGET_TEST_MAIN(OverflowBarTest)
#include "tst_overflowbar.moc"
