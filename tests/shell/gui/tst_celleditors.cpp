// Every view of the program that is edited in place, opened as the program opens it with the
// application style sheet: the editor of a middle row takes its cell and nothing more, so the
// rows above and below stay readable while the user types.
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "shell/gui/MainWindow.h"
#include "support/TestEnvironment.h"
#include "support/gui/TableDialogs.h"
#include "support/gui/WidgetTestMain.h"
#include "workorders/WorkOrdersService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tavrin;

namespace {

struct Measured
{
    bool done = false;
    QString fault; // empty when the editor lies in its cell
};

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The editor open on `index` of `view`: inside the cell (±1 px) and as high as it, tall enough
// for a line of its text, and over no other row. Qt's text editors grow to the right with what
// is typed, as Qt means them to (the file chooser's from the start): such an editor must start
// in its cell, keep to its row and to the view, and cover no other entry.
QString faultOf(QAbstractItemView* view, const QModelIndex& index, bool growsWithText = false)
{
    QWidget* editor = view->indexWidget(index);
    if (!editor || !editor->isVisible())
        return QStringLiteral("no editor open on row %1").arg(index.row());
    const QRect cell = view->visualRect(index);
    const QRect placed = editor->geometry();
    const QRect allowed = cell.adjusted(-1, -1, 1, 1);
    const bool inside = growsWithText ? allowed.contains(placed.topLeft()) && placed.bottom() <= allowed.bottom()
                                            && placed.right() <= view->viewport()->rect().right() + 1
                                      : allowed.contains(placed);
    if (!inside || placed.height() < cell.height() - 2)
        return QStringLiteral("editor %1 in the cell %2").arg(rectText(placed), rectText(cell));
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(index.parent()); ++r) {
        for (int c = 0; c < model->columnCount(index.parent()); ++c) {
            const QModelIndex other = model->index(r, c, index.parent());
            const QRect at = view->visualRect(other);
            if (r != index.row() && !at.isEmpty() && at.intersects(placed.adjusted(1, 1, -1, -1)))
                return QStringLiteral("editor %1 over row %2 at %3").arg(rectText(placed)).arg(r).arg(rectText(at));
        }
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->height() < line->fontMetrics().height() + 2)
        return QStringLiteral("a %1 px editor for %2 px text").arg(line->height()).arg(line->fontMetrics().height());
    return {};
}

} // namespace

class CellEditorsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editorStaysInItsCell_data();
    void editorStaysInItsCell();

private:
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    qint64 workOrderId_ = 0;
};

void CellEditorsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东机械有限公司')")));
    const qint64 customerId = q.lastInsertId().toLongLong();
    QVERIFY(q.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no) VALUES(%1, 'HT-001')").arg(customerId)));
    workOrderId_ = ctx_.workOrders->createWorkOrder(q.lastInsertId().toLongLong(), &error);
    QVERIFY2(workOrderId_ > 0, qPrintable(error));
    QVERIFY(q.prepare(QStringLiteral("UPDATE work_orders SET items_json = ? WHERE id = ?")));
    QString rows;
    for (int i = 1; i <= 5; ++i)
        rows += QStringLiteral(R"(%1{"seq":"%2","model_name":"ZP-%2","quantity":"8%2","voltage":"380V","serial_no":"","packing":"","remark":""})")
                    .arg(i > 1 ? QStringLiteral(",") : QString())
                    .arg(i);
    q.addBindValue(QStringLiteral("[") + rows + QStringLiteral("]"));
    q.addBindValue(workOrderId_);
    QVERIFY(q.exec());
    // As the program starts: its style, its filters; then the window in the book's theme.
    prepareApplicationLook(*qApp);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CellEditorsTest::cleanupTestCase()
{
    window_.reset();
}

void CellEditorsTest::editorStaysInItsCell_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("column");
    QTest::newRow("收款明细, amount") << QStringLiteral("payment-entries") << 0;
    QTest::newRow("收款明细, note") << QStringLiteral("payment-entries") << 2;
    QTest::newRow("编辑工作单 equipment, model") << QStringLiteral("work-order") << 1;
    QTest::newRow("编辑工作单 equipment, quantity") << QStringLiteral("work-order") << 2;
    QTest::newRow("file chooser list, new folder") << QStringLiteral("file-chooser-list") << 0;
    QTest::newRow("file chooser details, new folder") << QStringLiteral("file-chooser-detail") << 0;
}

void CellEditorsTest::editorStaysInItsCell()
{
    QFETCH(QString, view);
    QFETCH(int, column);
    const auto measured = std::make_shared<Measured>();

    if (view.startsWith(QLatin1String("file-chooser"))) {
        // Qt's own chooser as the program opens it, in a folder of a few entries.
        const QString folder = test::TestEnvironment::instance().path(QStringLiteral("chooser-") + view);
        for (const char* name : {"一月", "二月", "三月", "四月"})
            QVERIFY(QDir().mkpath(QDir(folder).filePath(QString::fromUtf8(name))));
        QFileDialog chooser(window_.get(), QStringLiteral("导入客户"), folder);
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setViewMode(view.endsWith(QLatin1String("detail")) ? QFileDialog::Detail : QFileDialog::List);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        auto* newFolder = chooser.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        QVERIFY(newFolder);
        QTRY_VERIFY(newFolder->isEnabled());
        newFolder->click();
        QAbstractItemView* list = nullptr;
        QTRY_VERIFY([&] {
            for (QAbstractItemView* v : chooser.findChildren<QAbstractItemView*>())
                if (v->isVisible() && v->currentIndex().isValid() && v->indexWidget(v->currentIndex()))
                    list = v;
            return list != nullptr;
        }());
        const QString fault = faultOf(list, list->currentIndex(), true);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }

    const QString title = view == QLatin1String("payment-entries") ? QStringLiteral("收款明细") : QStringLiteral("编辑工作单");
    test::onTableDialog(title, window_.get(), ctx_, workOrderId_, [measured, column](QTableWidget* table) {
        const QModelIndex middle = table->model()->index(2, column);
        if (!table->indexWidget(middle)) {
            table->setCurrentIndex(middle);
            table->edit(middle);
            return false; // measured once it is laid out
        }
        measured->fault = faultOf(table, middle);
        // A long text typed in, the editor is measured again against its row: it may grow to
        // the right with the text, but not out of its row or over the view's edge.
        if (measured->fault.isEmpty()) {
            QTest::keyClicks(table->indexWidget(middle), QStringLiteral("ZP-35D rotary tablet press with dust collector"));
            QApplication::processEvents();
            const QString typed = faultOf(table, middle, true);
            if (!typed.isEmpty())
                measured->fault = QStringLiteral("typed into: ") + typed;
        }
        measured->done = true;
        return true;
    });
    QTRY_VERIFY(measured->done);
    QVERIFY2(measured->fault.isEmpty(), qPrintable(measured->fault));
}

TAVRIN_WIDGET_TEST_MAIN(CellEditorsTest)
#include "tst_celleditors.moc"
