// The lists and tables of the program, on the demo book with the application style sheet,
// light and dark: selecting a row leaves each of its texts where it stood and as whole as it
// was, and a cell opened for editing shows its text where the cell showed it. Measured on what
// is drawn, the way the user sees it.
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "storage/Followup.h"
#include "storage/Order.h"
#include "support/DemoBook.h"
#include "support/gui/DrawnInk.h"
#include "support/gui/TableDialogs.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>

#include <memory>

using namespace tavrin;
using test::inkBox;
using test::rectText;

namespace {

QImage grabViewport(QAbstractItemView* view)
{
    return test::grabbedImage(view->viewport());
}

bool nearly(int a, int b)
{
    return qAbs(a - b) <= 1;
}

// Every cell of `row` with text: where its text stands with the row unselected and selected.
// Empty when they agree (±1 px in place and width: a text elided in one state only is narrower
// there), else what moved.
QString selectionFault(QAbstractItemView* view, int row)
{
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selection = view->selectionModel();
    selection->clearSelection();
    selection->clearCurrentIndex();
    const QImage plain = grabViewport(view);
    selection->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage selected = grabViewport(view);
    selection->clearSelection();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        const QRect cell = view->visualRect(index);
        if (cell.isEmpty() || !view->viewport()->rect().contains(cell) || index.data().toString().trimmed().isEmpty())
            continue;
        const QRect before = inkBox(plain, cell);
        const QRect after = inkBox(selected, cell);
        // Every column is at least as wide as its header: a text always shows, if only as "…".
        if (before.isEmpty() && after.isEmpty())
            return QStringLiteral("row %1, column %2 (\"%3\"): its text is drawn in neither state")
                .arg(row)
                .arg(column)
                .arg(index.data().toString());
        if (before.isEmpty() != after.isEmpty())
            return QStringLiteral("row %1, column %2 (\"%3\"): text drawn only %4")
                .arg(row)
                .arg(column)
                .arg(index.data().toString(), before.isEmpty() ? QStringLiteral("selected") : QStringLiteral("unselected"));
        if (!nearly(before.left(), after.left()) || !nearly(before.width(), after.width()))
            return QStringLiteral("row %1, column %2 (\"%3\"): text at %4 unselected, at %5 selected")
                .arg(row)
                .arg(column)
                .arg(index.data().toString(), rectText(before), rectText(after));
    }
    return {};
}

// The editor opened on the middle row's cell in `column` of the table: its text starts where
// the cell's text stood (±1 px).
QString editorFault(QTableWidget* table, int column)
{
    const QModelIndex index = table->model()->index(2, column);
    table->selectionModel()->clearSelection();
    table->selectionModel()->clearCurrentIndex();
    const QRect cell = table->visualRect(index);
    const QRect shown = inkBox(grabViewport(table), cell);
    table->setCurrentIndex(index);
    table->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(index));
    if (!editor)
        return QStringLiteral("no line editor opened on %1").arg(index.data().toString());
    // The caret at the end, nothing selected: the first glyph is the first thing drawn.
    editor->deselect();
    editor->end(false);
    const QRect typed = inkBox(grabViewport(table), editor->geometry());
    table->closePersistentEditor(table->item(2, column));
    table->setCurrentIndex(QModelIndex());
    if (shown.isEmpty() || typed.isEmpty())
        return QStringLiteral("no text seen: cell %1, editor %2").arg(rectText(shown), rectText(typed));
    if (!nearly(shown.left(), typed.left()))
        return QStringLiteral("\"%1\" starts at x %2 in its cell, at x %3 in its editor")
            .arg(index.data().toString())
            .arg(shown.left())
            .arg(typed.left());
    return {};
}

} // namespace

class ItemViewTextTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void selectedRowKeepsItsText_data();
    void selectedRowKeepsItsText();
    void editorTextStartsWhereTheCellsStood_data();
    void editorTextStartsWhereTheCellsStood();

private:
    void addDueVisitsAndPayments();
    void applyScheme(bool dark);

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    qint64 workOrderId_ = 0;
};

void ItemViewTextTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx_, &error), qPrintable(error));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM work_orders ORDER BY id LIMIT 1")) && q.next());
    workOrderId_ = q.value(0).toLongLong();
    QVERIFY(q.prepare(QStringLiteral("UPDATE work_orders SET items_json = ? WHERE id = ?")));
    q.addBindValue(QStringLiteral(R"([{"seq":"1","model_name":"ZP-1","quantity":"81"},{"seq":"2","model_name":"ZP-2","quantity":"82"},)"
                                  R"({"seq":"3","model_name":"GZPK-26","quantity":"83"},{"seq":"4","model_name":"ZP-4","quantity":"84"}])"));
    q.addBindValue(workOrderId_);
    QVERIFY(q.exec());
    addDueVisitsAndPayments();
    if (QTest::currentTestFailed())
        return;
    prepareApplicationLook(*qApp);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->resize(1360, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The demo book plans its visits ahead and dates its orders back from today, so its due list is
// empty and the dashboard's year may hold no order. A few customers whose latest follow-up is due
// today or overdue, and yuan orders of today with a payment and a commission, fill both pages.
void ItemViewTextTest::addDueVisitsAndPayments()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM customers WHERE status <> 'blacklisted' ORDER BY id LIMIT 4")));
    QList<qint64> customers;
    while (q.next())
        customers << q.value(0).toLongLong();
    QCOMPARE(customers.size(), 4);
    const QDate today = QDate::currentDate();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const int overdueDays[] = {0, 3, 12, 40};
    QString error;
    for (int i = 0; i < customers.size(); ++i) {
        Followup f;
        f.customerId = customers.at(i);
        f.content = QStringLiteral("电话确认样品到货，约定再次回访。");
        f.method = QStringLiteral("电话");
        f.followupTime = now;
        f.nextVisitTime = today.addDays(-overdueDays[i]).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00");
        QVERIFY2(ctx_.followups->save(f, &error), qPrintable(error));
    }
    for (int i = 0; i < 3; ++i) {
        Order o;
        o.customerId = customers.at(i);
        o.contractNo = QStringLiteral("HT-今日-%1").arg(i + 1);
        o.orderTime = today.toString(QStringLiteral("yyyy-MM-dd"));
        o.subject = QStringLiteral("颗粒包装机 1 台");
        o.currency = QStringLiteral("CNY");
        o.amountTotal = 86000.0 + i * 1000.0;
        o.amountReceived = 40000.0;
        o.amountUnreceived = o.amountTotal - o.amountReceived;
        o.commissionPreTax = 1500.0;
        QVERIFY2(ctx_.orders->save(o, &error), qPrintable(error));
    }
}

void ItemViewTextTest::cleanupTestCase()
{
    window_.reset();
}

void ItemViewTextTest::applyScheme(bool dark)
{
    ThemeEngine::applyGlobally(
        ThemeEngine::adaptTokens(ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark));
}

void ItemViewTextTest::selectedRowKeepsItsText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("dark");
    for (const char* page : {"customers", "orders", "due", "followups", "annual", "workorders", "equipment", "dashboard", "stats"})
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", page, dark ? "dark" : "light") << QString::fromLatin1(page) << dark;
}

void ItemViewTextTest::selectedRowKeepsItsText()
{
    QFETCH(QString, page);
    QFETCH(bool, dark);
    applyScheme(dark);
    window_->navigateTo(page);
    QApplication::processEvents();
    QWidget* shown = window_->findChild<QStackedWidget*>()->currentWidget();
    int measured = 0;
    for (QAbstractItemView* view : shown->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0 || !view->selectionModel()
            || view->selectionMode() == QAbstractItemView::NoSelection)
            continue;
        const int row = qMin(1, view->model()->rowCount() - 1);
        const QString fault = selectionFault(view, row);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(view->objectName(), fault)));
        ++measured;
    }
    applyScheme(false);
    QVERIFY2(measured > 0, "no list with rows on this page");
}

void ItemViewTextTest::editorTextStartsWhereTheCellsStood_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char* scheme = dark ? "dark" : "light";
        QTest::addRow("收款明细 amount, %s", scheme) << QStringLiteral("收款明细") << 0 << dark;
        QTest::addRow("收款明细 note, %s", scheme) << QStringLiteral("收款明细") << 2 << dark;
        QTest::addRow("编辑工作单 model, %s", scheme) << QStringLiteral("编辑工作单") << 1 << dark;
        QTest::addRow("编辑工作单 quantity, %s", scheme) << QStringLiteral("编辑工作单") << 2 << dark;
    }
}

void ItemViewTextTest::editorTextStartsWhereTheCellsStood()
{
    QFETCH(QString, dialog);
    QFETCH(int, column);
    QFETCH(bool, dark);
    applyScheme(dark);
    QString fault;
    bool done = false;
    test::onTableDialog(dialog, window_.get(), ctx_, workOrderId_, [&](QTableWidget* table) {
        fault = editorFault(table, column);
        done = true;
        return true;
    });
    applyScheme(false);
    QVERIFY(done);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

TAVRIN_WIDGET_TEST_MAIN(ItemViewTextTest)
#include "tst_itemviewtext.moc"
