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
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

QWidget* currentPage(MainWindow& window)
{
    auto* stack = window.findChild<QStackedWidget*>();
    return stack ? stack->currentWidget() : nullptr;
}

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

class ReportPageLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statsDateRowSharesOneHeight();
    void calendarShowsEveryWeekWhole();

private:
    qint64 exec(const QString& sql, const QVariantList& values = {});
    void addVisitDue(int dayOffset);

    AppContext ctx_;
};

void ReportPageLookTest::initTestCase()
{
    QVERIFY(installAppStyle());
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("王晓")));
}

void ReportPageLookTest::init()
{
    exec(QStringLiteral("DELETE FROM orders"));
    exec(QStringLiteral("DELETE FROM followups"));
    exec(QStringLiteral("DELETE FROM customers"));
    setPromptHandler([](const PromptRecord&) { return QMessageBox::Ok; });
}

void ReportPageLookTest::cleanup()
{
    setPromptHandler({});
}

qint64 ReportPageLookTest::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << sql << q.lastError().text();
    return q.lastInsertId().toLongLong();
}

void ReportPageLookTest::addVisitDue(int dayOffset)
{
    const qint64 c = exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')"));
    exec(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"),
         {c, QStringLiteral("电话"), day(-10), day(dayOffset) + QStringLiteral(" 09:00:00")});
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
    for (QWidget* w : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QDateEdit*>(w))
            controls << w;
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
    QDateEdit* from = page->findChildren<QDateEdit*>().value(0);
    QVERIFY(from && from->calendarPopup());
    from->setDate(QDate(2026, 8, 15));
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 12, from->height() / 2));
    QWidget* popup = nullptr;
    QTRY_VERIFY((popup = QApplication::activePopupWidget()));
    QTest::qWait(50);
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
            if (r >= 5 && index.data().toInt() == 31)
                lastDay = index;
        }
    }
    QVERIFY(lastDay.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(lastDay).center());
    QTRY_COMPARE(from->date(), QDate(2026, 8, 31));
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

TAVRIN_WIDGET_TEST_MAIN(ReportPageLookTest)
#include "tst_reportpagelook.moc"
