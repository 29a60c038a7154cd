/*
 * Edits the brand texts of work orders and writes back only the fields the user changed. The
 * constructor just builds the form; refresh() loads the stored brand into the fields and notes for
 * each one what was stored and what the widget then showed. Saving compares the fields with those
 * notes, so a load has to come before a save. After a successful save the brand is loaded again,
 * which sets new starting points.
 */
#include "settings/gui/WorkOrderBrandGroup.h"

#include "app/AppContext.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"
#include "workorders/WorkOrderBrand.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavrin {

WorkOrderBrandGroup::WorkOrderBrandGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("工单品牌"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();
    shortName_ = new QLineEdit(this);
    shortName_->setObjectName(QStringLiteral("workOrderBrandShort"));
    shortName_->setMaximumWidth(280);
    form->addRow(QStringLiteral("品牌短名"), shortName_);
    companyFull_ = new QLineEdit(this);
    companyFull_->setObjectName(QStringLiteral("workOrderCompanyFull"));
    companyFull_->setMaximumWidth(420);
    form->addRow(QStringLiteral("公司全称"), companyFull_);
    notesTemplate_ = new QPlainTextEdit(this);
    notesTemplate_->setObjectName(QStringLiteral("workOrderNotesTemplate"));
    notesTemplate_->setFixedHeight(90);
    form->addRow(QStringLiteral("注意事项模板"), notesTemplate_);
    QPushButton* save = makeNamedButton(QStringLiteral("保存工单品牌"), QString(), this);
    QHBoxLayout* saveRow = addFormRow(form, QString());
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    connect(save, &QPushButton::clicked, this, &WorkOrderBrandGroup::saveWorkOrderBrand);
}

void WorkOrderBrandGroup::refresh()
{
    loadWorkOrderBrand();
}

// Needs context_.settings to be set, as saving does.
void WorkOrderBrandGroup::loadWorkOrderBrand()
{
    // The tavrin:: prefix is required: inside the class the plain name means this method, which
    // hides the free function.
    const WorkOrderBrand brand = tavrin::loadWorkOrderBrand(*context_.settings);
    shortName_->setText(brand.shortName);
    shortNameKept_.reset(brand.shortName, shortName_->text());
    companyFull_->setText(brand.companyFull);
    companyFullKept_.reset(brand.companyFull, companyFull_->text());
    notesTemplate_->setPlainText(brand.notesTemplate);
    // The shown text is read back from the widget because it can differ from the stored one:
    // "a\r\nb" comes back as "a\nb", and that alone is no edit.
    notesTemplateKept_.reset(brand.notesTemplate, notesTemplate_->toPlainText());
}

void WorkOrderBrandGroup::saveWorkOrderBrand()
{
    // Only what was edited is stored; a name left as shown keeps its row (a missing one stays
    // missing, a stored one keeps its spacing).
    const auto edited = [](const KeptValue<QString>& kept, const QString& text) {
        return kept.isEdited(text) ? std::optional<QString>(text) : std::nullopt;
    };
    // The values are given by position: short name, company name, notes. An unedited field passes
    // nullopt.
    const WorkOrderBrandChange change{edited(shortNameKept_, shortName_->text()),
                                      edited(companyFullKept_, companyFull_->text()),
                                      edited(notesTemplateKept_, notesTemplate_->toPlainText())};
    QString error;
    if (!saveWorkOrderBrandChange(*context_.settings, change, &error)) {
        // Returns without reloading, so the typed texts and their starting points survive for
        // another try.
        showWarning(this, QStringLiteral("保存失败"), error);
        return;
    }
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("工单品牌设置已更新。"));
    // Without this, the fields just saved would still count as edited at the next save.
    loadWorkOrderBrand();
}

} // namespace tavrin
