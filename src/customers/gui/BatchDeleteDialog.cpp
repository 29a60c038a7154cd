/*
 * Lists groups of customers that share a value in the ticked match fields and deletes the surplus
 * members of the chosen group. Refreshing fills the group table, and picking a row stores that
 * group's key and value and lists its members. Those two stored strings are the state the steps
 * share: deletion works from them, not from the tables, and a refresh empties them. Deletion
 * passes a password prompt and a confirmation, then leaves an undo toast on the main window that
 * may be clicked after the dialog is gone.
 */
#include "customers/gui/BatchDeleteDialog.h"

#include "app/AppContext.h"
#include "customers/DuplicateFinder.h"
#include "customers/gui/CustomerDeleteUndo.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/ColumnFitter.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The kept member is always the one followed up most recently.
const QString kKeepPolicy = QStringLiteral("followup_latest");

QTableWidget* readOnlyTable(const QStringList& headers, QList<int> readColumns, QWidget* parent)
{
    auto* table = new QTableWidget(0, headers.size(), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    fitColumnsToContents(table, std::move(readColumns));
    return table;
}

QTableWidgetItem* textItem(const QString& text)
{
    return new QTableWidgetItem(text);
}

} // namespace

// Builds the widgets, connects the signals and only then loads the groups. Both tables, the field
// boxes and the radio buttons must exist before reloadGroups runs, because it and the slots use
// them without null checks.
BatchDeleteDialog::BatchDeleteDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , ctx(context)
{
    setWindowTitle(QStringLiteral("批量删除重复客户"));
    resize(900, 640);
    setStyleSheet(ThemeEngine::currentStyleSheet());
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(
        QStringLiteral("按匹配字段找出重复值，保留最近跟进的一条，删除其余（整批可短时一点撤销）。"), this);
    intro->setObjectName(QStringLiteral("pageSub"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->addWidget(new QLabel(QStringLiteral("匹配字段"), this));
    // Each field is a pair: the key goes to the queries and indexes fieldBoxes, the label is what
    // the user reads. Only company_name starts ticked, so the first load takes the quick
    // single-field path in findGroups.
    for (const auto& field : duplicateMatchFields()) {
        auto* box = new QCheckBox(field.second, this);
        box->setChecked(field.first == QLatin1String("company_name"));
        fieldBoxes.insert(field.first, box);
        fieldsRow->addWidget(box);
    }
    fieldsRow->addStretch(1);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("secondary"));
    // Return refreshes the groups; it never deletes.
    refresh->setDefault(true);
    fieldsRow->addWidget(refresh);
    layout->addLayout(fieldsRow);

    groupTable = readOnlyTable({QStringLiteral("匹配字段"), QStringLiteral("匹配内容"), QStringLiteral("重复条数")}, {1}, this);
    groupTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    groupTable->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(groupTable, 1);

    auto* strategyRow = new QHBoxLayout;
    strategyRow->addWidget(new QLabel(QStringLiteral("删除策略"), this));
    deleteWithoutFollowupRadio = new QRadioButton(QStringLiteral("删除无跟进记录的重复项"), this);
    deleteWithFollowupRadio = new QRadioButton(QStringLiteral("删除有跟进记录的重复项"), this);
    deleteWithoutFollowupRadio->setChecked(true);
    strategyRow->addWidget(deleteWithoutFollowupRadio);
    strategyRow->addWidget(deleteWithFollowupRadio);
    strategyRow->addStretch(1);
    layout->addLayout(strategyRow);

    memberTable = readOnlyTable({QStringLiteral("公司"), QStringLiteral("联系人"), QStringLiteral("电话"),
                                 QStringLiteral("最近跟进"), QStringLiteral("保留?")},
                                {0}, this);
    layout->addWidget(memberTable, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An action-role button neither accepts nor rejects the dialog, so it stays open after a
    // deletion and the next group can be handled.
    QPushButton* deleteButton = buttons->addButton(QStringLiteral("删除选中组中的重复项"), QDialogButtonBox::ActionRole);
    deleteButton->setObjectName(QStringLiteral("danger"));
    // Push buttons in a dialog are auto-default unless told otherwise and would take over Return
    // when focused. Switching that off here and on Close leaves Return to the refresh button.
    deleteButton->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(refresh, &QPushButton::clicked, this, &BatchDeleteDialog::reloadGroups);
    connect(groupTable, &QTableWidget::itemSelectionChanged, this, &BatchDeleteDialog::reloadMembers);
    // The radios share a parent and so exclude each other: one click makes one button emit
    // toggled(false) and the other toggled(true). Acting on the checked one alone gives one reload
    // per change instead of two.
    for (QRadioButton* radio : {deleteWithoutFollowupRadio, deleteWithFollowupRadio}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                reloadMembers();
        });
    }
    connect(deleteButton, &QPushButton::clicked, this, &BatchDeleteDialog::onDelete);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    reloadGroups();
}

