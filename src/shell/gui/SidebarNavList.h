#pragma once

#include <QListWidget>

namespace tavrin {

// The sidebar's page list: tells apart a row that became current by a key from one that
// was clicked, reports Return, Enter and Space on the current row, and tells when its rows
// were laid out again.
class SidebarNavList : public QListWidget
{
    Q_OBJECT
public:
    explicit SidebarNavList(QWidget* parent = nullptr);

signals:
    void currentMovedByKey(QListWidgetItem* item);
    void currentTriggeredByKey(QListWidgetItem* item);
    void rowsLaidOut();

protected:
    bool event(QEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home, End and the page keys may land on a section heading, which is no stop.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace tavrin
