// The report pages as a user sees them in the main window with the program's style: badges keep
// their padding, figure boxes show their whole value at every window width, controls of one row
// share its height and the date boxes' calendar shows every week whole.
#include "app/AppContext.h"
#include "reports/gui/DailyPage.h"
#include "reports/gui/DashboardPage.h"
#include "reports/gui/StatsPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/AppStyle.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestSql.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/CustomersWindow.h"
#include "support/gui/NavEntry.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Days counted from today, negative for the past, in the form the database columns are given.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Takes the first stacked widget found in the window as the one that holds the pages; null when
// there is none.
QWidget* currentPage(MainWindow& window)
{
    auto* stack = window.findChild<QStackedWidget*>();
    return stack ? stack->currentWidget() : nullptr;
}

// The window `width` wide on 编辑日报, reached from the sidebar and laid out; null when it did not
// get there.
DailyPage* showDailyPage(MainWindow& window, int width)
{
    window.resize(width, 860);
    if (!test::clickNavEntry(&window, QStringLiteral("daily")))
        return nullptr;
    auto* page = window.findChild<DailyPage*>();
    // The wait also fails when the window's minimum width is above the one asked for, so a width
    // the window cannot take is reported instead of measured wrongly.
    if (!page || currentPage(window) != page || !QTest::qWaitFor([&] { return window.width() == width; }))
        return nullptr;
    // Lets pending layout and paint events run, so positions read afterwards are final.
    QTest::qWait(50);
    return page;
}

// The width a line edit has for its text: inside its frame and padding, less its text margins
// and the 2 px the line keeps clear on either side.
int textRoom(QLineEdit* edit)
{
    // Builds the same kind of option a line edit draws itself with, so the style answers with the
    // real text area, padding from the style sheet included. A contents rectangle 100 px wide
    // without text margins leaves 96.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
}

// Describes a widget for failure messages. The text is read as a property so that labels, buttons
// and boxes can share one function; a widget without that property gives an empty text. The
// position is relative to the parent, not to the page.
QString describe(const QWidget* w)
{
    const QVariant text = w->property("text");
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), text.toString())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

} // namespace

// Each test puts its rows into the book first, then builds its own main window and measures real
// widget geometry after a short wait for the layout. The book is shared, and init empties only its
// orders, follow-ups and customers, so settings written by one test stay for the next.
class ReportPageLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dueBadgeKeepsItsPadding_data();
    void dueBadgeKeepsItsPadding();
    void dailyFigureBoxesShowTheirWholeValue_data();
    void dailyFigureBoxesShowTheirWholeValue();
    void dailySwitchesSitBesideRefresh_data();
    void dailySwitchesSitBesideRefresh();
    void statsDateRowSharesOneHeight();
    void calendarShowsEveryWeekWhole();

private:
    qint64 exec(const QString& sql, const QVariantList& values = {});
    void addVisitDue(int dayOffset);

    AppContext ctx_;
};

void ReportPageLookTest::initTestCase()
{
    // Installed before any window is built, since the paddings and heights measured here come from
    // this style.
    QVERIFY(installAppStyle());
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    // The stored name fills the daily page's reporter box, which is later recognised by this very
    // text.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("王晓")));
}

void ReportPageLookTest::init()
{
    // Orders and follow-ups go before the customers they refer to by customer_id.
    exec(QStringLiteral("DELETE FROM orders"));
    exec(QStringLiteral("DELETE FROM followups"));
    exec(QStringLiteral("DELETE FROM customers"));
    setPromptHandler([](const PromptRecord&) { return QMessageBox::Ok; });
}

void ReportPageLookTest::cleanup()
{
    setPromptHandler({});
}

// Runs any statement with its bound values, deletions too; the id returned matters only after an
// insert.
qint64 ReportPageLookTest::exec(const QString& sql, const QVariantList& values)
{
    return test::insertedId(ctx_.db->handle(), sql, values);
}

// Adds a new customer on each call, with a follow-up of ten days ago whose next visit falls
// dayOffset days from today: 0 is due today, -3 is three days overdue.
void ReportPageLookTest::addVisitDue(int dayOffset)
{
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')"));
    exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"),
         {c, QStringLiteral("电话"), day(-10), day(dayOffset) + QStringLiteral(" 09:00:00")});
}

