/*
 * Edits a private copy of the custom field definitions. The buttons find the field behind the
 * current row by its id, change the copy and rebuild the list from it. Nothing is stored here:
 * Save and Cancel merely end the dialog with accept or reject, so after Cancel the caller's own
 * list is untouched.
 */
#include "settings/gui/CustomFieldsDialog.h"

#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace tavrin {

CustomFieldsDialog::CustomFieldsDialog(const QList<CustomFieldDef>& defs, QWidget* parent)
    : QDialog(parent)
    , defs_(defs)
{
    setObjectName(QStringLiteral("customFieldsDialog"));
    setWindowTitle(QStringLiteral("客户自定义字段"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("勾选启用；可控制是否在编辑页/首页显示。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    layout->addWidget(hint);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("customFieldList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    struct Entry { const char* text; const char* objectName; void (CustomFieldsDialog::*slot)(); };
    // The table order is the button order. Texts are decoded as UTF-8 because they are Chinese;
    // object names are plain ASCII.
    const Entry entries[] = {
        {"新增", "", &CustomFieldsDialog::addField},
        {"改名", "secondary", &CustomFieldsDialog::renameField},
        {"启用/停用", "secondary", &CustomFieldsDialog::toggleEnabled},
        {"首页显隐", "ghost", &CustomFieldsDialog::toggleHome},
        {"上移", "ghost", &CustomFieldsDialog::moveUp},
        {"下移", "ghost", &CustomFieldsDialog::moveDown},
        {"删除定义", "danger", &CustomFieldsDialog::deleteField},
    };
    for (const Entry& entry : entries) {
        QPushButton* button = makeNamedButton(QString::fromUtf8(entry.text), QString::fromLatin1(entry.objectName), this);
        // Push buttons in a dialog are auto-default, so without this Return could trigger the
        // focused or first button, such as adding a field, instead of Save.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, entry.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    fillCustomFieldList();
}

// Rebuilding leaves no row current, so a caller that wants to keep the selection must set it
// afterwards, as move() does. An enabled field 生日 shown on the home page reads "✓生日  [首页]".
void CustomFieldsDialog::fillCustomFieldList()
{
    list_->clear();
    for (const CustomFieldDef& def : std::as_const(defs_)) {
        const QString text = QStringLiteral("%1%2  %3")
                                 .arg(def.enabled ? QStringLiteral("✓") : QStringLiteral("○"), def.label,
                                      def.showHome ? QStringLiteral("[首页]") : QString());
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, def.id);
    }
    list_->setCurrentRow(-1);
}

// Maps the row to a position in defs_ by id, and gives -1 when no row is current; callers must
// test for that before indexing.
int CustomFieldsDialog::currentIndex() const
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return -1;
    const QString id = item->data(Qt::UserRole).toString();
    for (int i = 0; i < defs_.size(); ++i) {
        if (defs_.at(i).id == id)
            return i;
    }
    return -1;
}

QString CustomFieldsDialog::newFieldId() const
{
    // Values stay under a deleted field's id, so a new field must not take one still listed.
    for (;;) {
        // Keeps the first eight hex digits of a UUID. That short an id can repeat, so it is
        // checked against the list and drawn again if taken.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        bool taken = false;
        for (const CustomFieldDef& def : defs_)
            taken = taken || def.id == id;
        if (!taken)
            return id;
    }
}

// A cancelled or blank name adds nothing. The field goes to the end, and everything except id and
// label keeps the defaults of CustomFieldDef.
void CustomFieldsDialog::addField()
{
    QString name;
    if (!askText(this, QStringLiteral("新增字段"), QStringLiteral("显示名称："), QString(), &name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    CustomFieldDef def;
    def.id = newFieldId();
    def.label = name;
    defs_.append(def);
    fillCustomFieldList();
}

void CustomFieldsDialog::renameField()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    QString name;
    if (!askText(this, QStringLiteral("改名"), QStringLiteral("显示名称："), defs_.at(index).label, &name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // Just the label changes; the id stays, so values kept under it still belong to the field.
    defs_[index].label = name;
    fillCustomFieldList();
}

void CustomFieldsDialog::toggleEnabled()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    defs_[index].enabled = !defs_.at(index).enabled;
    fillCustomFieldList();
}

void CustomFieldsDialog::toggleHome()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    defs_[index].showHome = !defs_.at(index).showHome;
    fillCustomFieldList();
}

// Both positions must be valid, which moveUp() and moveDown() check. The moved field is selected
// again after the rebuild, so repeated clicks carry it on: from 2 to 1, then to 0, where moveUp()
// stops.
void CustomFieldsDialog::move(int from, int to)
{
    defs_.swapItemsAt(from, to);
    fillCustomFieldList();
    list_->setCurrentRow(to);
}

void CustomFieldsDialog::moveUp()
{
    const int index = currentIndex();
    // Covers two cases at once: 0 is already at the top, and -1 means no selection.
    if (index > 0)
        move(index, index - 1);
}

void CustomFieldsDialog::moveDown()
{
    const int index = currentIndex();
    // The first test is needed because -1 + 1 is 0, which would pass the second one in a non-empty
    // list.
    if (index >= 0 && index + 1 < defs_.size())
        move(index, index + 1);
}

// Takes the definition out of the copy only, so cancelling the dialog still undoes it.
void CustomFieldsDialog::deleteField()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    if (!askYesNo(this, QStringLiteral("删除定义"), QStringLiteral("仅删除字段定义，已录入的客户值仍保留在库中。继续？")))
        return;
    defs_.removeAt(index);
    fillCustomFieldList();
}

} // namespace tavrin
