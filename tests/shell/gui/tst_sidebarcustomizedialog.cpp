/*
 * Tests the dialog that chooses, orders and renames the entries of one sidebar section. Most tests
 * call its methods or click its buttons without running it modally, then read its two lists and
 * the stored layout. Handlers installed once for the run take the place of message boxes and text
 * prompts: they record each prompt and answer renames from the fixture's fields. Edits stay inside
 * the dialog until it saves, which several tests prove by reading the settings afterwards. The
 * last test takes the full path from the main window's sidebar button, operating the modal dialog
 * from a timer.
 */
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/SidebarCustomizeDialog.h"
#include "shell/gui/UserPrompts.h"
#include "storage/SettingsService.h"
#include "support/gui/ChildWithText.h"
#include "support/TestBook.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

using namespace tavrin;
using tavrin::test::childWithText;

namespace {

// Lets tests read the raw stored text and see whether anything was written. The SQL statement in
// the last test spells the same key out, so the two must change together.
const QString kLayoutKey = QStringLiteral("admin_sidebar_items_v1");

QStringList rowsOf(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Compares the full row text, including suffixes such as "（固定）". Without a match the current row
// stays as it was, so callers verify the result before acting on the selection.
bool selectRow(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

} // namespace

class SidebarCustomizeDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lockedAndCoreEntriesStay_data();
    void lockedAndCoreEntriesStay();
    void movingOutAndBackInAHomeEntry();
    void takingAnEntryFromAnotherSection();
    void movingUpAndDownSkipsOtherEntries();
    void renameRules();
    void renameInTheAvailableListWhenTheSectionIsEmpty();
    void closeAfterChangesLeavesTheStoredRowAlone();
    void selectRowByIdKeepsTheRowWithoutAMatch();
    void returnSavesAndEscapeCloses();
    void sidebarButtonOpensTheDialogAndSavingHidesTheEntry();

private:
    // The two lists are told apart only by their order among the dialog's children: the section's
    // own entries first, the available ones second. Another list placed before them in the dialog
    // would shift both helpers.
    QListWidget* shown(SidebarCustomizeDialog& d) const { return d.findChildren<QListWidget*>().at(0); }
    QListWidget* available(SidebarCustomizeDialog& d) const { return d.findChildren<QListWidget*>().at(1); }
    QStringList promptTexts() const;

    std::unique_ptr<test::TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
    QList<PromptRecord> prompts_;
    // The text that the next rename prompt returns. init() does not reset it, so each test that
    // renames sets it first.
    QString renameAnswer_;
    bool renameAccept_ = true;
    // The text the dialog offered for editing, kept to show that the prompt starts with the bare
    // label and not with the row text and its suffix.
    QString renameInitial_;
};

void SidebarCustomizeDialogTest::initTestCase()
{
    // The handlers capture this object and serve all tests, so what they record piles up until
    // init() or a test clears it.
    setPromptHandler([this](const PromptRecord& record) {
        prompts_ << record;
        return QMessageBox::Ok;
    });
    setTextPromptHandler([this](const PromptRecord& record, QString* answer) {
        prompts_ << record;
        renameInitial_ = record.initial;
        *answer = renameAnswer_;
        return renameAccept_;
    });
}

void SidebarCustomizeDialogTest::init()
{
    book_ = std::make_unique<test::TestBook>();
    QVERIFY(book_->isOpen());
    settings_ = std::make_unique<SettingsService>(book_->db());
    prompts_.clear();
    // renameRules leaves this at false, which would make the renames of later tests look
    // cancelled.
    renameAccept_ = true;
}

void SidebarCustomizeDialogTest::cleanup()
{
    // The settings work on the book's database, so they are released before it.
    settings_.reset();
    book_.reset();
}

QStringList SidebarCustomizeDialogTest::promptTexts() const
{
    QStringList texts;
    for (const PromptRecord& r : prompts_)
        texts << r.title + QStringLiteral(" / ") + r.text;
    return texts;
}

void SidebarCustomizeDialogTest::lockedAndCoreEntriesStay_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("label");
    // Row and label differ for a locked entry: the list adds "（固定）", while the refusal message
    // names the plain label. The core entry has no such mark and is refused all the same.
    QTest::newRow("locked") << "customers" << "客户" << "客户列表（固定）" << "客户列表";
    QTest::newRow("core") << "orders" << "订单与收款" << "订单总览" << "订单总览";
}

