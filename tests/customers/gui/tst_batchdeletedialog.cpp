/*
 * Drives the duplicate-customer dialog against a real database and main window, then checks both
 * the widgets and the rows left behind. One AppContext is opened for the whole run, with a prompt
 * handler that records messages in prompts_ and answers questions with Yes; the tables are emptied
 * and a new window is built before each test. A test inserts rows by SQL, opens the dialog,
 * selects a group, deletes, and then reads the prompts, the tables, the window's toast and the
 * database. Rows have to be in place before the dialog is constructed, because the group table is
 * read without pressing 刷新 first.
 */
#include "app/AppContext.h"
#include "customers/gui/BatchDeleteDialog.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UndoToast.h"
#include "shell/gui/UserPrompts.h"
#include "support/gui/ChildWithText.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Tells the dialog's tables apart by the header of their first column. Each table inspected needs
// a header item in column 0, because it is read without a null check. The callers use the result
// directly, so a changed header text must be changed in groups() or members() too.
QTableWidget* tableWithHeader(QWidget* dialog, const QString& firstHeader)
{
    for (QTableWidget* t : dialog->findChildren<QTableWidget*>())
        if (t->horizontalHeaderItem(0)->text() == firstHeader)
            return t;
    return nullptr;
}

// A cell without an item gives an empty string, so the list has one entry per column and can be
// compared with a literal list.
QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

} // namespace

class BatchDeleteDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeAcmeGroupAndBothStrategies();
    void undoAfterTheDialogClosed();
    void emptySelectionForgetsTheGroup();
    void nothingToDeleteAndNoGroups();
    void withoutMainWindowTheMessageIsShown();
    void severalFieldsAreSortedTogether();

private:
    // Returns the new row id, or 0 when the insert fails. The contact and the phone are the same
    // for every row added here, so grouping by either field puts all of them together.
    qint64 addCustomer(const QString& name, const QString& updatedAt = QStringLiteral("2025-01-01 00:00:00"));
    void addFollowup(qint64 customerId, const QString& time);
    bool exists(qint64 id) const { return ctx_.customers->get(id).has_value(); }
    void makeAcmeGroup();
    std::unique_ptr<BatchDeleteDialog> openDialog();
    QTableWidget* groups(QWidget* d) const { return tableWithHeader(d, QStringLiteral("匹配字段")); }
    QTableWidget* members(QWidget* d) const { return tableWithHeader(d, QStringLiteral("公司")); }
    UndoToast* toast() const { return window_->findChild<UndoToast*>(); }
    QStringList promptTexts() const;

    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    QList<PromptRecord> prompts_;
    // Row ids set by makeAcmeGroup(). They are meaningful only in tests that call it, since the
    // tables are emptied between tests.
    qint64 a_ = 0, b_ = 0, c_ = 0, other_ = 0;
};

void BatchDeleteDialogTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    QVERIFY(storeAccessPassword(*ctx_.settings, QStringLiteral("6688")));
    QVERIFY(skipAccessCheckOn(*ctx_.settings, QDate::currentDate()));
    // Stays installed for the whole run. Because questions are answered with Yes, a deletion goes
    // ahead without a real message box, and the recorded defaultButton is the way to see which
    // button was preselected.
    setPromptHandler([this](const PromptRecord& record) {
        prompts_ << record;
        return record.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

void BatchDeleteDialogTest::init()
{
    QSqlQuery q(ctx_.db->handle());
    // The rows that refer to a customer go first, so no order or follow-up points to a missing
    // customer at any step.
    for (const char* sql : {"DELETE FROM orders", "DELETE FROM followups", "DELETE FROM customers"})
        QVERIFY(q.exec(QString::fromLatin1(sql)));
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->resize(1400, 860);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Cleared last, so that a prompt raised while the window starts is not counted by tests that
    // compare the whole list.
    prompts_.clear();
}

void BatchDeleteDialogTest::cleanup()
{
    // The toast is a child of the window and goes with it, so a deletion left to undo in one test
    // cannot show up in the next.
    window_.reset();
}

qint64 BatchDeleteDialogTest::addCustomer(const QString& name, const QString& updatedAt)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO customers(company_name, contact_name, phone, updated_at) VALUES(?, '王经理', '138', ?)"));
    q.addBindValue(name);
    q.addBindValue(updatedAt);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

void BatchDeleteDialogTest::addFollowup(qint64 customerId, const QString& time)
{
    QSqlQuery q(ctx_.db->handle());
    q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time) VALUES(?, '回访', ?)"));
    q.addBindValue(customerId);
    q.addBindValue(time);
    // A failing QVERIFY2 returns from this helper only. The test is marked as failed, but the
    // caller runs on.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Builds a group in which the rules for keeping a member disagree: a_ has the latest follow-up, b_
// an older one, and c_ has none but the newest updated_at. Keeping a_ therefore shows that the
// follow-up time counts before updated_at. The lower-case name checks that grouping is
// case-sensitive.
void BatchDeleteDialogTest::makeAcmeGroup()
{
    a_ = addCustomer(QStringLiteral("ACME"));
    b_ = addCustomer(QStringLiteral("ACME"));
    c_ = addCustomer(QStringLiteral("ACME"), QStringLiteral("2026-01-01 00:00:00"));
    other_ = addCustomer(QStringLiteral("acme")); // another name
    addFollowup(a_, QStringLiteral("2026-06-01 09:30:00"));
    addFollowup(b_, QStringLiteral("2026-02-01 10:00:00"));
}

std::unique_ptr<BatchDeleteDialog> BatchDeleteDialogTest::openDialog()
{
    // The dialog has both a Qt parent and a unique_ptr. That works because the pointer is a local
    // of the test and destroys the dialog first, which takes it off the window's list of children
    // before cleanup() deletes the window.
    auto dialog = std::make_unique<BatchDeleteDialog>(ctx_, window_.get());
    dialog->show();
    return dialog;
}

QStringList BatchDeleteDialogTest::promptTexts() const
{
    QStringList texts;
    for (const PromptRecord& r : prompts_)
        texts << r.title + QStringLiteral(" / ") + r.text;
    return texts;
}

// Runs both strategies on one group. The first deletes c_ and leaves a_ and b_, the second deletes
// b_, and the undo then brings back b_ alone. The steps build on each other, so their order
// matters.
void BatchDeleteDialogTest::threeAcmeGroupAndBothStrategies()
{
    makeAcmeGroup();
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("批量删除重复客户"));
    QTableWidget* groupTable = groups(dialog.get());
    QCOMPARE(groupTable->rowCount(), 1);
    QCOMPARE(rowTexts(groupTable, 0), (QStringList{QStringLiteral("公司名称"), QStringLiteral("ACME"), QStringLiteral("3")}));
    QVERIFY(prompts_.isEmpty());

    // Selecting a group row is what fills the member table.
    groupTable->selectRow(0);
    QTableWidget* memberTable = members(dialog.get());
    QCOMPARE(memberTable->rowCount(), 3);
    QCOMPARE(rowTexts(memberTable, 0), (QStringList{QStringLiteral("ACME"), QStringLiteral("王经理"), QStringLiteral("138"),
                                                    QStringLiteral("2026-06-01 09:30"), QStringLiteral("保留")}));
    QCOMPARE(memberTable->item(1, 4)->text(), QStringLiteral("可删"));
    QCOMPARE(memberTable->item(2, 4)->text(), QStringLiteral("可删"));
    // Row 2 is c_, the member without a follow-up, so its time cell is empty.
    QCOMPARE(memberTable->item(2, 3)->text(), QString());

    // Default strategy: only the member without follow-ups.
    childWithText<QPushButton>(dialog.get(), QStringLiteral("删除选中组中的重复项"))->click();
    // Two members are marked 可删, yet the count is 1: the default strategy takes c_ and leaves b_,
    // which has a follow-up.
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("确认删除 / 将删除 1 条重复客户（保留 id=%1）。\n删除后数秒内可点「撤销」整批恢复。").arg(a_)});
    QCOMPARE(prompts_.first().defaultButton, QMessageBox::No);
    QVERIFY(exists(a_) && exists(b_) && !exists(c_) && exists(other_));
    QVERIFY(toast()->isVisible());
    QVERIFY(childWithText<QPushButton>(toast(), QStringLiteral("撤销"))->isVisible());
    QCOMPARE(rowTexts(groupTable, 0).last(), QStringLiteral("2"));
    QVERIFY(dialog->currentFieldKey().isEmpty()); // the groups were reloaded

    // The other strategy: only the member with the older follow-up.
    prompts_.clear();
    groupTable->selectRow(0);
    // The option is picked by its position among the radio buttons. The text check that follows
    // makes a changed order fail here and not as a puzzling deletion later.
    dialog->findChildren<QRadioButton*>().at(1)->click();
    QCOMPARE(dialog->findChildren<QRadioButton*>().at(1)->text(), QStringLiteral("删除有跟进记录的重复项"));
    childWithText<QPushButton>(dialog.get(), QStringLiteral("删除选中组中的重复项"))->click();
    QVERIFY(exists(a_) && !exists(b_) && exists(other_));
    // The last group is gone: said before the toast comes up.
    QCOMPARE(promptTexts().last(), QStringLiteral("提示 / 当前字段下未发现重复组。"));
    // a_ is still there, but a single customer is no duplicate group.
    QCOMPARE(groupTable->rowCount(), 0);
    QVERIFY(toast()->isVisible());

    // 撤销 brings back the last deletion and the group.
    prompts_.clear();
    childWithText<QPushButton>(toast(), QStringLiteral("撤销"))->click();
    QVERIFY(exists(b_));
    QVERIFY(!exists(c_)); // one pending undo: the newer deletion replaced the older
    QCOMPARE(toast()->findChild<QLabel*>()->text(), QStringLiteral("已撤销删除"));
    QCOMPARE(rowTexts(groupTable, 0), (QStringList{QStringLiteral("公司名称"), QStringLiteral("ACME"), QStringLiteral("2")}));
}

