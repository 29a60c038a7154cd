#pragma once

#include "storage/CustomFields.h"

#include <QDialog>
#include <QList>

class QListWidget;

namespace tavrin {

// 客户自定义字段: edits a copy of the field definitions; the caller stores definitions()
// when the dialog was accepted.
class CustomFieldsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomFieldsDialog(const QList<CustomFieldDef>& defs, QWidget* parent = nullptr);

    QList<CustomFieldDef> definitions() const { return defs_; }

    void addField();
    void renameField();
    void toggleEnabled();
    void toggleHome();
    void moveUp();
    void moveDown();
    void deleteField();

private:
    void fillCustomFieldList();
    // Index into defs_ of the current row's definition, -1 when there is none.
    int currentIndex() const;
    void move(int from, int to);
    QString newFieldId() const;

    QList<CustomFieldDef> defs_;
    QListWidget* list_ = nullptr;
};

} // namespace tavrin
