// A record dialog held lower than its form scrolls the form. The form leaves the focus to the
// user: a click on a label or a gap keeps it in the field being typed in, Tab goes from field
// to field, and turning the wheel over an amount or a drop-down on the way down scrolls the
// form without changing the box or moving the focus, unless the user is in that box. The wheel
// comes as the window system delivers it, through Qt's own focus step. In a dialog without a
// scrolling form it scrolls nothing, not the page the dialog was opened from either.
#include "shell/gui/FormDialogLayout.h"
#include "shell/gui/WheelGuard.h"

#include "support/gui/WidgetTestMain.h"
#include "support/gui/WindowSystemWheel.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

class DialogScrollAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wheelOverABox_data();
    void wheelOverABox();
    void clicksOutsideTheFieldsKeepTheFocus();
    void tabGoesFromFieldToField();
    void wheelStaysInItsWindow_data();
    void wheelStaysInItsWindow();

private:
    struct Form
    {
        QDialog dialog;
        QLineEdit* note = nullptr; // the field the user types in, at the top
        QList<QDoubleSpinBox*> amounts;
        QComboBox* kind = nullptr;
        QScrollArea* area = nullptr;
    };
    // A form of a note, an amount, a drop-down and 23 amounts more; held low, as the screen fit holds a
    // dialog on a low screen, it scrolls.
    static std::unique_ptr<Form> showForm(bool low);
};

void DialogScrollAreaTest::initTestCase()
{
    // As the main window installs it for the whole application.
    qApp->installEventFilter(new tavrin::WheelGuard(qApp));
}

std::unique_ptr<DialogScrollAreaTest::Form> DialogScrollAreaTest::showForm(bool low)
{
    auto form = std::make_unique<Form>();
    auto* layout = new QFormLayout;
    form->note = new QLineEdit;
    layout->addRow(QStringLiteral("备注"), form->note);
    for (int i = 0; i < 24; ++i) {
        auto* box = new QDoubleSpinBox;
        box->setRange(0, 1e12);
        box->setValue(100);
        layout->addRow(QStringLiteral("金额%1").arg(i + 1), box);
        form->amounts.append(box);
        if (i == 0) {
            form->kind = new QComboBox;
            form->kind->addItems({QStringLiteral("业绩"), QStringLiteral("到账"), QStringLiteral("其他")});
            layout->addRow(QStringLiteral("类别"), form->kind);
        }
    }
    tavrin::layOutFormDialog(form->dialog, layout);
    if (low) {
        form->dialog.setMinimumSize(300, 240);
        form->dialog.resize(300, 240);
    }
    form->dialog.show();
    if (!QTest::qWaitForWindowActive(&form->dialog))
        return nullptr;
    form->area = form->dialog.findChild<QScrollArea*>();
    return form;
}

void DialogScrollAreaTest::wheelOverABox_data()
{
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("overDropDown");
    QTest::addColumn<bool>("inTheBox");
    QTest::addColumn<bool>("boxChanges");
    QTest::addColumn<bool>("formScrolls");
    QTest::newRow("scrolling form, passing over an amount") << true << false << false << false << true;
    QTest::newRow("scrolling form, in the amount") << true << false << true << true << false;
    QTest::newRow("scrolling form, passing over a drop-down") << true << true << false << false << true;
    QTest::newRow("whole form, passing over an amount") << false << false << false << false << false;
    QTest::newRow("whole form, in the amount") << false << false << true << true << false;
}

void DialogScrollAreaTest::wheelOverABox()
{
    QFETCH(bool, low);
    QFETCH(bool, overDropDown);
    QFETCH(bool, inTheBox);
    QFETCH(bool, boxChanges);
    QFETCH(bool, formScrolls);
    const std::unique_ptr<Form> form = showForm(low);
    QVERIFY(form && form->area);
    QCOMPARE(form->area->verticalScrollBar()->maximum() > 0, low);

    QWidget* box = overDropDown ? static_cast<QWidget*>(form->kind) : form->amounts.at(0);
    QWidget* typingIn = inTheBox ? box : form->note;
    QTest::mouseClick(typingIn, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), typingIn);
    const int scrolledBefore = form->area->verticalScrollBar()->value();

    tavrin::test::turnWheelOver(box);

    const bool changed = overDropDown ? form->kind->currentIndex() != 0 : form->amounts.at(0)->value() != 100;
    QCOMPARE(changed, boxChanges);
    QCOMPARE(form->area->verticalScrollBar()->value() != scrolledBefore, formScrolls);
    QCOMPARE(QApplication::focusWidget(), typingIn);
}