// The undo is started from the main window's toast after the dialog is destroyed, so whatever it
// needs must not belong to the dialog.
void BatchDeleteDialogTest::undoAfterTheDialogClosed()
{
    makeAcmeGroup();
    auto dialog = openDialog();
    groups(dialog.get())->selectRow(0);
    dialog->onDelete();
    QVERIFY(!exists(c_));
    dialog.reset();
    childWithText<QPushButton>(toast(), QStringLiteral("撤销"))->click();
    QVERIFY(exists(c_));
    QCOMPARE(toast()->findChild<QLabel*>()->text(), QStringLiteral("已撤销删除"));
}

void BatchDeleteDialogTest::emptySelectionForgetsTheGroup()
{
    makeAcmeGroup();
    auto dialog = openDialog();
    QTableWidget* groupTable = groups(dialog.get());
    groupTable->selectRow(0);
    QCOMPARE(dialog->currentValue(), QStringLiteral("ACME"));
    // Clearing the selection has to reset the remembered field and value as well as the member
    // table. Otherwise the onDelete() below would still act on ACME, and the handler would confirm
    // it with Yes.
    groupTable->clearSelection();
    QVERIFY(dialog->currentFieldKey().isEmpty() && dialog->currentValue().isEmpty());
    QCOMPARE(members(dialog.get())->rowCount(), 0);
    dialog->onDelete();
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("提示 / 请先选中一组重复记录。")});
    QVERIFY(exists(a_) && exists(b_) && exists(c_));
}

// Both members have follow-ups, so the default strategy finds nothing to delete and no
// confirmation is asked. The second half then switches to a field in which the rows have no
// duplicates.
void BatchDeleteDialogTest::nothingToDeleteAndNoGroups()
{
    const qint64 x = addCustomer(QStringLiteral("X"));
    const qint64 y = addCustomer(QStringLiteral("X"));
    addFollowup(x, QStringLiteral("2026-01-01 10:00:00"));
    addFollowup(y, QStringLiteral("2026-01-02 10:00:00"));
    auto dialog = openDialog();
    groups(dialog.get())->selectRow(0);
    dialog->onDelete();
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("提示 / 按当前策略没有可删除的客户。")});

    // Nothing checked, or a field without duplicates: told, tables empty.
    prompts_.clear();
    // Ticks 邮箱 and unticks the rest. The inserted rows carry no mail address, and missing
    // addresses must not form a group.
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        box->setChecked(box->text() == QStringLiteral("邮箱"));
    QCOMPARE(groups(dialog.get())->rowCount(), 1); // nothing happens before 刷新
    childWithText<QPushButton>(dialog.get(), QStringLiteral("刷新"))->click();
    QCOMPARE(groups(dialog.get())->rowCount(), 0);
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("提示 / 当前字段下未发现重复组。")});
    QVERIFY(exists(x) && exists(y));
}

void BatchDeleteDialogTest::withoutMainWindowTheMessageIsShown()
{
    makeAcmeGroup();
    // Without a parent there is no window to carry the toast, so the result comes as a message.
    // The dialog is never shown either, which means its groups are loaded on construction.
    BatchDeleteDialog dialog(ctx_, nullptr);
    groups(&dialog)->selectRow(0);
    dialog.onDelete();
    QVERIFY(!exists(c_));
    QCOMPARE(prompts_.last().title, QStringLiteral("完成"));
    QCOMPARE(prompts_.last().text, QStringLiteral("已删除客户「ACME」"));
    // The window from init() still exists, and its toast must not be used by a dialog that was not
    // opened from it.
    QVERIFY(!toast()->isVisible());
}

void BatchDeleteDialogTest::severalFieldsAreSortedTogether()
{
    makeAcmeGroup(); // all four share the contact 王经理 and the phone 138
    auto dialog = openDialog();
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        box->setChecked(box->text() == QStringLiteral("公司名称") || box->text() == QStringLiteral("联系电话")
                        || box->text() == QStringLiteral("联系人"));
    childWithText<QPushButton>(dialog.get(), QStringLiteral("刷新"))->click();
    QTableWidget* groupTable = groups(dialog.get());
    // One list holds the groups of three fields, with the larger groups first: contact and phone
    // cover 4 customers each, while ACME covers 3 because acme is another name.
    QCOMPARE(groupTable->rowCount(), 3);
    QCOMPARE(rowTexts(groupTable, 0), (QStringList{QStringLiteral("联系人"), QStringLiteral("王经理"), QStringLiteral("4")}));
    QCOMPARE(rowTexts(groupTable, 1), (QStringList{QStringLiteral("联系电话"), QStringLiteral("138"), QStringLiteral("4")}));
    QCOMPARE(rowTexts(groupTable, 2), (QStringList{QStringLiteral("公司名称"), QStringLiteral("ACME"), QStringLiteral("3")}));
}

TAVRIN_WIDGET_TEST_MAIN(BatchDeleteDialogTest)
#include "tst_batchdeletedialog.moc"
