// The customer list's cells as drawn in the window under the application's look, light and
// dark: a text of several lines in a row one line high.
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "customers/CustomerListModel.h"
#include "customers/gui/CustomersPage.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "support/gui/DrawnInk.h"
#include "support/gui/NavEntry.h"
#include "support/gui/ToolTipAt.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

using namespace tavrin;
using test::rectText;

namespace {

// The first order line of the converted customer below, with "…".
const QString kFirstLineShown = QStringLiteral("HT-2026-004：款待清、未开票、未安排发机…");

} // namespace

class CustomerListCellsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void severalOrderLinesShowTheFirstWithAnEllipsis_data();
    void severalOrderLinesShowTheFirstWithAnEllipsis();

private:
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    qint64 customerId_ = 0;
    // A customer whose stored status is, on one line, what the first one's cell must show.
    qint64 oneLineId_ = 0;
};

void CustomerListCellsTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO customers(company_name, contact_name, status) VALUES(?, ?, ?)")));
    for (const QString& status : {QStringLiteral("converted"), kFirstLineShown}) {
        q.addBindValue(QStringLiteral("客户"));
        q.addBindValue(QStringLiteral("王经理"));
        q.addBindValue(status);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        (customerId_ ? oneLineId_ : customerId_) = q.lastInsertId().toLongLong();
    }
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO orders(id, customer_id, contract_no, amount_total, amount_unreceived, "
                                     "commission_pre_tax, commission_paid, invoice_issued, invoice_exempt, "
                                     "dispatch_scheduled) VALUES(?, ?, ?, ?, ?, ?, 0, 0, 0, ?)")));
    for (const QVariantList& row : {QVariantList{3, customerId_, QStringLiteral("HT-2026-003"), 12000.0, 0.0, 50.0, 1},
                                    QVariantList{4, customerId_, QStringLiteral("HT-2026-004"), 180000.0, 72000.0, 0.0, 0}}) {
        for (const QVariant& v : row)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    prepareApplicationLook(*qApp);
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->stopTimers();
    window_->resize(1360, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void CustomerListCellsTest::cleanupTestCase()
{
    window_.reset();
}

void CustomerListCellsTest::severalOrderLinesShowTheFirstWithAnEllipsis_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (bool dark : {false, true}) {
        const char* scheme = dark ? "dark" : "light";
        // The first line is wider than the column the page gives: it ends where it is cut, with
        // "…", and the part shown has no glyph as tall as those of the whole line.
        QTest::addRow("column as given, %s", scheme) << dark << 0;
        QTest::addRow("column wide enough, %s", scheme) << dark << 360;
    }
}

// Two orders give two lines; the row stays one line high. The first line shows whole and
// centred on the row, with "…" after it, as the same text of one line does; the tooltip holds
// both lines, and the model keeps them as they are.
void CustomerListCellsTest::severalOrderLinesShowTheFirstWithAnEllipsis()
{
    QFETCH(bool, dark);
    QFETCH(int, width);
    ThemeEngine::applyGlobally(ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark));
    QVERIFY(test::clickNavEntry(window_.get(), QStringLiteral("customers")));
    auto* page = window_->findChild<CustomersPage*>();
    page->reload();
    QTableView* table = page->findChild<QTableView*>();
    CustomerListModel* model = page->listModel();
    const int row = model->rowOfCustomer(customerId_);
    const int oneLineRow = model->rowOfCustomer(oneLineId_);
    const int status = model->columnKeys().indexOf(QStringLiteral("deal_status"));
    QVERIFY(row >= 0 && oneLineRow >= 0 && status >= 0);
    const QString lines = QStringLiteral("HT-2026-004：款待清、未开票、未安排发机\nHT-2026-003：佣金未付、未开票");
    QCOMPARE(model->index(row, status).data().toString(), lines);

    QHeaderView* header = table->horizontalHeader();
    const int given = header->sectionSize(status);
    const auto restoreWidth = qScopeGuard([&] { header->resizeSection(status, given); });
    if (width > 0)
        header->resizeSection(status, width);

    // Drawn unselected: no row is.
    table->selectionModel()->clearSelection();
    QApplication::processEvents();
    const QImage image = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = table->visualRect(model->index(row, status));
    const QRect oneLineCell = table->visualRect(model->index(oneLineRow, status));
    QCOMPARE(cell.height(), table->verticalHeader()->defaultSectionSize());
    const QRect shown = test::inkBox(image, cell, 0).translated(-cell.topLeft());
    const QRect expected = test::inkBox(image, oneLineCell, 0).translated(-oneLineCell.topLeft());
    const QString seen = QStringLiteral("in a cell of %1: drawn at %2; the same line on its own at %3")
                             .arg(rectText(cell.translated(-cell.topLeft())), rectText(shown), rectText(expected));
    QVERIFY2(!shown.isEmpty() && !expected.isEmpty(), qPrintable(seen));
    // Whole: clear of the cell's top and bottom; centred: the middle of the ink on the middle
    // of the row (±1 px).
    QVERIFY2(shown.top() > 0 && shown.bottom() < cell.height() - 1, qPrintable(seen));
    QVERIFY2(qAbs((shown.top() + shown.bottom()) - (cell.height() - 1)) <= 2, qPrintable(seen));
    // The first line and "…", as far as the cell holds them: the text of one line.
    QVERIFY2(qAbs(shown.left() - expected.left()) <= 1 && qAbs(shown.width() - expected.width()) <= 1, qPrintable(seen));

    // The tooltip, as the view asks for it where the mouse rests.
    QCOMPARE(test::toolTipAt(table->viewport(), cell.center()), lines);
}

TAVRIN_WIDGET_TEST_MAIN(CustomerListCellsTest)
#include "tst_customerlistcells.moc"
