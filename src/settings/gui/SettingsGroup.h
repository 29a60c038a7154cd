#pragma once

#include <QGroupBox>

class QBoxLayout;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tavrin {

// One titled group of the settings page. The page calls refresh() on every group, in the
// order they were added, whenever it reloads; a group that saved something the rest of the
// page shows asks for that reload with refreshRequested().
class SettingsGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit SettingsGroup(const QString& title, QWidget* parent = nullptr);

    // Reloads every control of the group from what is stored; runs no change handler.
    virtual void refresh();

signals:
    void refreshRequested();

protected:
    // The group's own layout with the page's margins.
    QVBoxLayout* columnLayout();
    QFormLayout* formLayout();
    // A plain widget with a margin-free horizontal layout, added to `into`.
    QHBoxLayout* addRow(QBoxLayout* into);
    QHBoxLayout* addFormRow(QFormLayout* into, const QString& label);
    // A word-wrapped hint in the page's muted style.
    QLabel* makeHint(const QString& text);
};

} // namespace tavrin