BatchDeleteDialog::~BatchDeleteDialog()
{
    // Tearing the tables down must not reload members into a half-destroyed dialog.
    groupTable->disconnect(this);
}

// QHash iterates in no defined order, so the keys come back in no defined order either. With
// several fields findGroups sorts the merged result, which hides this from the user.
QStringList BatchDeleteDialog::checkedMatchFields() const
{
    QStringList keys;
    for (auto it = fieldBoxes.constBegin(); it != fieldBoxes.constEnd(); ++it)
        if (it.value()->isChecked())
            keys << it.key();
    return keys;
}

// Looks up the duplicate groups for the given keys, or returns none without an open database. No
// key or one key goes through in a single call; several keys are searched one by one so that a
// progress bar can move between them.
QList<DuplicateGroup> BatchDeleteDialog::findGroups(const QStringList& keys)
{
    if (!ctx.db)
        return {};
    // One field takes well under 100 ms on a large book; all of them take several times that.
    if (keys.size() <= 1)
        return findDuplicateGroups(ctx.db->handle(), keys);
    // The empty button text leaves the progress dialog without a cancel button, so the search runs
    // through all fields.
    QProgressDialog progress(QStringLiteral("正在查找重复客户…"), QString(), 0, keys.size(), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QList<DuplicateGroup> groups;
    for (int i = 0; i < keys.size(); ++i) {
        // On a window-modal progress dialog setValue also processes events, which is what repaints
        // the bar while this loop holds the thread. With three fields it shows 0, 1 and 2 before
        // the searches, and the final 3 resets and closes it.
        progress.setValue(i);
        groups += findDuplicateGroups(ctx.db->handle(), {keys.at(i)});
    }
    progress.setValue(keys.size());
    sortDuplicateGroups(groups);
    return groups;
}

// Forgets the chosen group before searching, so from the first moment of a refresh there is
// nothing onDelete could act on. The user has to pick a row again afterwards, also after a
// deletion or an undo.
void BatchDeleteDialog::reloadGroups()
{
    currentFieldKey_.clear();
    currentValue_.clear();
    memberTable->setRowCount(0);
    const QList<DuplicateGroup> groups = findGroups(checkedMatchFields());
    {
        // Refilling is no choice of the user's: the member table stays empty until one.
        const QSignalBlocker block(groupTable);
        groupTable->clearContents();
        groupTable->setRowCount(groups.size());
        for (int row = 0; row < groups.size(); ++row) {
            const DuplicateGroup& g = groups.at(row);
            QTableWidgetItem* label = textItem(g.fieldLabel);
            // The cells show a label, but the member lookup needs the field key. Key and value are
            // therefore kept under UserRole in columns 0 and 1, where reloadMembers reads them
            // back.
            label->setData(Qt::UserRole, g.fieldKey);
            QTableWidgetItem* value = textItem(g.value);
            value->setData(Qt::UserRole, g.value);
            groupTable->setItem(row, 0, label);
            groupTable->setItem(row, 1, value);
            groupTable->setItem(row, 2, textItem(QString::number(g.count)));
        }
    }
    if (groups.isEmpty())
        showInformation(this, QStringLiteral("提示"), QStringLiteral("当前字段下未发现重复组。"));
}

// Turns the selected row into the current key and value and lists that group's members, marking
// the one to keep. An empty selection clears all of it.
void BatchDeleteDialog::reloadMembers()
{
    const QList<QTableWidgetItem*> selected = groupTable->selectedItems();
    if (selected.isEmpty()) {
        // Nothing chosen any more: 删除 must not act on a group the user no longer sees selected.
        currentFieldKey_.clear();
        currentValue_.clear();
        memberTable->setRowCount(0);
        return;
    }
    // Whole rows are selected, so the selected items share one row and the first of them is enough
    // to find it.
    const int row = selected.first()->row();
    currentFieldKey_ = groupTable->item(row, 0)->data(Qt::UserRole).toString();
    currentValue_ = groupTable->item(row, 1)->data(Qt::UserRole).toString();

    const QList<DuplicateMember> members =
        ctx.db ? duplicateGroupMembers(ctx.db->handle(), currentFieldKey_, currentValue_) : QList<DuplicateMember>();
    // This id only drives the marks in the last column. onDelete chooses again from fresh members
    // with the same policy.
    const qint64 keep = chooseKeepId(members, kKeepPolicy, 0);
    memberTable->setRowCount(members.size());
    for (int i = 0; i < members.size(); ++i) {
        const DuplicateMember& m = members.at(i);
        memberTable->setItem(i, 0, textItem(m.companyName));
        memberTable->setItem(i, 1, textItem(m.contactName));
        memberTable->setItem(i, 2, textItem(m.phone));
        // Cuts the time to its first 16 characters: a text such as 2024-05-01 09:30:00 is shown as
        // 2024-05-01 09:30.
        memberTable->setItem(i, 3, textItem(m.lastFollowupTime.left(16)));
        memberTable->setItem(i, 4, textItem(m.id == keep ? QStringLiteral("保留") : QStringLiteral("可删")));
        memberTable->item(i, 0)->setData(Qt::UserRole, m.id);
    }
}

// Works out the ids first and asks for password and confirmation after that, so the user is not
// prompted when there is nothing to delete. The count in the question and the deletion use the
// same id list.
void BatchDeleteDialog::onDelete()
{
    if (currentFieldKey_.isEmpty() || currentValue_.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中一组重复记录。"));
        return;
    }
    if (!ctx.db || !ctx.settings || !ctx.deleteUndo)
        return;
    // Fresh from the book: the member table may be stale.
    const QList<DuplicateMember> members = duplicateGroupMembers(ctx.db->handle(), currentFieldKey_, currentValue_);
    const qint64 keep = chooseKeepId(members, kKeepPolicy, 0);
    const QString policy =
        deleteWithFollowupRadio->isChecked() ? QStringLiteral("recent") : QStringLiteral("non_recent");
    const QList<qint64> ids = duplicatesToDelete(members, keep, policy);
    // A group with duplicates can still give an empty list here, since the chosen radio button
    // narrows down which surplus members may go.
    if (ids.isEmpty()) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("按当前策略没有可删除的客户。"));
        return;
    }
    if (!requireAccessPassword(*ctx.settings, this, QStringLiteral("删除客户需要验证")))
        return;
    const QString text = QStringLiteral("将删除 %1 条重复客户（保留 id=%2）。\n删除后数秒内可点「撤销」整批恢复。")
                             .arg(ids.size())
                             .arg(keep);
    // No is the default button, so pressing Return by reflex cancels.
    if (askQuestion(this, QStringLiteral("确认删除"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    QString error;
    const DeleteResult result = ctx.deleteUndo->deleteCustomers(ids, &error);
    // Reloads before the outcome is looked at, so the table matches the book after a failure as
    // well.
    reloadGroups();
    if (result.failed) {
        showWarning(this, QStringLiteral("失败"), error.isEmpty() ? QStringLiteral("未能删除。") : error);
        return;
    }
    // A dialog is a window of its own, so asking it for its window gives the dialog back. The main
    // window is reached through the parent.
    MainWindow* mainWindow = owningMainWindow(parentWidget());
    if (!mainWindow)
        mainWindow = owningMainWindow(this);
    if (!mainWindow) {
        showInformation(this, QStringLiteral("完成"), result.message);
        return;
    }
    // The toast outlives this dialog; the undo must never touch a closed one.
    QPointer<BatchDeleteDialog> dialog(this);
    // The callback captures the context's address, not the dialog, so undo still works once the
    // dialog is destroyed. The context itself has to outlive the toast.
    AppContext* context = &ctx;
    const QString token = result.token;
    mainWindow->showUndoToast(
        result.message, [dialog, context, token, mainWindow] { undoDelete(*context, dialog, token, mainWindow); },
        kCustomerUndoToastMs, undoToastExtendCallback(ctx, token));
}

// Static because it may run without a dialog. The undo service is looked up at click time, and the
// group list is reloaded only if the dialog still exists; the result goes to the main window as a
// second, shorter toast.
void BatchDeleteDialog::undoDelete(AppContext& context, QPointer<BatchDeleteDialog> dialog, const QString& token,
                                   MainWindow* mainWindow)
{
    QString message;
    const bool ok = context.deleteUndo && context.deleteUndo->undoLastDelete(token, &message);
    if (dialog)
        dialog->reloadGroups();
    if (!ok && message.isEmpty())
        message = QStringLiteral("撤销失败");
    if (mainWindow)
        mainWindow->showToast(message, kCustomerUndoResultToastMs);
}

} // namespace tavrin
