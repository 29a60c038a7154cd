// A table under the application's look, light and dark, as the pages set theirs up: framed by
// the application style sheet, or borderless on a card with a sheet of its own. What is drawn
// on the table's surface besides its texts: the focus frame of the current cell, and the
// corner between the two scroll bars. Measured on what is drawn.
#include "app/gui/StartupSequence.h"
#include "shell/ThemeEngine.h"
#include "support/gui/DrawnInk.h"
#include "support/gui/WidgetTestMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

using namespace tavrin;
using test::colourDistance;
using test::inkBox;
using test::rectText;

namespace {

// A card holding one table, the way the pages hold theirs.
struct TableOnCard
{
    std::unique_ptr<QWidget> card;
    QTableWidget* table = nullptr;
};

// ownSheet: borderless, with a sheet of its own over the card; else framed by the application
// style sheet.
TableOnCard makeTable(bool ownSheet, bool dark, int rows, int columns)
{
    TableOnCard made;
    made.card = std::make_unique<QWidget>();
    made.card->setObjectName(QStringLiteral("pageCard"));
    made.card->setAttribute(Qt::WA_StyledBackground);
    auto* box = new QVBoxLayout(made.card.get());
    box->setContentsMargins(0, 0, 0, 0);
    made.table = new QTableWidget(rows, columns, made.card.get());
    box->addWidget(made.table);
    if (ownSheet) {
        const ThemeTokens tokens = ThemeEngine::adaptTokens(
            ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark);
        made.table->setStyleSheet(ThemeEngine::tableStyleSheet(tokens, 11, true));
        made.table->setShowGrid(false);
    }
    made.table->verticalHeader()->hide();
    made.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    made.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            made.table->setItem(r, c, new QTableWidgetItem(QStringLiteral("标的 ZP-%1").arg(r * columns + c)));
    return made;
}

} // namespace

class TableSurfaceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void focusFrameKeepsClearOfTheText_data();
    void focusFrameKeepsClearOfTheText();
    void scrollCornerTakesTheSurfaceColour_data();
    void scrollCornerTakesTheSurfaceColour();

private:
    void looks();
};

void TableSurfaceTest::initTestCase()
{
    prepareApplicationLook(*qApp);
}

void TableSurfaceTest::cleanup()
{
    ThemeEngine::applyGlobally(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()));
}

void TableSurfaceTest::looks()
{
    QTest::addColumn<bool>("ownSheet");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char* scheme = dark ? "dark" : "light";
        QTest::addRow("application sheet, %s", scheme) << false << dark;
        QTest::addRow("own sheet on a card, %s", scheme) << true << dark;
    }
}

void TableSurfaceTest::focusFrameKeepsClearOfTheText_data()
{
    looks();
}

// The current cell of a table with focus and no selection (the user clicked a cell, then the
// empty area below the rows): whatever marks it stays off its text.
void TableSurfaceTest::focusFrameKeepsClearOfTheText()
{
    QFETCH(bool, ownSheet);
    QFETCH(bool, dark);
    ThemeEngine::applyGlobally(ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark));
    TableOnCard made = makeTable(ownSheet, dark, 3, 3);
    made.card->resize(480, 220);
    made.card->show();
    QVERIFY(QTest::qWaitForWindowExposed(made.card.get()));
    made.card->activateWindow();
    made.table->setFocus();
    QTRY_VERIFY(made.table->hasFocus());

    QItemSelectionModel* selection = made.table->selectionModel();
    const QModelIndex index = made.table->model()->index(1, 1);
    selection->clearSelection();
    selection->clearCurrentIndex();
    // The whole card: a table without a background of its own shows the card's.
    const QImage plain = test::grabbedImage(made.card.get());
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    QVERIFY(selection->selectedIndexes().isEmpty());
    const QImage current = test::grabbedImage(made.card.get());

    const QRect cell =
        made.table->visualRect(index).translated(made.table->viewport()->mapTo(made.card.get(), QPoint(0, 0)));
    const QRect text = inkBox(plain, cell);
    QVERIFY2(!text.isEmpty(), "no text seen in the cell");
    // What the current cell adds to the picture, next to the text.
    QRect mark;
    int onText = 0;
    const QRect nearText = text.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (colourDistance(plain.pixel(x, y), current.pixel(x, y)) > 30) {
                mark |= QRect(x, y, 1, 1);
                if (nearText.contains(x, y))
                    ++onText;
            }
    QVERIFY2(onText == 0, qPrintable(QStringLiteral("the current cell %1 is marked over %2 (%3 px on or next to the "
                                                    "text at %4)")
                                         .arg(rectText(cell), rectText(mark))
                                         .arg(onText)
                                         .arg(rectText(text))));
}

void TableSurfaceTest::scrollCornerTakesTheSurfaceColour_data()
{
    looks();
}

// A table narrower and lower than its cells: the square between its two scroll bars is the
// table's own surface, as the cells' empty padding shows it.
void TableSurfaceTest::scrollCornerTakesTheSurfaceColour()
{
    QFETCH(bool, ownSheet);
    QFETCH(bool, dark);
    ThemeEngine::applyGlobally(ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), dark));
    TableOnCard made = makeTable(ownSheet, dark, 30, 12);
    made.card->resize(420, 260);
    made.card->show();
    QVERIFY(QTest::qWaitForWindowExposed(made.card.get()));
    QTableWidget* table = made.table;
    QTRY_VERIFY(table->verticalScrollBar()->isVisible() && table->horizontalScrollBar()->isVisible());

    const QImage image = test::grabbedImage(made.card.get());
    QScrollBar* vertical = table->verticalScrollBar();
    QScrollBar* horizontal = table->horizontalScrollBar();
    const QPoint rightOfVertical = vertical->mapTo(made.card.get(), QPoint(0, 0));
    const QPoint belowHorizontal = horizontal->mapTo(made.card.get(), QPoint(0, 0));
    const QRect corner(QPoint(rightOfVertical.x(), belowHorizontal.y()),
                       QSize(vertical->width(), horizontal->height()));
    QVERIFY2(!corner.isEmpty(), qPrintable(rectText(corner)));
    // The surface: the empty top left of the first cell, inside its padding.
    const QPoint surfaceAt =
        table->viewport()->mapTo(made.card.get(), table->visualRect(table->model()->index(0, 0)).topLeft() + QPoint(2, 2));
    const QRgb surface = image.pixel(surfaceAt);
    // The square sits in the frame's rounded corner, whose edge crosses it from its top right
    // to its bottom left: what is read is the part of the square on this side of that edge,
    // along its top and left sides.
    const int side = qMin(corner.width(), corner.height());
    int off = 0;
    int read = 0;
    QRgb worst = surface;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x) {
            if ((x - corner.left()) + (y - corner.top()) > side - 3)
                continue;
            ++read;
            if (colourDistance(image.pixel(x, y), surface) > 12) {
                ++off;
                if (colourDistance(image.pixel(x, y), surface) > colourDistance(worst, surface))
                    worst = image.pixel(x, y);
            }
        }
    QVERIFY2(off == 0, qPrintable(QStringLiteral("corner %1: %2 of %3 px differ from the surface %4, up to %5")
                                      .arg(rectText(corner))
                                      .arg(off)
                                      .arg(read)
                                      .arg(QColor(surface).name(), QColor(worst).name())));
}

TAVRIN_WIDGET_TEST_MAIN(TableSurfaceTest)
#include "tst_tablesurface.moc"
