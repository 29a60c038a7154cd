/*
 * Shows the knowledge list as plain text with its start-up switch and stores both on OK. The
 * caller supplies the text apart from the target path, so the constructor checks whether the two
 * match and keeps a reference of what each control shows. OK reaches accept(), which runs save();
 * there the references decide what gets written. Afterwards the caller can still read the switch
 * and the item count from the dialog.
 */
#include "settings/gui/KnowledgeListDialog.h"

#include "shell/DialogStyle.h"
#include "shell/gui/UserPrompts.h"
#include "storage/DailyKnowledge.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrin {

KnowledgeListDialog::KnowledgeListDialog(SettingsService& settings, const QString& path, const QString& text,
                                         QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , path_(path)
{
    setWindowTitle(QStringLiteral("每日知识提醒清单"));
    resize(640, 520);
    setStyleSheet(dialogStyleSheet(settings));

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("按「【001】…」分段；保存到数据目录，启动时依次轮换展示。\n%1").arg(path), this);
    hint->setObjectName(QStringLiteral("pageSub"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    editor_ = new QPlainTextEdit(this);
    editor_->setPlainText(text);
    // The reference is the text as the editor gives it back: it returns CRLF as a plain line feed,
    // so the raw text could differ from an untouched editor.
    textKept_.reset(text, editor_->toPlainText());
    // False when the file is missing or holds other text; save() then writes the list even if
    // nobody typed.
    textFromPath_ = QFileInfo::exists(path) && readKnowledgeFile(path) == text;
    layout->addWidget(editor_, 1);

    enabled_ = new QCheckBox(QStringLiteral("启动时弹出每日知识提醒"), this);
    enabled_->setChecked(isDailyKnowledgeEnabled(settings));
    enabledKept_.reset(enabled_->isChecked(), enabled_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    layout->addWidget(enabled_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &KnowledgeListDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KnowledgeListDialog::reject);
}

bool KnowledgeListDialog::dailyKnowledgeEnabled() const
{
    return enabled_->isChecked();
}

bool KnowledgeListDialog::save()
{
    const QString text = editor_->toPlainText();
    QString error;
    const bool keepFile = textFromPath_ && !textKept_.isEdited(text);
    if (!keepFile && !writeKnowledgeFile(path_, text, &error)) {
        showWarning(this, QStringLiteral("保存失败"), error);
        return false;
    }
    if (enabledKept_.isEdited(enabled_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
        setDailyKnowledgeEnabled(settings_, enabled_->isChecked());
    savedItemCount_ = int(parseKnowledgeItems(text).size());
    return true;
}

void KnowledgeListDialog::accept()
{
    if (save())
        QDialog::accept();
}

} // namespace tavrin