void ReportPageLookTest::dueBadgeKeepsItsPadding_data()
{
    QTest::addColumn<int>("visitDay");
    QTest::addColumn<QString>("badge");
    QTest::newRow("due today") << 0 << QStringLiteral("badgeAmber");
    QTest::newRow("overdue") << -3 << QStringLiteral("badgeRed");
}

// The badge takes its name at the page's first refresh, after the page was styled: its border and
// padding must still keep the text off its edges, then and after it switches colour.
void ReportPageLookTest::dueBadgeKeepsItsPadding()
{
    QFETCH(int, visitDay);
    QFETCH(QString, badge);
    // The visit has to be in the book before the window is built, so that the page's first refresh
    // already finds it.
    addVisitDue(visitDay);
    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    window->resize(1366, 768);
    auto* page = window->findChild<DashboardPage*>();
    QVERIFY(page);
    QCOMPARE(currentPage(*window), page);

    // Looks the label up by the name it should have now, so finding it at all proves the state,
    // and the measurements then prove the look.
    const auto checkBadge = [&](const QString& name) {
        QLabel* label = page->findChild<QLabel*>(name);
        QVERIFY2(label, qPrintable(name));
        QTest::qWait(50);
        const QFontMetrics metrics = label->fontMetrics();
        const QRect inner = label->contentsRect();
        // A 1 px border and 2 px by 7 px of padding around the text.
        QVERIFY2(inner.top() >= 3 && label->height() - inner.bottom() - 1 >= 3 && inner.left() >= 8
                     && label->width() - inner.right() - 1 >= 8,
                 qPrintable(QStringLiteral("%1: contents %2,%3 %4x%5 in %6x%7")
                                .arg(label->text())
                                .arg(inner.x())
                                .arg(inner.y())
                                .arg(inner.width())
                                .arg(inner.height())
                                .arg(label->width())
                                .arg(label->height())));
        // The text is wrapped at the inner width in a rectangle 1000 px high, so the height found
        // is what it needs and not what it was given. A badge that is too narrow then shows up as
        // text taller than its contents.
        const QRect text = metrics.boundingRect(QRect(0, 0, inner.width(), 1000), Qt::TextWordWrap, label->text());
        QVERIFY2(text.height() >= metrics.height() && text.width() <= inner.width() && text.height() <= inner.height(),
                 qPrintable(QStringLiteral("%1: %2x%3 for %4x%5 of text")
                                .arg(label->text())
                                .arg(inner.width())
                                .arg(inner.height())
                                .arg(text.width())
                                .arg(text.height())));
    };
    checkBadge(badge);
    // A failing check inside the lambda returns from the lambda alone, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;

    // The other state, after 刷新.
    exec(QStringLiteral("DELETE FROM followups"));
    // Swaps the two states: a visit due today becomes one three days overdue, and an overdue one
    // becomes due today.
    addVisitDue(visitDay == 0 ? -3 : 0);
    auto* refresh = childWithText<QPushButton>(page, QStringLiteral("刷新"));
    QVERIFY(refresh);
    refresh->click();
    checkBadge(badge == QLatin1String("badgeRed") ? QStringLiteral("badgeAmber") : QStringLiteral("badgeRed"));
}

void ReportPageLookTest::dailyFigureBoxesShowTheirWholeValue_data()
{
    QTest::addColumn<int>("windowWidth");
    for (int width : {880, 1100, 1366, 1600})
        QTest::addRow("%d px", width) << width;
}

