/*
 * Edits one sidebar section through two lists built from a single working copy of the whole
 * layout, items. The constructor loads the layout, adds the catalogue entries it lacks and keeps a
 * snapshot. An edit takes the id of a current row, finds its index in items, changes the entry and
 * calls refreshLists, which regroups items and rebuilds both lists. Only save hands items to the
 * settings, and only when they differ from the snapshot.
 */
#include "shell/gui/SidebarCustomizeDialog.h"

#include "shell/ThemeEngine.h"
#include "shell/gui/UserPrompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Rows are matched by the id kept here, since their text mixes the label with state and section.
constexpr int kIdRole = Qt::UserRole;

QPushButton* rowButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (objectName)
        button->setObjectName(QLatin1String(objectName));
    // Only 保存 answers Return.
    button->setAutoDefault(false);
    return button;
}

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("pageTitle"));
    return label;
}

} // namespace

SidebarCustomizeDialog::SidebarCustomizeDialog(SettingsService* settingsService, const QString& section,
                                               const QString& title, QWidget* parent)
    : QDialog(parent)
    , settings(settingsService)
    , sectionId(section)
    , sectionTitle(title)
{
    setWindowTitle(QStringLiteral("自定义侧栏 · %1").arg(sectionTitle));
    resize(580, 560);
    if (settings)
        setStyleSheet(ThemeEngine::appStyleSheet(ThemeEngine::loadTokens(*settings)));

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("配置「%1」栏显示哪些功能。\n上方 = 本栏正在显示；下方 = 可加入本栏的其它功能。").arg(sectionTitle), this);
    intro->setObjectName(QStringLiteral("pageSub"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    layout->addWidget(titleLabel(QStringLiteral("本栏显示"), this));
    shownList = new QListWidget(this);
    shownList->setObjectName(QStringLiteral("sidebarPickList"));
    shownList->setAlternatingRowColors(false);
    shownList->setMinimumHeight(120);
    layout->addWidget(shownList, 1);

    auto* row = new QHBoxLayout;
    QPushButton* add = rowButton(QStringLiteral("↑ 加入本栏"), nullptr, this);
    QPushButton* remove = rowButton(QStringLiteral("↓ 移出本栏"), "secondary", this);
    QPushButton* up = rowButton(QStringLiteral("上移"), "secondary", this);
    QPushButton* down = rowButton(QStringLiteral("下移"), "secondary", this);
    QPushButton* rename = rowButton(QStringLiteral("改名"), "ghost", this);
    for (QPushButton* b : {add, remove, up, down, rename})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);

    layout->addWidget(titleLabel(QStringLiteral("可加入本栏"), this));
    availableList = new QListWidget(this);
    availableList->setObjectName(QStringLiteral("sidebarPickList"));
    availableList->setAlternatingRowColors(false);
    layout->addWidget(availableList, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* close = rowButton(QStringLiteral("关闭"), "ghost", this);
    // Built without rowButton, which turns autoDefault off: this is the button Return presses.
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setDefault(true);
    bottom->addWidget(close);
    bottom->addWidget(saveButton);
    layout->addLayout(bottom);

    connect(add, &QPushButton::clicked, this, &SidebarCustomizeDialog::moveIn);
    connect(remove, &QPushButton::clicked, this, &SidebarCustomizeDialog::moveOut);
    connect(up, &QPushButton::clicked, this, [this] { moveBy(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveBy(1); });
    connect(rename, &QPushButton::clicked, this, &SidebarCustomizeDialog::renameItem);
    connect(saveButton, &QPushButton::clicked, this, &SidebarCustomizeDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(availableList, &QListWidget::itemDoubleClicked, this, [this] { moveIn(); });
    connect(shownList, &QListWidget::itemDoubleClicked, this, [this] { moveOut(); });

    items = loadSidebarLayout(settings);
    // Catalogue entries absent from the stored layout join at the end, so they take part in the
    // lists too.
    for (const SidebarNavItem& entry : navItemCatalog()) {
        if (indexOfItem(entry.id) < 0)
            items.append(entry);
    }
    refreshLists();
    // Taken after refreshLists because that call regroups items: an earlier snapshot could make an
    // untouched dialog compare as changed, and save would write.
    shownItems = items;
}

void SidebarCustomizeDialog::selectRowById(QListWidget* list, const QString& id)
{
    if (!list || id.isEmpty())
        return;
    // An id without a row here leaves the current row alone, so refreshLists can ask for an entry
    // that has just gone to the other list.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(kIdRole).toString() == id) {
            list->setCurrentRow(i);
            return;
        }
    }
}

QString SidebarCustomizeDialog::selectedId(const QListWidget* list)
{
    const QListWidgetItem* item = list ? list->currentItem() : nullptr;
    return item ? item->data(kIdRole).toString() : QString();
}

int SidebarCustomizeDialog::indexOfItem(const QString& id) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).id == id)
            return i;
    return -1;
}