void SidebarCustomizeDialogTest::lockedAndCoreEntriesStay()
{
    QFETCH(QString, section);
    QFETCH(QString, title);
    QFETCH(QString, row);
    QFETCH(QString, label);
    SidebarCustomizeDialog dialog(settings_.get(), section, title);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("自定义侧栏 · %1").arg(title));
    const QStringList before = rowsOf(shown(dialog));
    QVERIFY(selectRow(shown(dialog), row));
    childWithText<QPushButton>(&dialog, QStringLiteral("↓ 移出本栏"))->click();
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("提示 / 「%1」为核心业务入口，不能移出。").arg(label)});
    // A refusal shows its message and leaves both the rows and their order untouched.
    QCOMPARE(rowsOf(shown(dialog)), before);
}

void SidebarCustomizeDialogTest::movingOutAndBackInAHomeEntry()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
    QCOMPARE(rowsOf(shown(dialog)), (QStringList{QStringLiteral("客户列表（固定）"), QStringLiteral("新增客户")}));
    // The rows are joined so that the search also finds the label inside a longer text: a locked
    // entry must not be offered under any suffix.
    QVERIFY(!rowsOf(available(dialog)).join(QLatin1Char(',')).contains(QStringLiteral("客户列表")));
    QVERIFY(selectRow(shown(dialog), QStringLiteral("新增客户")));
    dialog.moveOut();
    QCOMPARE(rowsOf(shown(dialog)), QStringList{QStringLiteral("客户列表（固定）")});
    // The entry just moved out becomes the current row of the other list, and its suffix names the
    // home section. That is why moveIn below needs no new selection.
    QCOMPARE(available(dialog)->currentItem()->text(), QStringLiteral("新增客户（未显示 · 客户）"));
    dialog.moveIn();
    QCOMPARE(rowsOf(shown(dialog)).last(), QStringLiteral("新增客户"));
    // An added entry goes to the end of the section and is selected there, so a following moveOut
    // acts on that same entry.
    QCOMPARE(shown(dialog)->currentRow(), shown(dialog)->count() - 1);

    // An entry whose home is another section goes back there, hidden.
    QVERIFY(selectRow(available(dialog), QStringLiteral("网址收藏（占用中 · 工具）")));
    dialog.moveIn();
    QCOMPARE(rowsOf(shown(dialog)).last(), QStringLiteral("网址收藏"));
    dialog.moveOut();
    QCOMPARE(available(dialog)->currentItem()->text(), QStringLiteral("网址收藏（未显示 · 工具）"));
    QVERIFY(prompts_.isEmpty());
}

void SidebarCustomizeDialogTest::takingAnEntryFromAnotherSection()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("orders"), QStringLiteral("订单与收款"));
    QVERIFY(selectRow(available(dialog), QStringLiteral("待回访（占用中 · 跟进）")));
    childWithText<QPushButton>(&dialog, QStringLiteral("↑ 加入本栏"))->click();
    QCOMPARE(rowsOf(shown(dialog)),
             (QStringList{QStringLiteral("订单总览"), QStringLiteral("全年回款表"), QStringLiteral("待回访")}));
    childWithText<QPushButton>(&dialog, QStringLiteral("保存"))->click();
    QVERIFY(dialog.wasSaved());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    for (const SidebarNavItem& item : loadSidebarLayout(settings_.get())) {
        if (item.id == QLatin1String("due")) {
            QCOMPARE(item.sectionId, QStringLiteral("orders"));
            QVERIFY(item.enabled);
        }
    }
    // Looks at the stored text itself: the entry must be gone from its old section and not merely
    // added to the new one.
    const QString stored = settings_->getString(kLayoutKey).value_or(QString());
    const int followups = stored.indexOf(QStringLiteral("\"id\":\"followups\",\"items\""));
    QVERIFY(followups > 0);
    // Cuts out the part between the two section starts: with "followups" at 120 and "orders" at
    // 300, that is 180 characters from 120. This relies on "followups" being written before
    // "orders" and on compact JSON with "id" directly ahead of "items".
    QVERIFY(!stored.mid(followups, stored.indexOf(QStringLiteral("\"id\":\"orders\",\"items\"")) - followups)
                 .contains(QStringLiteral("\"id\":\"due\"")));
}