void DialogScrollAreaTest::clicksOutsideTheFieldsKeepTheFocus()
{
    const std::unique_ptr<Form> form = showForm(true);
    QVERIFY(form && form->area);
    QTest::mouseClick(form->note, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), form->note);
    const auto* layout = qobject_cast<QFormLayout*>(form->area->widget()->layout());
    QVERIFY(layout);
    auto* label = qobject_cast<QLabel*>(layout->labelForField(form->amounts.first()));
    QVERIFY(label);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form->note);
    // The gap between the label column and the fields.
    const QPoint gap(label->geometry().right() + 2, label->geometry().center().y());
    QVERIFY(!form->area->widget()->childAt(gap));
    QTest::mouseClick(form->area->widget(), Qt::LeftButton, {}, gap);
    QCOMPARE(QApplication::focusWidget(), form->note);
}

void DialogScrollAreaTest::tabGoesFromFieldToField()
{
    const std::unique_ptr<Form> form = showForm(true);
    QVERIFY(form && form->area);
    QTest::mouseClick(form->note, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), form->note);
    // Through every field and the two buttons, round to the start.
    QList<QWidget*> stops;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(QApplication::focusWidget());
    }
    QVERIFY(stops.contains(form->note) && stops.contains(form->amounts.last()) && stops.contains(form->kind));
    QVERIFY(!stops.contains(form->area));
    for (QWidget* stop : stops)
        QVERIFY2(stop && form->dialog.isAncestorOf(stop) && stop != form->area && stop != form->area->viewport(),
                 stop ? stop->metaObject()->className() : "nothing");
}

void DialogScrollAreaTest::wheelStaysInItsWindow_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("closed drop-down") << QStringLiteral("drop-down");
    QTest::newRow("spin box without the focus") << QStringLiteral("spin box");
    QTest::newRow("drop-down of Qt's file chooser") << QStringLiteral("file chooser");
}

// A dialog without a scroll area of its own, opened over a page scrolled half-way: the wheel
// over a box the user is not in moves neither the box nor the page behind the dialog.
void DialogScrollAreaTest::wheelStaysInItsWindow()
{
    QFETCH(QString, box);
    QWidget page;
    auto* scroll = new QScrollArea(&page);
    auto* body = new QWidget;
    body->setFixedHeight(3000);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    auto* pageLayout = new QVBoxLayout(&page);
    pageLayout->addWidget(scroll);
    page.resize(500, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    scroll->verticalScrollBar()->setValue(1000);

    // As a page opens its dialogs: with itself, deep in the scrolled body, as parent.
    std::unique_ptr<QDialog> dialog;
    QWidget* target = nullptr;
    QLineEdit* note = nullptr;
    if (box == QLatin1String("file chooser")) {
        auto* chooser = new QFileDialog(body, QStringLiteral("保存"), QDir::tempPath());
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        chooser->setNameFilters({QStringLiteral("Excel 文件 (*.xlsx)"), QStringLiteral("所有文件 (*)")});
        dialog.reset(chooser);
    } else {
        dialog = std::make_unique<QDialog>(body);
        auto* layout = new QFormLayout(dialog.get());
        note = new QLineEdit;
        auto* kind = new QComboBox;
        kind->addItems({QStringLiteral("业绩"), QStringLiteral("到账"), QStringLiteral("其他")});
        auto* amount = new QSpinBox;
        amount->setValue(5);
        layout->addRow(QStringLiteral("备注"), note);
        layout->addRow(QStringLiteral("类别"), kind);
        layout->addRow(QStringLiteral("数量"), amount);
        target = box == QLatin1String("drop-down") ? static_cast<QWidget*>(kind) : amount;
    }
    dialog->setModal(true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    if (!target) {
        for (auto* combo : dialog->findChildren<QComboBox*>())
            if (!target && combo->isVisible())
                target = combo;
    }
    QVERIFY(target);
    if (note) {
        QTest::mouseClick(note, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), note);
    }
    const auto valueOf = [](QWidget* w) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentIndex();
        return qobject_cast<QSpinBox*>(w)->value();
    };
    const int before = valueOf(target);

    tavrin::test::turnWheelOver(target);

    QCOMPARE(scroll->verticalScrollBar()->value(), 1000);
    QCOMPARE(valueOf(target), before);
}

TAVRIN_WIDGET_TEST_MAIN(DialogScrollAreaTest)
#include "tst_dialogscrollarea.moc"
