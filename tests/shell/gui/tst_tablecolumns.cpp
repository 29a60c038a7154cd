// The tables of the program with real rows in sight (long company names, subjects, model names
// and remarks), in the real window and its dialogs with the application style sheet: every
// header reads whole, short cells (amounts, dates, numbers) read whole, and the column a user
// reads shows its rows whole (up to the cap, beyond which its cell is elided and the tooltip
// holds the whole text) whenever another column holds more room than its own header and rows
// need.
#include "app/AppContext.h"
#include "common/PaymentEntries.h"
#include "orders/gui/CustomerOrdersDialog.h"
#include "orders/gui/PaymentEntriesDialog.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "storage/EquipmentService.h"
#include "support/DemoBook.h"
#include "support/gui/ScreenPlacement.h"
#include "support/gui/ToolTipAt.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"
#include "workorders/gui/WorkOrderEditorDialog.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include <memory>

using namespace tavrin;

namespace {

constexpr int kCap = 320;
constexpr int kShortCell = 160; // an amount, a date, a contract or phone number
const char kLongModel[] = "ZP-35D 旋转式压片机";
const char kLongRemark[] = "随机附带备用冲模两套及配件一箱，发货前请与客户确认";

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The columns a user reads, by their header, in any table of the program.
const QStringList& readHeaders()
{
    static const QStringList headers{S("公司"),     S("客户 / 合同"), S("标的"),       S("单位"),
                                     S("客户单位"), S("产品名称"),    S("单位名称"),   S("产品型号规格"),
                                     S("机型名称"), S("设备名称"),    S("型号"),       S("内容"),
                                     S("备注")};
    return headers;
}

struct Widths
{
    int width = 0;
    int header = 0;
    int rows = 0; // the widest row in sight
    QString title;
};

Widths widthsOf(QTableView* table, int logical)
{
    QHeaderView* header = table->horizontalHeader();
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(0); // the rows in sight
    const QAbstractItemView* view = table;
    Widths w{header->sectionSize(logical), header->sectionSizeHint(logical), std::max(0, view->sizeHintForColumn(logical)),
             table->model()->headerData(logical, Qt::Horizontal).toString()};
    header->setResizeContentsPrecision(precision);
    return w;
}

// The tooltip of the first cell in sight of `column` that is elided, or a fault.
QString elidedCellFault(QTableView* table, int column)
{
    const QAbstractItemView* view = table;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, column);
        const QRect cell = table->visualRect(index);
        if (cell.isEmpty() || !table->viewport()->rect().contains(cell.center()))
            continue;
        const QString text = index.data().toString();
        if (text.isEmpty() || view->sizeHintForIndex(index).width() <= cell.width())
            continue;
        const QString shown = test::toolTipAt(table->viewport(), cell.center());
        if (shown != text && shown != index.data(Qt::ToolTipRole).toString())
            return QStringLiteral("the elided cell \"%1\" shows the tooltip \"%2\"").arg(text, shown);
        return {};
    }
    return {};
}

// What is wrong with the columns of `table`, one line a fault.
QStringList columnFaults(QTableView* table, const QString& where)
{
    QStringList faults;
    QHeaderView* header = table->horizontalHeader();
    QList<int> read;
    QList<Widths> all;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const Widths w = widthsOf(table, logical);
        all << w;
        if (w.width < w.header)
            faults << QStringLiteral("%1: the header \"%2\" is %3 px for %4").arg(where, w.title).arg(w.width).arg(w.header);
        if (readHeaders().contains(w.title))
            read << logical;
        // Amounts, dates and numbers are never cut to save room.
        if (w.rows <= kShortCell && w.width + 1 < w.rows)
            faults << QStringLiteral("%1: \"%2\" is %3 px for short cells of %4 px").arg(where, w.title).arg(w.width).arg(w.rows);
    }
    for (int logical : std::as_const(read)) {
        const Widths r = widthsOf(table, logical);
        const int wanted = std::max(r.header, std::min(r.rows, kCap));
        if (r.width + 1 >= wanted) {
            if (r.rows > r.width) {
                const QString tip = elidedCellFault(table, logical);
                if (!tip.isEmpty())
                    faults << QStringLiteral("%1, %2: %3").arg(where, r.title, tip);
            }
            continue;
        }
        for (const Widths& o : std::as_const(all)) {
            if (o.title == r.title)
                continue;
            const int needs = std::max(o.header, o.rows);
            if (o.width > needs + 1)
                faults << QStringLiteral("%1: \"%2\" is %3 px for rows of %4 px, while \"%5\" has %6 px for %7 px")
                              .arg(where, r.title)
                              .arg(r.width)
                              .arg(r.rows)
                              .arg(o.title)
                              .arg(o.width)
                              .arg(needs);
        }
    }
    // Sideways scrolling only when every column has no more than it needs.
    if (header->length() > table->viewport()->width() + 1) {
        for (const Widths& o : std::as_const(all)) {
            const int needs = std::max(o.header, readHeaders().contains(o.title) ? std::min(o.rows, kCap) : o.rows);
            if (o.width > needs + 1)
                faults << QStringLiteral("%1: scrolls sideways (%2 px in %3) while \"%4\" has %5 px for %6 px")
                              .arg(where)
                              .arg(header->length())
                              .arg(table->viewport()->width())
                              .arg(o.title)
                              .arg(o.width)
                              .arg(needs);
        }
    }
    return faults;
}

