#pragma once

#include "customers/DuplicateFinder.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QRadioButton;
class QTableWidget;

namespace tavrin {

class AppContext;
class MainWindow;

// 批量删除重复客户: finds customers sharing a value in the chosen match fields and deletes
// the surplus members of one group at a time, with the same timed undo as the customer list.
class BatchDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    BatchDeleteDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~BatchDeleteDialog() override;

    void reloadGroups();
    void reloadMembers();
    QStringList checkedMatchFields() const;
    void onDelete();

    QString currentFieldKey() const { return currentFieldKey_; }
    QString currentValue() const { return currentValue_; }

private:
    QList<DuplicateGroup> findGroups(const QStringList& keys);
    // The toast's 撤销; the toast outlives the dialog, so it holds only a guarded pointer to it.
    static void undoDelete(AppContext& context, QPointer<BatchDeleteDialog> dialog, const QString& token,
                           MainWindow* mainWindow);

    AppContext& ctx;
    QHash<QString, QCheckBox*> fieldBoxes;
    QTableWidget* groupTable = nullptr;
    QTableWidget* memberTable = nullptr;
    QRadioButton* deleteWithoutFollowupRadio = nullptr;
    QRadioButton* deleteWithFollowupRadio = nullptr;
    QString currentFieldKey_;
    QString currentValue_;
};

} // namespace tavrin
