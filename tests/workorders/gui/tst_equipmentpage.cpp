#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"
#include "workorders/gui/EquipmentPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace tavrin;
using tavrin::test::whenShown;

namespace {

QStringList listTexts(const EquipmentPage& page)
{
    QStringList out;
    const auto* list = page.findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Fills the item dialog that opens next and presses OK.
void answerItemDialog(const QString& name, double price, const QString& category)
{
    whenShown([=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        dialog->findChild<QLineEdit*>(QStringLiteral("equipmentName"))->setText(name);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("equipmentPrice"))->setValue(price);
        if (!category.isEmpty()) {
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("equipmentCategory"));
            box->setCurrentIndex(box->findText(category));
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
}

} // namespace

class EquipmentPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookListsTheDefaultCategories();
    void pricesShowInTheGlobalUnit_data();
    void pricesShowInTheGlobalUnit();
    void deletingACategoryKeepsItsItems();
    void allNeedsAConcreteCategory();
    void blankNameIsRefusedByTheStore();
    void shownOnTheRealWindow();

private:
    AppContext ctx_;
    QList<PromptRecord> prompts_;
};

void EquipmentPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void EquipmentPageTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM equipment_catalog")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM equipment_categories")));
    MoneyUnit::setGlobalUnit(*ctx_.settings, QStringLiteral("元"));
    prompts_.clear();
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return r.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

void EquipmentPageTest::cleanup()
{
    setPromptHandler({});
}

void EquipmentPageTest::freshBookListsTheDefaultCategories()
{
    EquipmentPage page(ctx_);
    QCOMPARE(listTexts(page), (QStringList{QStringLiteral("全部"), QStringLiteral("压片机"), QStringLiteral("上料机"),
                                           QStringLiteral("模具"), QStringLiteral("其他")}));
    QCOMPARE(page.findChild<QListWidget*>()->currentRow(), 0);
}

void EquipmentPageTest::pricesShowInTheGlobalUnit_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("storedNull");
    QTest::newRow("empty marker") << -0.01 << QStringLiteral("元") << QStringLiteral("-") << true;
    QTest::newRow("zero is a price") << 0.0 << QStringLiteral("元") << QStringLiteral("0.00 元") << false;
    QTest::newRow("wan yuan") << 12500.0 << QStringLiteral("万元") << QStringLiteral("1.25 万元") << false;
}

void EquipmentPageTest::pricesShowInTheGlobalUnit()
{
    QFETCH(double, price);
    QFETCH(QString, unit);
    QFETCH(QString, shown);
    QFETCH(bool, storedNull);
    MoneyUnit::setGlobalUnit(*ctx_.settings, unit);
    EquipmentPage page(ctx_);
    answerItemDialog(QStringLiteral("压片机"), price, QString());
    page.addItem();
    auto* table = page.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), shown);
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("SELECT price FROM equipment_catalog")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).isNull(), storedNull);
}

void EquipmentPageTest::deletingACategoryKeepsItsItems()
{
    EquipmentPage page(ctx_);
    auto* list = page.findChild<QListWidget*>();
    list->setCurrentRow(2); // 上料机
    answerItemDialog(QStringLiteral("上料机 A"), 100, QString());
    page.addItem();
    auto* table = page.findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("上料机"));

    page.removeCategory();
    QCOMPARE(prompts_.last().title, QStringLiteral("删除分类"));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(!listTexts(page).contains(QStringLiteral("上料机")));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 4)->text(), QString());
}

void EquipmentPageTest::allNeedsAConcreteCategory()
{
    EquipmentPage page(ctx_);
    page.renameCategory();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一个具体分类。"));
    page.removeCategory();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一个具体分类。"));
    page.editSelectedItem();
    QCOMPARE(prompts_.last().text, QStringLiteral("请先选择一台设备。"));
}

void EquipmentPageTest::blankNameIsRefusedByTheStore()
{
    EquipmentPage page(ctx_);
    answerItemDialog(QStringLiteral("  "), 10, QString());
    page.addItem();
    QCOMPARE(prompts_.last().title, QStringLiteral("保存失败"));
    QCOMPARE(prompts_.last().text, QStringLiteral("设备名称不能为空"));
    QCOMPARE(page.findChild<QTableWidget*>()->rowCount(), 0);
}

void EquipmentPageTest::shownOnTheRealWindow()
{
    MainWindow window(ctx_);
    window.show();
    window.navigateTo(QStringLiteral("equipment"));
    auto* page = window.findChild<EquipmentPage*>();
    QVERIFY(page && page->isVisible());
    QCOMPARE(listTexts(*page).first(), QStringLiteral("全部"));
    QCOMPARE(listTexts(*page).size(), 5);
}

TAVRIN_WIDGET_TEST_MAIN(EquipmentPageTest)
#include "tst_equipmentpage.moc"
