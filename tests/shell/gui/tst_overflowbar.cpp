#include "shell/gui/OverflowBar.h"
#include "support/gui/ShowHideCounter.h"
#include "support/gui/WidgetTestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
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
    void sameWidthChangesNothing_data();
    void sameWidthChangesNothing();
    void hintsDoNotDependOnWhatFolded();
    void countsTheWidthTheRowGives_data();
    void countsTheWidthTheRowGives();
    void rowNeverSqueezesBelowAMinimum();
    void minimumHoldsWhatCannotFold();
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
    // A widget that is not a button has no menu entry to go to: it keeps its place and the
    // buttons fold around it. 200 + 6 + 100 + 70 > 260.
    QTest::newRow("a label keeps its place, the buttons fold")
        << QList<int>{100, -200, 100} << 260 << QStringList{"B"} << QStringList{"A", "C"};
    QTest::newRow("a label first stays while every button folds")
        << QList<int>{-200, 100, 100} << 250 << QStringList{"A"} << QStringList{"B", "C"};
    // 200 + 6 + 100 + 70 = 376: the first button fits beside the label with room for "更多".
    QTest::newRow("a label first, the buttons after it") << QList<int>{-200, 100, 100} << 411
                                                         << QStringList{"A", "B"} << QStringList{"C"};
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

void OverflowBarTest::sameWidthChangesNothing_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("menuEntries");
    QTest::newRow("all fit") << 312 << 0;
    QTest::newRow("one folded") << 311 << 1;
    QTest::newRow("all folded") << 100 << 3;
}

void OverflowBarTest::sameWidthChangesNothing()
{
    QFETCH(int, barWidth);
    QFETCH(int, menuEntries);

    QWidget host;
    auto* bar = new OverflowBar(&host);
    QList<QWidget*> items;
    for (const QString& text : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        items << new SizedButton(text, 100);
        bar->addWidget(items.last());
    }
    bar->setGeometry(0, 0, barWidth, 30);
    host.resize(barWidth, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    bar->relayout();
    QCoreApplication::processEvents();
    const QStringList shown = shownTexts(items);
    const QList<QAction*> entries = bar->overflowMenu()->actions();
    QCOMPARE(int(entries.size()), menuEntries);

    test::ShowHideCounter counter;
    for (QWidget* w : items)
        counter.watch(w);
    counter.watch(bar->moreButton());
    bar->relayout();
    bar->relayout();
    QCoreApplication::processEvents();
    QCOMPARE(counter.count(), 0);
    QCOMPARE(shownTexts(items), shown);
    QCOMPARE(bar->overflowMenu()->actions(), entries); // the same entries, not made again
}

void OverflowBarTest::hintsDoNotDependOnWhatFolded()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* a = new SizedButton(QStringLiteral("A"), 100);
    auto* b = new SizedButton(QStringLiteral("B"), 100);
    auto* c = new SizedButton(QStringLiteral("C"), 10);
    auto* off = new SizedButton(QStringLiteral("关掉"), 500);
    off->setProperty("tvToolbarOff", true);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(off)})
        bar->addWidget(w);
    // The narrowest width at which nothing folds: B still needs room for "更多" after it,
    // which the last one, at 48 pixels, does not fill.
    QCOMPARE(bar->sizeHint().width(), 100 + 6 + 100 + 6 + 64);
    const QSize hint = bar->sizeHint();
    const QSize minimum = bar->minimumSizeHint();
    QCOMPARE(minimum.width(), 64);

    host.resize(1000, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    for (int width : {1000, hint.width(), hint.width() - 1, 200, 100, 39}) {
        bar->setGeometry(0, 0, width, 30);
        bar->relayout();
        QCoreApplication::processEvents();
        QCOMPARE(bar->moreButton()->isHidden(), width >= hint.width());
        QCOMPARE(bar->sizeHint(), hint);
        QCOMPARE(bar->minimumSizeHint(), minimum);
    }

    // A button that has never been shown counts as it will look once the style sheet applies.
    const QString oldSheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QPushButton#wide { padding: 0 80px; }"));
    auto* wide = new QPushButton(QStringLiteral("宽"));
    wide->setObjectName(QStringLiteral("wide"));
    bar->addWidget(wide);
    const int withWide = bar->sizeHint().width();
    wide->ensurePolished();
    const int wideWidth = wide->sizeHint().width();
    qApp->setStyleSheet(oldSheet);
    QVERIFY(wideWidth > 160);
    QCOMPARE(withWide, 100 + 6 + 100 + 6 + 48 + 6 + wideWidth);
}

void OverflowBarTest::countsTheWidthTheRowGives_data()
{
    // the first button's hint, set minimum and maximum width; a second button of 100 follows
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("barHint");

    // At its hint A and B would fit in 300 (100 + 6 + 100); the row gives A 220.
    QTest::newRow("a minimum above the hint") << 100 << 220 << QWIDGETSIZE_MAX << 300 << QStringList{"A"}
                                              << 220 + 6 + 100;
    // At its hint A alone would take 300; the row gives it no more than 150.
    QTest::newRow("a maximum below the hint") << 300 << 0 << 150 << 256 << QStringList{"A", "B"} << 150 + 6 + 100;
}