void SidebarCustomizeDialog::refreshLists()
{
    const QString shownId = selectedId(shownList);
    const QString availableId = selectedId(availableList);

    // A locked entry counts as shown in its section even with enabled off. moveBy repeats this
    // test and must agree with it.
    const auto shownHere = [this](const SidebarNavItem& item) {
        return item.sectionId == sectionId && (item.enabled || item.locked);
    };
    // Two passes keep the order inside each group: with A and C shown here, A, B, C, D becomes A,
    // C, B, D. The shown entries thus stand first, in the order of the upper list.
    QList<SidebarNavItem> ordered;
    for (const SidebarNavItem& item : std::as_const(items))
        if (shownHere(item))
            ordered.append(item);
    for (const SidebarNavItem& item : std::as_const(items))
        if (!shownHere(item))
            ordered.append(item);
    items = ordered;

    shownList->clear();
    availableList->clear();
    for (const SidebarNavItem& item : std::as_const(items)) {
        QListWidgetItem* row = nullptr;
        if (shownHere(item)) {
            // The suffix exists only in the row text; renameItem starts from item.label, so it
            // never gets into the stored name.
            row = new QListWidgetItem(item.locked ? item.label + QStringLiteral("（固定）") : item.label, shownList);
        } else if (item.sectionId == sectionId || !item.locked) {
            QString where = item.sectionTitle;
            if (where.isEmpty())
                where = sidebarSectionTitle(item.sectionId);
            if (where.isEmpty())
                where = QStringLiteral("未分组");
            const QString state = (item.enabled || item.locked) ? QStringLiteral("占用中") : QStringLiteral("未显示");
            row = new QListWidgetItem(QStringLiteral("%1（%2 · %3）").arg(item.label, state, where), availableList);
        }
        // A locked entry of another section gets no row in either list but stays in items, so
        // saving still passes it on.
        if (row)
            row->setData(kIdRole, item.id);
    }

    selectRowById(shownList, shownId);
    selectRowById(availableList, availableId);
    // A list whose former row is gone falls back to its first row, so the buttons have an entry to
    // act on.
    for (QListWidget* list : {shownList, availableList})
        if (list->count() > 0 && !list->currentItem())
            list->setCurrentRow(0);
}

// The entry lands last in the section, because it stood behind the shown ones and regrouping keeps
// that order: with A, B shown and C, D below, moving D in gives A, B, D, C.
void SidebarCustomizeDialog::moveIn()
{
    const QString id = selectedId(availableList);
    const int position = indexOfItem(id);
    if (position < 0)
        return;
    SidebarNavItem& item = items[position];
    if (item.locked && item.sectionId != sectionId) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("「%1」固定在其它栏，不能移入本栏。").arg(item.label));
        return;
    }
    item.sectionId = sectionId;
    item.sectionTitle = sectionTitle;
    item.enabled = true;
    // item refers into items and must not be used past this call, which replaces the list; id is a
    // separate copy.
    refreshLists();
    selectRowById(shownList, id);
}