int rowsInSight(QTableView* table)
{
    int rows = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (!table->isRowHidden(row) && table->visualRect(table->model()->index(row, 0)).intersects(table->viewport()->rect()))
            ++rows;
    return rows;
}

void settle()
{
    // Layouts and the columns' fitting run as posted steps.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

// Every table in sight under `root` with rows: its faults; `tables` counts them.
QStringList faultsUnder(QWidget* root, const QString& where, int* tables)
{
    QStringList faults;
    for (QTableView* table : root->findChildren<QTableView*>()) {
        if (!table->isVisible() || rowsInSight(table) == 0)
            continue;
        ++*tables;
        faults << columnFaults(table, where);
    }
    return faults;
}


// 编辑工作单's equipment table at the dialog's opening size, its first row holding a long
// model name and a long remark: no sideways bar, the model name whole, the remark elided
// with its whole text in the tooltip.
QStringList equipmentTableFaults(QTableWidget* table)
{
    if (!table)
        return {QStringLiteral("no equipment table")};
    QStringList faults;
    QHeaderView* header = table->horizontalHeader();
    if (table->horizontalScrollBar()->isVisible())
        faults << QStringLiteral("the table scrolls sideways over %1 px in %2").arg(header->length()).arg(table->viewport()->width());
    const QAbstractItemView* view = table;
    const QModelIndex model = table->model()->index(0, 1);
    if (header->sectionSize(1) < view->sizeHintForIndex(model).width())
        faults << QStringLiteral("机型名称 is %1 px for \"%2\" of %3 px")
                      .arg(header->sectionSize(1))
                      .arg(model.data().toString())
                      .arg(view->sizeHintForIndex(model).width());
    const QModelIndex remark = table->model()->index(0, 6);
    const QRect cell = table->visualRect(remark);
    if (view->sizeHintForIndex(remark).width() <= cell.width()) {
        faults << QStringLiteral("备注 is %1 px: the fixture's remark is not elided").arg(cell.width());
    } else if (table->viewport()->rect().contains(cell.center())) {
        const QString tip = test::toolTipAt(table->viewport(), cell.center());
        if (tip != S(kLongRemark))
            faults << QStringLiteral("the elided remark's tooltip reads \"%1\"").arg(tip);
    } else {
        faults << QStringLiteral("备注 is out of sight at %1").arg(cell.x());
    }
    return faults;
}

} // namespace

class TableColumnsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageColumns_data();
    void pageColumns();
    void dialogColumns_data();
    void dialogColumns();

private:
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    qint64 customerId_ = 0;
    qint64 workOrderId_ = 0;
};

void TableColumnsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx_, &error), qPrintable(error));
    setPromptHandler([](const PromptRecord&) { return QMessageBox::Yes; });

    // Real rows: long company names, subjects and remarks, visits due today.
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(S("UPDATE customers SET company_name = company_name || "
                     "CASE WHEN id % 2 = 0 THEN ' International Trading & Engineering Co., Ltd.' "
                     "ELSE '（集团）进出口贸易有限责任公司' END")));
    QVERIFY(q.exec(S("UPDATE orders SET subject = 'ZP-35D 高速旋转式压片机整线（含上料、除尘、筛片及金属检测）' "
                     "WHERE id % 2 = 1")));
    // Payments of this year, some with a long remark, for 今日概览's summaries.
    QVERIFY(q.prepare(S("UPDATE orders SET currency = 'CNY', payment_entries_json = ? WHERE id % 3 <> 1")));
    q.addBindValue(S(R"([{"amount":50000,"date":"%1-03-05","note":"%2"},{"amount":8000,"date":"%1-06-18","note":"尾款"}])")
                       .arg(QDate::currentDate().year())
                       .arg(S(kLongRemark)));
    QVERIFY(q.exec());
    q.prepare(S("UPDATE followups SET next_visit_time = ? WHERE next_visit_time <> ''"));
    q.addBindValue(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + S(" 09:00"));
    QVERIFY(q.exec());
    QVERIFY(q.exec(S("SELECT id, customer_id FROM work_orders ORDER BY id LIMIT 1")) && q.next());
    workOrderId_ = q.value(0).toLongLong();
    QVERIFY(q.prepare(S("UPDATE work_orders SET items_json = ? WHERE id = ?")));
    q.addBindValue(S(R"([{"seq":"1","model_name":"%1","quantity":"2","voltage":"380V/3相","remark":"%2"},)"
                     R"({"seq":"2","model_name":"GZPK-26","quantity":"1"},{"seq":"3","model_name":"ZP-4","quantity":"4"}])")
                       .arg(S(kLongModel), S(kLongRemark)));
    q.addBindValue(workOrderId_);
    QVERIFY(q.exec());
    QVERIFY(q.exec(S("SELECT customer_id FROM orders GROUP BY customer_id ORDER BY COUNT(1) DESC, customer_id LIMIT 1"))
            && q.next());
    customerId_ = q.value(0).toLongLong();
    const struct
    {
        const char* name;
        const char* model;
        const char* note;
    } catalogue[] = {{"高速旋转式压片机", "ZP-35D", kLongRemark},
                     {"全自动胶囊充填机（带真空上料与剔废）", "NJP-3800C", "含中文操作界面"},
                     {"筛片机", "SZS-230", ""}};
    for (const auto& c : catalogue) {
        EquipmentItem item;
        item.name = S(c.name);
        item.model = S(c.model);
        item.note = S(c.note);
        item.price = 268000;
        QVERIFY2(ctx_.equipment->saveItem(item, &error) > 0, qPrintable(error));
    }

    QVERIFY(test::showMainWindow(ctx_, window_));
}

