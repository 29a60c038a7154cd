/*
 * Lets the user rename three customer statuses whose keys stay fixed. Loading puts each stored
 * name into its edit and remembers the pair of stored name and shown text; saving asks these pairs
 * whether anything was edited and which value to write. The constructor leaves the edits empty, so
 * refresh() has to fill them before a save is meaningful.
 */
#include "settings/gui/CustomerStatusNamesGroup.h"

#include "app/AppContext.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomerStatusLabels.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavrin {

namespace {
const QString kUnconverted = QStringLiteral("unconverted");
const QString kConverted = QStringLiteral("converted");
const QString kBlacklisted = QStringLiteral("blacklisted");
} // namespace

CustomerStatusNamesGroup::CustomerStatusNamesGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("客户状态名称"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();
    auto addEdit = [&](const QString& key, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("statusLabel:%1").arg(key));
        edit->setMaximumWidth(280);
        form->addRow(label, edit);
        return edit;
    };
    unconverted_ = addEdit(kUnconverted, QStringLiteral("未成交键 unconverted"));
    converted_ = addEdit(kConverted, QStringLiteral("已成交键 converted"));
    blacklisted_ = addEdit(kBlacklisted, QStringLiteral("已结束键 blacklisted"));
    QPushButton* save = makeNamedButton(QStringLiteral("保存状态名称"), QString(), this);
    QHBoxLayout* saveRow = addFormRow(form, QString());
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    connect(save, &QPushButton::clicked, this, &CustomerStatusNamesGroup::saveStatusLabels);
}

void CustomerStatusNamesGroup::refresh()
{
    loadStatusLabels();
}

void CustomerStatusNamesGroup::loadStatusLabels()
{
    const CustomerStatusLabels labels = loadCustomerStatusLabels(*context_.settings);
    const auto show = [&labels](QLineEdit* edit, KeptValue<QString>& kept, const QString& key) {
        edit->setText(labels.value(key));
        // The text is read back from the edit, so later comparisons are with what the edit really
        // holds, not with what was handed to it.
        kept.reset(labels.value(key), edit->text());
    };
    show(unconverted_, unconvertedKept_, kUnconverted);
    show(converted_, convertedKept_, kConverted);
    show(blacklisted_, blacklistedKept_, kBlacklisted);
}

void CustomerStatusNamesGroup::saveStatusLabels()
{
    const auto trimmed = [](const QString& text) { return text.trimmed(); };
    const bool edited = unconvertedKept_.isEdited(unconverted_->text()) || convertedKept_.isEdited(converted_->text())
                        || blacklistedKept_.isEdited(blacklisted_->text());
    // The three names are saved as one set: if only the converted name was edited, the other two
    // still go along under their keys.
    const CustomerStatusLabels labels{
        {kUnconverted, unconvertedKept_.valueFor(unconverted_->text(), trimmed)},
        {kConverted, convertedKept_.valueFor(converted_->text(), trimmed)},
        {kBlacklisted, blacklistedKept_.valueFor(blacklisted_->text(), trimmed)},
    };
    // Unchanged names leave the stored row as it is (with its spacing and other members).
    if (edited && !saveCustomerStatusLabels(*context_.settings, labels)) {
        // Leaving before the reload keeps the typed text in the edits, so the user can try again
        // without retyping it.
        showWarning(this, QStringLiteral("保存失败"), QStringLiteral("状态名称未能保存，原名称保持不变。"));
        return;
    }
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("状态名称已更新，列表刷新后生效。"));
    // Shows the names as now stored and renews the remembered pairs; with the old pairs, the text
    // just saved would still be measured against the former names.
    loadStatusLabels();
}

} // namespace tavrin