void SidebarCustomizeDialogTest::movingUpAndDownSkipsOtherEntries()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("reports"), QStringLiteral("报表"));
    QCOMPARE(rowsOf(shown(dialog)), (QStringList{QStringLiteral("统计分析"), QStringLiteral("编辑日报")}));
    QVERIFY(selectRow(shown(dialog), QStringLiteral("统计分析")));
    // The first row cannot go higher, so the order stays; the second moveBy(1) further down shows
    // the same for the last row.
    dialog.moveBy(-1);
    QCOMPARE(rowsOf(shown(dialog)), (QStringList{QStringLiteral("统计分析"), QStringLiteral("编辑日报")}));
    dialog.moveBy(1);
    QCOMPARE(rowsOf(shown(dialog)), (QStringList{QStringLiteral("编辑日报"), QStringLiteral("统计分析")}));
    // The selection follows the moved entry and not the row number, so repeated calls keep moving
    // the same one.
    QCOMPARE(shown(dialog)->currentItem()->text(), QStringLiteral("统计分析"));
    dialog.moveBy(1);
    QCOMPARE(rowsOf(shown(dialog)), (QStringList{QStringLiteral("编辑日报"), QStringLiteral("统计分析")}));
    dialog.save();
    const QList<SidebarNavItem> layout = loadSidebarLayout(settings_.get());
    // The layout is one list across all sections, so only the relative order of the entries in
    // this section is compared.
    QStringList reports;
    for (const SidebarNavItem& item : layout)
        if (item.sectionId == QLatin1String("reports"))
            reports << item.id;
    QCOMPARE(reports, (QStringList{QStringLiteral("daily"), QStringLiteral("stats")}));
}

void SidebarCustomizeDialogTest::renameRules()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("workspace"), QStringLiteral("工作台"));
    QVERIFY(selectRow(shown(dialog), QStringLiteral("今日概览（固定）")));
    childWithText<QPushButton>(&dialog, QStringLiteral("改名"))->click();
    QCOMPARE(promptTexts(), QStringList{QStringLiteral("提示 / 今日概览名称不可修改。")});

    SidebarCustomizeDialog customers(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
    QVERIFY(selectRow(shown(customers), QStringLiteral("客户列表（固定）")));
    // Drops the refusal recorded by the first dialog, so that the count below covers the rename
    // prompt alone.
    prompts_.clear();
    renameAnswer_ = QStringLiteral("   ");
    customers.renameItem();
    // Exactly one record: the blank answer is discarded without a second message, and the label
    // stays.
    QCOMPARE(prompts_.size(), 1);
    QCOMPARE(prompts_.first().title, QStringLiteral("改名"));
    QCOMPARE(prompts_.first().label, QStringLiteral("显示名称"));
    QCOMPARE(renameInitial_, QStringLiteral("客户列表"));
    QCOMPARE(rowsOf(shown(customers)).first(), QStringLiteral("客户列表（固定）"));
    renameAnswer_ = QStringLiteral("  我的客户 ");
    customers.renameItem();
    // The answer is trimmed before it becomes the label, and the list puts the suffix behind it
    // again.
    QCOMPARE(rowsOf(shown(customers)).first(), QStringLiteral("我的客户（固定）"));
    renameAccept_ = false;
    renameAnswer_ = QStringLiteral("不会用到");
    customers.renameItem();
    QCOMPARE(rowsOf(shown(customers)).first(), QStringLiteral("我的客户（固定）"));
    customers.save();
    // What is stored is the bare label, without the suffix the list displays.
    for (const SidebarNavItem& item : loadSidebarLayout(settings_.get()))
        if (item.id == QLatin1String("customers"))
            QCOMPARE(item.label, QStringLiteral("我的客户"));
}

void SidebarCustomizeDialogTest::renameInTheAvailableListWhenTheSectionIsEmpty()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("tools"), QStringLiteral("工具"));
    // Ends because no entry of this section is locked or core. A refused one would stay at row 0
    // and keep the loop running.
    while (shown(dialog)->count() > 0) {
        shown(dialog)->setCurrentRow(0);
        dialog.moveOut();
    }
    QVERIFY(prompts_.isEmpty());
    QVERIFY(selectRow(available(dialog), QStringLiteral("备份 / 恢复（未显示 · 工具）")));
    renameAnswer_ = QStringLiteral("备份");
    // With no row left in the section's list, the rename applies to the entry selected among the
    // available ones.
    dialog.renameItem();
    QVERIFY(rowsOf(available(dialog)).contains(QStringLiteral("备份（未显示 · 工具）")));
}