void TableColumnsTest::cleanupTestCase()
{
    window_.reset();
}

void TableColumnsTest::pageColumns_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expectedTables");
    // 今日概览: the two summaries behind its pager and the visits due; 全年回款表: its three tabs.
    const struct
    {
        const char* id;
        int tables;
    } pages[] = {{"dashboard", 3}, {"due", 1},        {"followups", 1}, {"orders", 1},
                 {"annual", 3},    {"workorders", 1}, {"equipment", 1}, {"stats", 2}};
    for (const auto& page : pages)
        for (int width : {880, 1366, 1600})
            QTest::addRow("%s@%d", page.id, width) << QString::fromLatin1(page.id) << width << page.tables;
}

void TableColumnsTest::pageColumns()
{
    QFETCH(QString, page);
    QFETCH(int, width);
    QFETCH(int, expectedTables);
    QString error;
    QVERIFY2(test::placeMainWindow(window_.get(), width > 1366 ? S("1600x1000") : S("1366x768"), width, &error),
             qPrintable(error));
    window_->navigateTo(page);
    settle();
    QWidget* shown = window_->findChild<QStackedWidget*>()->currentWidget();
    QVERIFY(shown);

    QStringList faults;
    int tables = 0;
    // A page's tables behind tabs or a pager are each brought into sight in turn.
    QList<QStackedWidget*> stacks;
    for (QStackedWidget* stack : shown->findChildren<QStackedWidget*>())
        if (stack->isVisible() && !stack->findChildren<QTableView*>().isEmpty())
            stacks << stack;
    faults << faultsUnder(shown, page, &tables);
    for (QStackedWidget* stack : std::as_const(stacks)) {
        const int kept = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == kept)
                continue;
            stack->setCurrentIndex(i);
            settle();
            faults << faultsUnder(stack->currentWidget(), QStringLiteral("%1 (%2)").arg(page).arg(i), &tables);
        }
        stack->setCurrentIndex(kept);
    }
    QCOMPARE(tables, expectedTables); // each of the page's tables had rows in sight
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(QLatin1Char('\n'))));
}

void TableColumnsTest::dialogColumns_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("screen");
    for (const char* dialog : {"订单/收款", "收款明细", "编辑工作单"})
        for (const char* screen : {"1366x768", "1600x1000"})
            QTest::addRow("%s@%s", dialog, screen) << QString::fromUtf8(dialog) << QString::fromLatin1(screen);
}

void TableColumnsTest::dialogColumns()
{
    QFETCH(QString, dialog);
    QFETCH(QString, screen);
    QString error;
    QVERIFY2(test::placeMainWindow(window_.get(), screen, 1366, &error), qPrintable(error));
    auto faults = std::make_shared<QStringList>();
    auto tables = std::make_shared<int>(0);
    auto ticks = std::make_shared<int>(0);
    test::whenShown(
        [dialog, faults, tables, ticks] {
            QDialog* shown = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle().contains(dialog))
                    shown = d;
            if (!shown || ++*ticks < 6) // the dialog lays out and fits its columns first
                return false;
            *faults = faultsUnder(shown, dialog, tables.get());
            if (dialog == S("编辑工作单"))
                *faults << equipmentTableFaults(shown->findChild<QTableWidget*>());
            shown->reject();
            return true;
        },
        dialog);
    if (dialog == S("订单/收款")) {
        CustomerOrdersDialog(ctx_, customerId_, window_.get()).exec();
    } else if (dialog == S("收款明细")) {
        QList<PaymentEntry> entries;
        for (int i = 1; i <= 4; ++i)
            entries.append(PaymentEntry{125000.5 * i, QStringLiteral("2026-03-0%1").arg(i), i == 2 ? S(kLongRemark) : S("第%1期").arg(i)});
        PaymentEntriesDialog(entries, S("元"), window_.get()).exec();
    } else {
        WorkOrderEditorDialog::edit(window_.get(), ctx_, workOrderId_);
    }
    QVERIFY2(*tables > 0, "no table with rows in sight");
    QVERIFY2(faults->isEmpty(), qPrintable(faults->mid(0, 8).join(QLatin1Char('\n'))));
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(TableColumnsTest, test::kTwoScreens)

#include "tst_tablecolumns.moc"