// The settings row of the daily page at the window widths a user can have: every figure box is
// wide enough for its value, and no part of the row, nor of the switches below it, is squeezed,
// cut off or drawn over another.
void ReportPageLookTest::dailyFigureBoxesShowTheirWholeValue()
{
    QFETCH(int, windowWidth);
    // An eight-digit target with two decimals makes a long value for its box. It is stored in
    // yuan, and the boxes are expected to show yuan.
    QVERIFY(ctx_.settings->setString(QStringLiteral("report_target_yuan_v1"), QStringLiteral("12000000.00")));
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')"));
    const QString thisMonth = QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-01 10:00:00");
    exec(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_total) VALUES(?,?,?)"), {c, thisMonth, 386000.0});
    // An order from 2020 adds to the cumulative figure alone: 386000 + 2262000 = 2648000.
    exec(QStringLiteral("INSERT INTO orders(customer_id, order_time, amount_total) VALUES(?,?,?)"),
         {c, QStringLiteral("2020-03-04 10:00:00"), 2262000.0});

    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    DailyPage* page = showDailyPage(*window, windowWidth);
    QVERIFY(page);

    QLineEdit* reporter = nullptr;
    QList<QLineEdit*> figures;
    // The boxes are sorted by what they show: the reporter by the stored name, the figures by
    // their decimal point. The empty search box fits neither.
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (edit->text() == QStringLiteral("王晓"))
            reporter = edit;
        else if (edit->text().contains(QLatin1Char('.')))
            figures << edit;
    }
    QVERIFY(reporter);
    // Without this count, a figure box that lost its text would drop out of the list and escape
    // the width check.
    QCOMPARE(figures.size(), 3);
    QStringList values;
    for (QLineEdit* edit : figures)
        values << edit->text();
    QCOMPARE(values, QStringList({QStringLiteral("12000000.00"), QStringLiteral("386000.00"), QStringLiteral("2648000.00")}));
    for (QLineEdit* edit : figures + QList<QLineEdit*>{reporter}) {
        // The width of the text in the box's own font, set against the room that frame, padding
        // and margins leave for it.
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        QVERIFY2(textRoom(edit) >= needed, qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                                                          .arg(describe(edit))
                                                          .arg(textRoom(edit))
                                                          .arg(needed)));
    }

    // The row's labels, boxes and buttons lie inside the page, whole and apart.
    QList<QWidget*> row;
    // A caption that is not found adds a null entry; the loop below reports its index instead of
    // using it.
    for (const char* text : {"汇报人", "年销售目标", "本月成交（可改）", "累计成交（可改）"})
        row << childWithText<QLabel>(page, QString::fromUtf8(text));
    for (QLineEdit* edit : figures)
        row << edit;
    row << reporter << page->findChild<QComboBox*>()
        << childWithText<QToolButton>(page, QStringLiteral("导出日报")) << childWithText<QPushButton>(page, QStringLiteral("复制日报"));
    // And the content switches below it with their 刷新.
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        row << box;
    row << childWithText<QPushButton>(page, QStringLiteral("刷新"));
    const QRect inside = page->rect();
    // Each widget is compared with the ones before it, which covers every pair once.
    for (int i = 0; i < row.size(); ++i) {
        QWidget* w = row.at(i);
        QVERIFY2(w && w->isVisible(), qPrintable(QString::number(i)));
        // Widgets in the row may have different parents, so their rectangles are brought into the
        // page's coordinates before they are compared.
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(r), qPrintable(describe(w)));
        // A layout short of space can press a widget below the width its contents need while it
        // still lies inside the page and clear of the others.
        QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(describe(w)));
        for (int j = 0; j < i; ++j) {
            const QRect other(row.at(j)->mapTo(page, QPoint(0, 0)), row.at(j)->size());
            QVERIFY2(!r.intersects(other), qPrintable(describe(w) + QStringLiteral(" over ") + describe(row.at(j))));
        }
    }
}

void ReportPageLookTest::dailySwitchesSitBesideRefresh_data()
{
    // Uses the same window widths, so a width added there is tested here as well.
    dailyFigureBoxesShowTheirWholeValue_data();
}

// The content switches and 刷新 share one middle, as a row of a box layout; where the switches
// take two lines, the two lines together sit on 刷新's middle.
void ReportPageLookTest::dailySwitchesSitBesideRefresh()
{
    QFETCH(int, windowWidth);
    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    DailyPage* page = showDailyPage(*window, windowWidth);
    QVERIFY(page);

    QPushButton* refresh = childWithText<QPushButton>(page, QStringLiteral("刷新"));
    QVERIFY(refresh);
    // QRectF keeps half pixels: a box 25 px high at 10 has its middle at 22.5, where the centre of
    // a QRect would be a whole number.
    const auto middle = [page](const QWidget* w) { return QRectF(w->mapTo(page, QPoint(0, 0)), w->size()).center().y(); };
    const qreal wanted = middle(refresh);
    const QList<QCheckBox*> boxes = page->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 5);
    int top = boxes.first()->mapTo(page, QPoint(0, 0)).y();
    int bottom = top;
    bool oneLine = true;
    for (QCheckBox* box : boxes) {
        const int y = box->mapTo(page, QPoint(0, 0)).y();
        // Compared with top before top is lowered. The other way round, a box above the earlier
        // ones would match its own position and two lines could pass as one.
        oneLine = oneLine && y == top;
        top = std::min(top, y);
        bottom = std::max(bottom, y + box->height());
    }
    // On a single line each switch must match the button by itself; the 1 px allowed covers the
    // halving of odd spare space.
    if (oneLine) {
        for (QCheckBox* box : boxes)
            QVERIFY2(qAbs(middle(box) - wanted) <= 1,
                     qPrintable(QStringLiteral("%1 beside %2").arg(describe(box), describe(refresh))));
    } else {
        // Two lines of 20 px at 10 and 36 reach from 10 to 56, so their common middle is 33.
        QVERIFY2(qAbs((top + bottom) / 2.0 - wanted) <= 1,
                 qPrintable(QStringLiteral("two lines %1 to %2 beside %3").arg(top).arg(bottom).arg(describe(refresh))));
    }
}