void SidebarCustomizeDialogTest::closeAfterChangesLeavesTheStoredRowAlone()
{
    // A stored row with a trailing blank, so any rewrite would show.
    SidebarCustomizeDialog first(settings_.get(), QStringLiteral("tools"), QStringLiteral("工具"));
    // Writes a first layout so that there is a stored value to compare with; JSON allows the blank
    // added after it.
    first.save();
    QVERIFY(settings_->setString(kLayoutKey, settings_->getString(kLayoutKey).value_or(QString()) + QStringLiteral(" ")));
    const QString before = settings_->getString(kLayoutKey).value_or(QString());

    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
    QVERIFY(selectRow(shown(dialog), QStringLiteral("新增客户")));
    dialog.moveOut();
    renameAnswer_ = QStringLiteral("别名");
    // Selects a row in the section's list so the rename hits that entry; together with the move,
    // the dialog now holds two unsaved changes.
    shown(dialog)->setCurrentRow(0);
    dialog.renameItem();
    childWithText<QPushButton>(&dialog, QStringLiteral("关闭"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.wasSaved());
    QCOMPARE(settings_->getString(kLayoutKey).value_or(QString()), before);
}

void SidebarCustomizeDialogTest::selectRowByIdKeepsTheRowWithoutAMatch()
{
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
    QListWidget* list = shown(dialog);
    // Starts on a row other than the one matched later, so that staying put and moving can be told
    // apart.
    list->setCurrentRow(1);
    SidebarCustomizeDialog::selectRowById(list, QString());
    QCOMPARE(list->currentRow(), 1);
    SidebarCustomizeDialog::selectRowById(list, QStringLiteral("nothing"));
    QCOMPARE(list->currentRow(), 1);
    SidebarCustomizeDialog::selectRowById(list, QStringLiteral("customers"));
    // Matches the entry id held by the item, since the row text is "客户列表（固定）".
    QCOMPARE(list->currentRow(), 0);
    // A null list must be accepted; returning normally is the check.
    SidebarCustomizeDialog::selectRowById(nullptr, QStringLiteral("customers"));
}

void SidebarCustomizeDialogTest::returnSavesAndEscapeCloses()
{
    {
        SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Nothing has been stored up to here, so the value found at the end of the test must come
        // from the Return key.
        QVERIFY(!settings_->getString(kLayoutKey));
    }
    SidebarCustomizeDialog dialog(settings_.get(), QStringLiteral("customers"), QStringLiteral("客户"));
    dialog.show();
    dialog.moveIn(); // a change, so that saving has something to store
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.wasSaved());
    QVERIFY(settings_->getString(kLayoutKey));
}

void SidebarCustomizeDialogTest::sidebarButtonOpensTheDialogAndSavingHidesTheEntry()
{
    // This context opens its own storage; the book and settings made by init() play no part in
    // this test.
    AppContext ctx;
    QString error;
    QVERIFY2(ctx.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx.settings, QStringLiteral("测试员")));
    // Has to run before the window is built, so that the sidebar starts from the default entries
    // whatever layout was stored in this database before.
    QSqlQuery(ctx.db->handle()).exec(QStringLiteral("DELETE FROM app_settings WHERE key='admin_sidebar_items_v1'"));
    MainWindow window(ctx);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* nav = window.findChild<QListWidget*>(QStringLiteral("navList"));
    const auto navIds = [nav] {
        QStringList ids;
        for (int i = 0; i < nav->count(); ++i)
            ids << nav->item(i)->data(Qt::UserRole).toString();
        return ids;
    };
    QVERIFY(navIds().contains(QStringLiteral("add_customer")));

    // The customers section's "≡", the sidebar's button laid over that heading row.
    QPushButton* customersMenu = nullptr;
    for (QPushButton* m : window.findChildren<QPushButton*>(QStringLiteral("navSectionMenu")))
        if (m->accessibleName() == QStringLiteral("自定义「客户」栏目"))
            customersMenu = m;
    QVERIFY(customersMenu);
    QVERIFY(customersMenu->isVisible());

    QString title;
    // The click below does not return while the modal dialog is open, so the steps inside it are
    // prepared first. The timer fires in the dialog's own event loop and tries again every 10 ms
    // until the dialog is the active modal widget.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, poll, [poll, &title] {
        auto* dialog = qobject_cast<SidebarCustomizeDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is touched, so that no further tick acts on it a second time.
        poll->stop();
        poll->deleteLater();
        title = dialog->windowTitle();
        QListWidget* list = dialog->findChildren<QListWidget*>().at(0);
        // Closing the dialog when the row is missing lets click() return; the test then fails on
        // its last checks instead of hanging.
        if (!selectRow(list, QStringLiteral("新增客户")))
            return dialog->reject();
        childWithText<QPushButton>(dialog, QStringLiteral("↓ 移出本栏"))->click();
        childWithText<QPushButton>(dialog, QStringLiteral("保存"))->click();
    });
    poll->start(10);
    customersMenu->click();
    QCOMPARE(title, QStringLiteral("自定义侧栏 · 客户"));
    // Checked right after click() returns, so the sidebar must have rebuilt its rows by the time
    // the saved dialog has closed.
    QVERIFY(!navIds().contains(QStringLiteral("add_customer")));
    QVERIFY(navIds().contains(QStringLiteral("customers")));
    // Called while both the window and the context it was built on still exist; the window,
    // declared later, is destroyed first.
    window.stopTimers();
}

TAVRIN_WIDGET_TEST_MAIN(SidebarCustomizeDialogTest)
#include "tst_sidebarcustomizedialog.moc"
