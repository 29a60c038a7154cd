#include "shell/gui/GiveWayRow.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QLayoutItem>
#include <QWidget>

using namespace tavrin;

namespace {

// A layout item whose three sizes the test decides, however they disagree.
class SizedItem : public QLayoutItem
{
public:
    SizedItem(int hint, int minimum, int maximum)
        : hint_(hint)
        , minimum_(minimum)
        , maximum_(maximum)
    {
    }
    QSize sizeHint() const override { return {hint_, 20}; }
    QSize minimumSize() const override { return {minimum_, 20}; }
    QSize maximumSize() const override { return {maximum_, 20}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& rect) override { rect_ = rect; }
    QRect geometry() const override { return rect_; }

private:
    int hint_;
    int minimum_;
    int maximum_;
    QRect rect_;
};

} // namespace

class GiveWayRowTest : public QObject
{
    Q_OBJECT
private slots:
    void minimumWinsOverMaximum_data();
    void minimumWinsOverMaximum();
};

void GiveWayRowTest::minimumWinsOverMaximum_data()
{
    // A widget's own item never disagrees so (Qt widens its hint to the minimum and takes the
    // maximum from there); any other item may.
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("the hint above both") << 100 << 80 << 50;
    QTest::newRow("the hint below both") << 30 << 80 << 50;
}

// An item whose maximum lies below its minimum gets its minimum, as in Qt's own layouts: the row
// asks for it, and the items stay apart.
void GiveWayRowTest::minimumWinsOverMaximum()
{
    QFETCH(int, hint);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    QWidget host;
    auto* row = new GiveWayRow(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* before = new QLabel(QStringLiteral("前"));
    row->addWidget(before, 1);
    row->addItem(new SizedItem(hint, minimum, maximum));
    auto* after = new QLabel(QStringLiteral("后"));
    row->addWidget(after, 2);
    row->addGap();

    const int needed = row->minimumSize().width();
    QVERIFY2(row->sizeHint().width() >= needed,
             qPrintable(QStringLiteral("asks for %1, needs %2").arg(row->sizeHint().width()).arg(needed)));
    for (const int room : {needed, row->sizeHint().width(), row->sizeHint().width() + 40}) {
        row->setGeometry(QRect(0, 0, room, 30));
        QList<QRect> placed;
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem* item = row->itemAt(i);
            if (item->spacerItem())
                continue;
            const QRect r = item->geometry();
            const QString at = QStringLiteral("%1 px, item %2 at %3+%4").arg(room).arg(i).arg(r.x()).arg(r.width());
            QVERIFY2(r.width() >= item->minimumSize().width(),
                     qPrintable(at + QStringLiteral(", needs %1").arg(item->minimumSize().width())));
            QVERIFY2(r.right() < room, qPrintable(at + QStringLiteral(" leaves the row")));
            for (const QRect& other : std::as_const(placed))
                QVERIFY2(!other.intersects(r), qPrintable(at + QStringLiteral(" over another")));
            placed << r;
        }
    }
}

TAVRIN_WIDGET_TEST_MAIN(GiveWayRowTest)
#include "tst_givewayrow.moc"
