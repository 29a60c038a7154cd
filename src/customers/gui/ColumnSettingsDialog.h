#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace tavrin {

class AppContext;

// Which customer list columns are shown and in which order. Works on the list only; the two
// column settings are written on Save, never on Cancel.
class ColumnSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    ColumnSettingsDialog(AppContext& context, QWidget* parent = nullptr);
    ~ColumnSettingsDialog() override;

    void loadItems();
    void applyAndAccept();
    void moveCurrent(int step);

private:
    AppContext& ctx;
    QListWidget* list = nullptr;
    // The order and the hidden columns as loaded: Save writes a setting only when it changed,
    // so what the loader passed over (columns of fields that are off now) is not lost.
    QStringList shownOrder;
    QStringList shownHidden;
};

} // namespace tavrin
