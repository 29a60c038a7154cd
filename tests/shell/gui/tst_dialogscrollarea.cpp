// A record dialog held lower than its form scrolls the form; turning the wheel over an amount on
// the way down must scroll, not change the amount, unless the user is in that box.
#include "shell/gui/FormDialogLayout.h"

#include "support/gui/WidgetTestMain.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

class DialogScrollAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void wheelOverAnAmount_data();
    void wheelOverAnAmount();
};

namespace {

void turnWheel(QWidget* over)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(over, &wheel);
}

} // namespace

void DialogScrollAreaTest::wheelOverAnAmount_data()
{
    QTest::addColumn<bool>("lowDialog");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("amountChanges");
    QTest::addColumn<bool>("formScrolls");
    QTest::newRow("scrolling form, passing over") << true << false << false << true;
    QTest::newRow("scrolling form, in the box") << true << true << true << false;
    QTest::newRow("whole form shown") << false << false << true << false;
}

void DialogScrollAreaTest::wheelOverAnAmount()
{
    QFETCH(bool, lowDialog);
    QFETCH(bool, focused);
    QFETCH(bool, amountChanges);
    QFETCH(bool, formScrolls);

    QDialog dialog;
    auto* form = new QFormLayout;
    QList<QDoubleSpinBox*> amounts;
    for (int i = 0; i < 24; ++i) {
        auto* box = new QDoubleSpinBox;
        box->setRange(0, 1e12);
        box->setValue(100);
        form->addRow(QStringLiteral("金额%1").arg(i + 1), box);
        amounts.append(box);
    }
    tavrin::layOutFormDialog(dialog, form);
    if (lowDialog) {
        dialog.setMinimumSize(300, 240); // as the screen fit holds a dialog on a low screen
        dialog.resize(300, 240);
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto* area = dialog.findChild<QScrollArea*>();
    QVERIFY(area);
    QCOMPARE(area->verticalScrollBar()->maximum() > 0, lowDialog);
    QDoubleSpinBox* box = amounts.at(2);
    if (focused) {
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
    }
    const int scrolledBefore = area->verticalScrollBar()->value();

    turnWheel(box);

    QCOMPARE(box->value() != 100, amountChanges);
    QCOMPARE(area->verticalScrollBar()->value() != scrolledBefore, formScrolls);
}

TAVRIN_WIDGET_TEST_MAIN(DialogScrollAreaTest)
#include "tst_dialogscrollarea.moc"
