/*
 * Lets the user tick and reorder the customer list columns and stores the result on Save. The list
 * widget is the working copy: loading fills it from the settings and also takes a snapshot, and
 * dragging or the side buttons change the widget alone. Save reads the widget back and compares it
 * with the snapshot to decide which of the two settings to write. Cancel just closes the dialog.
 */
#include "customers/gui/ColumnSettingsDialog.h"

#include "app/AppContext.h"
#include "customers/CustomerColumns.h"
#include "shell/ThemeEngine.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace tavrin {

ColumnSettingsDialog::ColumnSettingsDialog(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , ctx(context)
{
    setWindowTitle(QStringLiteral("列显示设置"));
    resize(420, 520);
    setStyleSheet(ThemeEngine::currentStyleSheet());

    list = new QListWidget(this);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);

    auto* up = new QPushButton(QStringLiteral("上移"), this);
    auto* down = new QPushButton(QStringLiteral("下移"), this);
    up->setObjectName(QStringLiteral("secondary"));
    down->setObjectName(QStringLiteral("secondary"));
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(list, 1);
    middle->addLayout(side);

    auto* hint = new QLabel(QStringLiteral("勾选显示的列，拖拽或上下移调整顺序。关闭后立即生效。"), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColumnSettingsDialog::applyAndAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    // Side buttons don't grab Return; it stays with Save.
    up->setAutoDefault(false);
    down->setAutoDefault(false);
    // Each call places one widget right after another, so the chain has to be built front to back:
    // list, up, down, Save, Cancel.
    setTabOrder(list, up);
    setTabOrder(up, down);
    setTabOrder(down, buttons->button(QDialogButtonBox::Save));
    setTabOrder(buttons->button(QDialogButtonBox::Save), buttons->button(QDialogButtonBox::Cancel));

    loadItems();
    list->setFocus();
}

ColumnSettingsDialog::~ColumnSettingsDialog() = default;

// Fills the list in the stored order, one checkable item per column, with the key under UserRole
// because the visible text is only a title. A key without a known title shows the key itself.
void ColumnSettingsDialog::loadItems()
{
    list->clear();
    const SettingsService* settings = ctx.settings.get();
    QMap<QString, QString> titles;
    for (const CustomerColumn& column : customerColumnDefs(settings))
        titles.insert(column.key, column.title);
    const QStringList order = loadColumnLayout(settings);
    const QSet<QString> hidden = loadHiddenColumns(settings);
    for (const QString& key : order) {
        auto* item = new QListWidgetItem(titles.value(key, key), list);
        item->setData(Qt::UserRole, key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(hidden.contains(key) ? Qt::Unchecked : Qt::Checked);
    }
    // The snapshot is read back from the widget, the same way applyAndAccept reads it, so an
    // untouched dialog compares equal. A hidden key that has no row in the list is not part of it.
    shownOrder.clear();
    shownHidden.clear();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        shownOrder << item->data(Qt::UserRole).toString();
        if (item->checkState() != Qt::Checked)
            shownHidden << shownOrder.last();
    }
}

// Moves the current item by step rows and keeps it current, so repeated clicks carry it on.
// Without a current item, or past either end, nothing happens: row 0 with step -1 gives target -1
// and returns.
void ColumnSettingsDialog::moveCurrent(int step)
{
    const int row = list->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // takeItem hands the item over and insertItem gives it back to the list, with its key and tick
    // intact. The target counts rows after the removal: moving row 1 down inserts at 2, just
    // behind the former row 2.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(target, item);
    list->setCurrentRow(target);
}

void ColumnSettingsDialog::applyAndAccept()
{
    QStringList order;
    QStringList hiddenInOrder;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        order << key;
        if (item->checkState() != Qt::Checked)
            hiddenInOrder << key;
    }
    if (ctx.settings) {
        if (order != shownOrder)
            saveColumnLayout(*ctx.settings, order);
        // Hidden columns are compared as sorted copies, because order does not matter for them.
        // With A and B hidden, dragging B above A changes the column order but leaves this setting
        // unwritten.
        QStringList sortedHidden = hiddenInOrder;
        QStringList sortedShown = shownHidden;
        sortedHidden.sort();
        sortedShown.sort();
        if (sortedHidden != sortedShown)
            saveHiddenColumns(*ctx.settings, QSet<QString>(hiddenInOrder.cbegin(), hiddenInOrder.cend()));
    }
    accept();
}

} // namespace tavrin