// The bar counts a widget as wide as its row will make it, so what it shows fits and its own
// hint asks for what the row needs.
void OverflowBarTest::countsTheWidthTheRowGives()
{
    QFETCH(int, hint);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, barWidth);
    QFETCH(QStringList, shown);
    QFETCH(int, barHint);

    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* a = new SizedButton(QStringLiteral("A"), hint);
    a->setMinimumWidth(minimum);
    a->setMaximumWidth(maximum);
    auto* b = new SizedButton(QStringLiteral("B"), 100);
    bar->addWidget(a);
    bar->addWidget(b);
    bar->setGeometry(0, 0, barWidth, 30);
    host.resize(barWidth, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    bar->relayout();
    QCOMPARE(shownTexts({a, b}), shown);
    QCOMPARE(!bar->moreButton()->isHidden(), shown.size() < 2);
    QCOMPARE(bar->sizeHint().width(), barHint);
}

// The work orders page's order chooser: a combo box held at least 220 wide that, with nothing to
// choose yet, asks for less. At no width of the bar from its minimum up does the row press what
// it shows below the width the row must give it (a widget held wider than that is drawn over its
// neighbour), nor put anything outside the bar.
void OverflowBarTest::rowNeverSqueezesBelowAMinimum()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* chooser = new QComboBox;
    chooser->setMinimumWidth(220);
    chooser->setMaximumWidth(320);
    bar->addWidget(chooser);
    QList<QWidget*> items{chooser};
    for (const QString& text : {QStringLiteral("从订单生成"), QStringLiteral("编辑工作单"), QStringLiteral("正式工作单PDF"),
                                QStringLiteral("刷新")}) {
        items << new QPushButton(text);
        bar->addWidget(items.last());
    }
    items << bar->moreButton();
    QVERIFY(chooser->sizeHint().width() < 220);
    host.resize(800, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const auto describe = [](const QWidget* w) {
        const QString text = w->property("text").toString();
        return QStringLiteral("%1 at %2+%3")
            .arg(text.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : text)
            .arg(w->x())
            .arg(w->width());
    };
    // The chooser always shows; below the bar's minimum it cannot fit, and the owner's layout
    // never gives the bar less.
    QCOMPARE(bar->minimumSizeHint().width(), 220 + moreReserve(*bar));
    for (int width = bar->minimumSizeHint().width(); width <= 800; width += 5) {
        bar->setGeometry(0, 0, width, 40);
        bar->relayout();
        QCoreApplication::processEvents();
        QList<QWidget*> shown;
        for (QWidget* w : std::as_const(items))
            if (!w->isHidden())
                shown << w;
        for (QWidget* w : std::as_const(shown)) {
            const QString where = QStringLiteral("at %1 px: %2").arg(width).arg(describe(w));
            QVERIFY2(bar->rect().contains(w->geometry()), qPrintable(where + QStringLiteral(" leaves the bar")));
            const int needed = bar->layout()->itemAt(bar->layout()->indexOf(w))->minimumSize().width();
            QVERIFY2(w->width() >= needed, qPrintable(where + QStringLiteral(", needs %1").arg(needed)));
            for (QWidget* other : std::as_const(shown))
                QVERIFY2(other == w || !other->geometry().intersects(w->geometry()),
                         qPrintable(where + QStringLiteral(" over ") + describe(other)));
        }
    }
}

// A widget that is not a button cannot go into the menu: the bar's minimum holds it at its own
// minimum beside "更多", and at that width it shows there with every button in the menu.
void OverflowBarTest::minimumHoldsWhatCannotFold()
{
    QWidget host;
    auto* bar = new OverflowBar(&host);
    auto* chooser = new QComboBox;
    chooser->setMinimumWidth(220);
    chooser->setMaximumWidth(320);
    chooser->addItem(QStringLiteral("华东精密机械制造有限公司 · HT-2026-0001"));
    auto* a = new SizedButton(QStringLiteral("从订单生成"), 100);
    auto* b = new SizedButton(QStringLiteral("刷新"), 100);
    for (QWidget* w : {static_cast<QWidget*>(chooser), static_cast<QWidget*>(a), static_cast<QWidget*>(b)})
        bar->addWidget(w);
    const int minimum = 220 + moreReserve(*bar);
    QCOMPARE(bar->minimumSizeHint().width(), minimum);

    host.resize(800, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    bar->setGeometry(0, 0, minimum, 40);
    bar->relayout();
    QCoreApplication::processEvents();
    QVERIFY(!chooser->isHidden());
    QVERIFY(chooser->width() >= 220);
    QVERIFY(!bar->moreButton()->isHidden());
    QVERIFY(bar->rect().contains(chooser->geometry()));
    QVERIFY(bar->rect().contains(bar->moreButton()->geometry()));
    QVERIFY(!chooser->geometry().intersects(bar->moreButton()->geometry()));
    QCOMPARE(menuTexts(*bar), (QStringList{QStringLiteral("从订单生成"), QStringLiteral("刷新")}));

    // Switched off, the chooser no longer counts.
    chooser->setProperty("tvToolbarOff", true);
    bar->relayout();
    QVERIFY(chooser->isHidden());
    QCOMPARE(bar->minimumSizeHint().width(), moreReserve(*bar) - 6);
}

TAVRIN_WIDGET_TEST_MAIN(OverflowBarTest)
#include "tst_overflowbar.moc"
