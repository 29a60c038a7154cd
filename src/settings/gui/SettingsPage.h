#pragma once

#include "shell/gui/PageFirstLoad.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace tavrin {

class AppContext;
class SettingsGroup;
class UserCenterPage;

// 配置中心: every preference of the open book under four tabs of groups and, last, the
// embedded user centre. Holds nothing but its widgets; each group reads and stores its own.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(AppContext& context, QWidget* parent = nullptr,
                          PageFirstLoad firstLoad = PageFirstLoad::InConstructor);

    // Reloads every control from what is stored; no change handler runs.
    void refresh();
    // Selects the tab of a key or alias and sets the header; unknown keys give the first tab.
    void selectTab(const QString& key);
    QString currentTabKey() const;

    static QVBoxLayout* addScrollTab(QTabWidget* tabs, const QString& title);

signals:
    void openEquipmentRequested();
    void themeApplied();
    void brandChanged();
    void sidebarNavChanged();
    void adsVisibilityChanged();
    void toolbarChanged();
    void configTabChanged(QString tabKey);
    void profileChanged();

private:
    void addGroup(QVBoxLayout* tab, SettingsGroup* group);

    AppContext& context_;
    QTabWidget* tabs_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    UserCenterPage* userCenter_ = nullptr;
    int userCenterIndex_ = -1;
    QList<SettingsGroup*> groups_;
};

} // namespace tavrin
