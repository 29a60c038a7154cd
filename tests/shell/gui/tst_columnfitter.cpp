// A table whose columns follow its rows: with the application style sheet's item padding, a
// column widens until its texts read whole (within its cap), and never takes back a width
// the user gave it.
#include "app/gui/StartupSequence.h"
#include "shell/gui/ColumnFitter.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableWidget>

using namespace tavrin;

namespace {

// Whether the text of the cell fits the room the style lays it out in, as it is painted.
bool readsWhole(QTableWidget& table, int row, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.rect = table.visualRect(table.model()->index(row, column));
    option.font = table.font();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = table.item(row, column)->text();
    const QRect text = table.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &table);
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    return QFontMetrics(option.font).horizontalAdvance(option.text) <= text.width() - 2 * margin;
}

} // namespace

class ColumnFitterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void columnsWidenToTheirTexts_data();
    void columnsWidenToTheirTexts();
    void userWidthStays();
};

void ColumnFitterTest::initTestCase()
{
    prepareApplicationLook(*qApp);
}

void ColumnFitterTest::columnsWidenToTheirTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("an amount") << QStringLiteral("280000.00 元") << true;
    QTest::newRow("a contract number") << QStringLiteral("HT-2026-011") << true;
    QTest::newRow("a company name") << QStringLiteral("Andes Laboratorios S.A.C.") << true;
    QTest::newRow("a note past the cap") << QStringLiteral("客户要求分三批发货，第一批含两台高速旋转式压片机及全套备件，第二批含模具") << false;
}

void ColumnFitterTest::columnsWidenToTheirTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("日期"), QStringLiteral("备注")});
    table.horizontalHeader()->setStretchLastSection(true);
    table.resize(900, 300);
    fitColumnsToContents(&table, {}, 320);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const int stretched = table.columnWidth(2);
    // Filled cell by cell, as the pages fill their tables.
    for (int row = 0; row < 3; ++row) {
        table.insertRow(row);
        table.setItem(row, 0, new QTableWidgetItem(row == 1 ? text : QStringLiteral("短")));
        table.setItem(row, 1, new QTableWidgetItem(QStringLiteral("2026-09-29")));
        table.setItem(row, 2, new QTableWidgetItem(QStringLiteral("尾")));
    }
    QApplication::processEvents(); // the fitting runs once the filling is done
    QCOMPARE(readsWhole(table, 1, 0), whole);
    QVERIFY(readsWhole(table, 1, 1));
    QVERIFY(table.columnWidth(0) <= 320);
    QVERIFY2(table.columnWidth(2) <= stretched, "the stretching last column only takes what is left");
}

void ColumnFitterTest::userWidthStays()
{
    QTableWidget table(2, 2);
    table.horizontalHeader()->setStretchLastSection(true);
    fitColumnsToContents(&table);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.setColumnWidth(0, 260); // the user drew it wide
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("短")));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("也短")));
    QApplication::processEvents();
    QCOMPARE(table.columnWidth(0), 260);
}

TAVRIN_WIDGET_TEST_MAIN(ColumnFitterTest)
#include "tst_columnfitter.moc"
