#pragma once

#include <QWidget>
#include <QString>

class QLabel;

namespace tavrin {

class AppContext;

// The settings and the user centre.
// Until its own work lands the page shows only its header and its operations change nothing.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(AppContext& context, QWidget* parent = nullptr);

    void refresh();
    void selectTab(const QString& tabKey);

signals:
    void openEquipmentRequested();
    void themeApplied();
    void brandChanged();
    void sidebarNavChanged();
    void adsVisibilityChanged();
    void toolbarChanged();
    void configTabChanged(QString tabId);
    void profileChanged();

private:
    AppContext& context_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QString tab_;
};

} // namespace tavrin
