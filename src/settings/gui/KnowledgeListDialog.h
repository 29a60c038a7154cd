#pragma once

#include "common/KeptValue.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;

namespace tavrin {

class SettingsService;

// 每日知识提醒清单: edits the list file and the start-up switch. OK writes the file whole and
// only then stores the switch; a failed write says so and keeps the dialog (and the text) open.
// Unchanged, the file at the path and the switch are left exactly as they are.
class KnowledgeListDialog : public QDialog
{
    Q_OBJECT
public:
    KnowledgeListDialog(SettingsService& settings, const QString& path, const QString& text,
                        QWidget* parent = nullptr);

    // Writes the editor's text to the path and stores the switch; false after the warning.
    bool save();

    bool dailyKnowledgeEnabled() const;
    int savedItemCount() const { return savedItemCount_; }

    void accept() override;

private:
    SettingsService& settings_;
    QString path_;
    QPlainTextEdit* editor_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    int savedItemCount_ = 0;
    KeptValue<QString> textKept_;
    KeptValue<bool> enabledKept_;
    // The text shown is the file's own (not the copy shipped with the program).
    bool textFromPath_ = false;
};

} // namespace tavrin
