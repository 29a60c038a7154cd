/*
 * Lists the customer databases found on this machine and records the chosen one as the configured
 * location. runDatabasePicker() leads through it: a first scan avoids opening an empty dialog, the
 * dialog scans again for its own list, and the choice is compared with the current database,
 * confirmed and locked. The dialog records nothing itself; it only hands back a path, which stays
 * unset until a row is accepted.
 */
#include "settings/gui/DatabasePickerDialog.h"

#include "settings/DatabaseCandidates.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/UserPrompts.h"
#include "storage/RuntimeLocation.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

DatabasePickerDialog::DatabasePickerDialog(QWidget* parent, const QString& currentPath, const QString& dataDir)
    : QDialog(parent)
    , currentPath_(currentPath)
    , dataDir_(dataDir)
{
    setWindowTitle(QStringLiteral("切换已有数据库"));
    resize(640, 420);
    setStyleSheet(ThemeEngine::currentStyleSheet());
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("以下为本机扫描到的客户数据库。切换后将锁定该路径并重启；不会删除其它目录中的库。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    list_ = new QListWidget(this);
    list_->setWordWrap(true);
    // Wrapped descriptions can take different numbers of lines, so the rows must not be given one
    // common height.
    list_->setUniformItemSizes(false);
    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("使用所选数据库"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    // Goes through onAccept() instead of accept(), so the dialog cannot be accepted without a
    // chosen path; a double click takes the same way.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { onAccept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { onAccept(); });
    reloadList();
    list_->setFocus();
}

DatabasePickerDialog::~DatabasePickerDialog() = default;

void DatabasePickerDialog::reloadList()
{
    candidates_ = pickerCandidates(currentPath_, dataDir_);
    list_->clear();
    int current = -1;
    for (int i = 0; i < candidates_.size(); ++i) {
        const LegacyDbCandidate& c = candidates_[i];
        auto* item = new QListWidgetItem(describeDatabaseCandidate(c, currentPath_), list_);
        // The path travels with the row, so onAccept() needs no index into candidates_ and does
        // not depend on the row order.
        item->setData(Qt::UserRole, c.databasePath);
        if (isCurrentDatabase(c.databasePath, currentPath_))
            current = i;
    }
    // Preselects the database in use: found at index 2, row 2 is selected; not found, current is
    // still -1 and row 0 is taken. An empty list gets no selection, and onAccept() then asks for
    // one.
    if (list_->count() > 0)
        list_->setCurrentRow(current >= 0 ? current : 0);
}

void DatabasePickerDialog::onAccept()
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item) {
        showInformation(this, QStringLiteral("请选择"), QStringLiteral("请先选择一份数据库。"));
        return;
    }
    chosenPath_ = item->data(Qt::UserRole).toString();
    accept();
}

bool runDatabasePicker(QWidget* parent, const QString& currentPath, const QString& dataDir)
{
    if (pickerCandidates(currentPath, dataDir).isEmpty()) {
        showInformation(parent, QStringLiteral("未找到"),
                        QStringLiteral("本机未扫描到其它含客户数据的 corvello.sqlite3。\n也可使用「恢复数据库」手动选择文件。"));
        return false;
    }
    DatabasePickerDialog dialog(parent, currentPath, dataDir);
    // chosenPath() is tested before it is dereferenced below, since an empty optional must not be
    // read.
    if (dialog.exec() != QDialog::Accepted || !dialog.chosenPath())
        return false;
    // Redundant parts are removed first, so D:/a/../b becomes D:/b, and the comparison, the
    // question and the lock all use the same form.
    const QString chosen = QDir::cleanPath(*dialog.chosenPath());
    if (isCurrentDatabase(chosen, currentPath)) {
        showInformation(parent, QStringLiteral("无需切换"), QStringLiteral("所选即是当前正在使用的数据库。"));
        return false;
    }
    if (!askYesNo(parent, QStringLiteral("确认切换并重启"),
                  QStringLiteral("将切换到：\n%1\n\n不会删除其它位置的数据库。是否继续并重启？").arg(QDir::toNativeSeparators(chosen)),
                  true))
        return false;
    QString error;
    // Reached only after the user agreed. On failure the result is false, so the caller does not
    // restart for a location that was not recorded.
    if (!lockDatabaseLocation(chosen, &error)) {
        showWarning(parent, QStringLiteral("切换失败"), error.isEmpty() ? QStringLiteral("无法保存数据库位置配置。") : error);
        return false;
    }
    return true;
}

} // namespace tavrin
