#pragma once

#include "storage/LegacyData.h"

#include <QDialog>
#include <QList>

#include <optional>

class QListWidget;

namespace tavrin {

// Lets the user choose one of the customer databases found on this machine.
class DatabasePickerDialog : public QDialog
{
public:
    DatabasePickerDialog(QWidget* parent, const QString& currentPath, const QString& dataDir);
    ~DatabasePickerDialog() override;

    void reloadList();
    void onAccept();
    std::optional<QString> chosenPath() const { return chosenPath_; }

private:
    QListWidget* list_ = nullptr;
    QList<LegacyDbCandidate> candidates_;
    QString currentPath_;
    QString dataDir_;
    std::optional<QString> chosenPath_;
};

// Scan, choice, confirmation and recording of another database as the configured location.
// True when a new location was recorded and the caller must restart the program.
bool runDatabasePicker(QWidget* parent, const QString& currentPath, const QString& dataDir);

} // namespace tavrin
