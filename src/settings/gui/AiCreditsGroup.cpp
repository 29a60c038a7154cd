/*
 * Asks for the credit balance and shows the answer in one label. Both refresh() and the button go
 * through refreshAiCredits(), which resets the label and starts the query. The query's finished
 * signal brings the result to showCredits(), which writes it only while the page is visible.
 */
#include "settings/gui/AiCreditsGroup.h"

#include "followups/AiPowerStatusQuery.h"
#include "followups/AiPowerText.h"
#include "settings/gui/SettingsPage.h"
#include "shell/gui/NamedButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

namespace {
const QString kNoBalance = QStringLiteral("—");
}

AiCreditsGroup::AiCreditsGroup(QWidget* parent)
    : SettingsGroup(QStringLiteral("AI 算力"), parent)
{
    QFormLayout* form = formLayout();
    balance_ = new QLabel(kNoBalance, this);
    form->addRow(QStringLiteral("当前剩余"), balance_);
    form->addRow(makeHint(QStringLiteral("用于 AI 帮写。")));
    QHBoxLayout* row = addFormRow(form, QString());
    QPushButton* refreshButton = makeNamedButton(QStringLiteral("刷新余额"), QStringLiteral("secondary"), this);
    row->addWidget(refreshButton);
    row->addStretch(1);
    connect(refreshButton, &QPushButton::clicked, this, &AiCreditsGroup::refreshAiCredits);

    // A child: its destruction with the group cuts a running request short.
    query_ = new AiPowerStatusQuery(this);
    connect(query_, &AiPowerStatusQuery::finished, this, &AiCreditsGroup::showCredits);
}

void AiCreditsGroup::refresh()
{
    refreshAiCredits();
}

void AiCreditsGroup::refreshAiCredits()
{
    if (!balance_)
        return;
    // The dash replaces the old balance while the query runs, so an outdated number is not taken
    // for the new answer.
    balance_->setText(kNoBalance);
    query_->start();
}

void AiCreditsGroup::showCredits(const AiPowerStatus& status)
{
    // An answer that arrives while the page is hidden is dropped; the dash then stays until the
    // next refresh.
    if (!balance_ || !pageShown())
        return;
    if (status.ok)
        balance_->setText(QStringLiteral("%1 算力").arg(formatPower(status.remaining)));
    else
        balance_->setText(status.message.isEmpty() ? QStringLiteral("暂无法获取") : status.message);
}

bool AiCreditsGroup::pageShown() const
{
    // The group itself is hidden whenever another tab is current; what counts is the page.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Stops at the nearest SettingsPage above the group. Without one, the visibility of the
        // window decides.
        if (qobject_cast<SettingsPage*>(w))
            return w->isVisible();
    }
    return window()->isVisible();
}

} // namespace tavrin
