#pragma once

#include "shell/SidebarLayout.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;

namespace tavrin {

class SettingsService;

// 自定义侧栏: which entries one sidebar section shows, in which order and under which label.
// Works on a copy of the whole layout and stores it only on 保存.
class SidebarCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    SidebarCustomizeDialog(SettingsService* settings, const QString& sectionId, const QString& sectionTitle,
                           QWidget* parent = nullptr);

    bool wasSaved() const { return saved; }
    static void selectRowById(QListWidget* list, const QString& id);

    // The editing operations behind the buttons.
    void moveIn();
    void moveOut();
    void moveBy(int delta);
    void renameItem();
    void save();

    QList<SidebarNavItem> workingItems() const { return items; }

private:
    int indexOfItem(const QString& id) const;
    void refreshLists();
    static QString selectedId(const QListWidget* list);

    SettingsService* settings = nullptr;
    QString sectionId;
    QString sectionTitle;
    QList<SidebarNavItem> items;
    QList<SidebarNavItem> shownItems; // items as the dialog opened with them
    QListWidget* shownList = nullptr;
    QListWidget* availableList = nullptr;
    bool saved = false;
};

} // namespace tavrin