void SidebarCustomizeDialog::moveOut()
{
    const QString id = selectedId(shownList);
    const int position = indexOfItem(id);
    if (position < 0)
        return;
    SidebarNavItem& item = items[position];
    if (item.locked || isCoreNavItem(item.id)) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("「%1」为核心业务入口，不能移出。").arg(item.label));
        return;
    }
    // The entry returns to its section in the catalogue, not to the one it was taken from; an id
    // the catalogue lacks goes to tools.
    QString home = QStringLiteral("tools");
    for (const SidebarNavItem& entry : navItemCatalog()) {
        if (entry.id == item.id) {
            home = entry.sectionId;
            break;
        }
    }
    // When the home section is this very one, the cleared flag alone takes the entry off the upper
    // list.
    item.enabled = false;
    item.sectionId = home;
    item.sectionTitle = sidebarSectionTitle(home);
    refreshLists();
    selectRowById(availableList, id);
}

void SidebarCustomizeDialog::moveBy(int delta)
{
    const QString id = selectedId(shownList);
    const int position = indexOfItem(id);
    if (position < 0)
        return;
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i) {
        const SidebarNavItem& item = items.at(i);
        if (item.sectionId == sectionId && (item.enabled || item.locked))
            positions.append(i);
    }
    const int n = positions.indexOf(position);
    if (n < 0)
        return;
    const int target = n + delta;
    // With three shown rows, moving the third by -1 gives n = 2 and target = 1; moving it by 1
    // gives target = 3, past the end, and nothing changes.
    if (target < 0 || target >= positions.size())
        return;
    items.swapItemsAt(positions.at(n), positions.at(target));
    refreshLists();
    selectRowById(shownList, id);
}

void SidebarCustomizeDialog::renameItem()
{
    QString id = selectedId(shownList);
    if (id.isEmpty())
        id = selectedId(availableList);
    const int position = indexOfItem(id);
    if (position < 0) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("请先选中一项。"));
        return;
    }
    if (items.at(position).id == QLatin1String("dashboard")) {
        showInformation(this, QStringLiteral("提示"), QStringLiteral("今日概览名称不可修改。"));
        return;
    }
    QString answer;
    if (!askText(this, QStringLiteral("改名"), QStringLiteral("显示名称"), items.at(position).label, &answer))
        return;
    // Input of spaces only trims to nothing and keeps the old label, so a rename cannot leave an
    // entry without text.
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return;
    items[position].label = trimmed;
    refreshLists();
}

namespace {

// Order counts as much as content: an entry moved up and down again compares equal, two swapped
// entries do not.
bool sameLayout(const QList<SidebarNavItem>& a, const QList<SidebarNavItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const SidebarNavItem& x = a.at(i);
        const SidebarNavItem& y = b.at(i);
        if (x.id != y.id || x.sectionId != y.sectionId || x.sectionTitle != y.sectionTitle || x.label != y.label
            || x.enabled != y.enabled || x.locked != y.locked)
            return false;
    }
    return true;
}

} // namespace

void SidebarCustomizeDialog::save()
{
    // Saved as it opened, the stored layout stays as it is (a missing row stays missing):
    // the stored record already reads as what the dialog shows.
    if (sameLayout(items, shownItems)) {
        // wasSaved reports true here as well, though nothing was written.
        saved = true;
        accept();
        return;
    }
    QString error;
    // The whole list goes over, not just this section, because moveIn may have taken an entry from
    // another one. On failure the dialog stays open with its edits and saved stays false.
    if (!setSidebarSectionItems(settings, sectionId, items, &error)) {
        showWarning(this, QStringLiteral("无法保存"), error);
        return;
    }
    saved = true;
    accept();
}

} // namespace tavrin