// 统计分析's filter bar: the range buttons, the two date boxes and 刷新 are one height.
void ReportPageLookTest::statsDateRowSharesOneHeight()
{
    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    QVERIFY(test::clickNavEntry(window.get(), QStringLiteral("stats")));
    auto* page = window->findChild<StatsPage*>();
    QVERIFY(page);
    QCOMPARE(currentPage(*window), page);
    QWidget* bar = page->findChild<QWidget*>(QStringLiteral("filterBar"));
    QVERIFY(bar);
    QList<QWidget*> controls;
    // Only direct children count, so widgets nested inside the controls do not join the
    // comparison.
    for (QWidget* w : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QDateEdit*>(w))
            controls << w;
    // The fixed count keeps the comparison from passing on a shortened list, and makes first()
    // below valid.
    QCOMPARE(controls.size(), 8);
    for (QWidget* w : controls)
        QVERIFY2(w->height() == controls.first()->height(),
                 qPrintable(describe(w) + QStringLiteral(" beside ") + describe(controls.first())));
}

// August 2026 starts on a Saturday and has 31 days: its last day sits in the sixth week row
// whichever day the week starts on.
void ReportPageLookTest::calendarShowsEveryWeekWhole()
{
    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    QVERIFY(test::clickNavEntry(window.get(), QStringLiteral("stats")));
    auto* page = window->findChild<StatsPage*>();
    QVERIFY(page);
    // value(0) gives null when the page has no date box, which the next check catches. The first
    // one found is the start of the range.
    QDateEdit* from = page->findChildren<QDateEdit*>().value(0);
    QVERIFY(from && from->calendarPopup());
    // The popup opens on the month of the box's date, so this brings up the month with six week
    // rows.
    from->setDate(QDate(2026, 8, 15));
    // Aims 12 px inside the right edge, at the arrow that opens the calendar; a click on the text
    // would only place the cursor.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 12, from->height() / 2));
    QWidget* popup = nullptr;
    // The popup may appear a little after the click, so the assignment is repeated until it gives
    // a widget or the time runs out.
    QTRY_VERIFY((popup = QApplication::activePopupWidget()));
    QTest::qWait(50);
    // The name Qt itself gives to the table inside its calendar widget.
    auto* view = popup->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    const QRect viewport = view->viewport()->rect();
    const QAbstractItemModel* model = view->model();
    QModelIndex lastDay;
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty())
                continue; // a hidden column
            // visualRect is in viewport coordinates, so a row that would need scrolling or is cut
            // at the edge lies partly outside this rectangle.
            QVERIFY2(viewport.contains(cell),
                     qPrintable(QStringLiteral("row %1 column %2 (%3): %4,%5 %6x%7 in a %8x%9 view")
                                    .arg(r)
                                    .arg(c)
                                    .arg(index.data().toString())
                                    .arg(cell.x())
                                    .arg(cell.y())
                                    .arg(cell.width())
                                    .arg(cell.height())
                                    .arg(viewport.width())
                                    .arg(viewport.height())));
            // 31 July 2026 is a Friday and can appear as a leading day in the first week. The row
            // limit leaves it out, so only 31 August matches.
            if (r >= 5 && index.data().toInt() == 31)
                lastDay = index;
        }
    }
    QVERIFY(lastDay.isValid());
    // Clicking the day shows that the last row can be used as well as seen: the box must take over
    // the date.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(lastDay).center());
    QTRY_COMPARE(from->date(), QDate(2026, 8, 31));
    // Closes a calendar that is still open after the choice, so that no popup is left when the
    // window is destroyed.
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

// As Q_OBJECT stands in a source file here, the generated moc file is included after the class.
TAVRIN_WIDGET_TEST_MAIN(ReportPageLookTest)
#include "tst_reportpagelook.moc"
