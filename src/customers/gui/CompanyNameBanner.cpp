/*
 * Shows a caption with a company name, masked by default, and a button that switches between
 * masked and full text. The setters and the toggle change only the state; updateText then derives
 * label and button from it, so any new state change must end with that call.
 */
#include "customers/gui/CompanyNameBanner.h"

#include "common/PrivacyMask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

// A blank caption falls back to the standard one.
CompanyNameBanner::CompanyNameBanner(QWidget* parent, const QString& caption)
    : QWidget(parent)
    , caption_(caption.trimmed().isEmpty() ? QStringLiteral("公司") : caption.trimmed())
{
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("pageTitle"));
    titleLabel_->setWordWrap(true);
    toggleButton_ = new QPushButton(QStringLiteral("查看全称"), this);
    toggleButton_->setObjectName(QStringLiteral("ghost"));
    toggleButton_->setFixedWidth(88);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(toggleButton_, 0, Qt::AlignTop);

    connect(toggleButton_, &QPushButton::clicked, this, &CompanyNameBanner::toggleReveal);
    updateText();
}

// Without keepRevealed the new name starts masked, so an earlier reveal does not carry over to it.
void CompanyNameBanner::setCompanyName(const QString& name, bool keepRevealed)
{
    companyName_ = name.trimmed();
    if (!keepRevealed)
        revealed_ = false;
    updateText();
}

void CompanyNameBanner::setRevealGuard(std::function<bool()> guard)
{
    revealGuard_ = std::move(guard);
}

// Hiding needs no guard. For revealing, an empty name returns before the guard runs, so the user
// is not prompted for nothing, and a refusal leaves the name masked.
void CompanyNameBanner::toggleReveal()
{
    if (revealed_) {
        revealed_ = false;
    } else {
        if (companyName_.isEmpty())
            return;
        if (revealGuard_ && !revealGuard_())
            return;
        revealed_ = true;
    }
    updateText();
}

void CompanyNameBanner::updateText()
{
    if (companyName_.isEmpty()) {
        titleLabel_->setText(caption_ + QStringLiteral("：（未关联客户）"));
        toggleButton_->setEnabled(false);
        toggleButton_->setText(QStringLiteral("查看全称"));
        return;
    }
    const QString shown = revealed_ ? companyName_ : PrivacyMask::maskName(companyName_);
    titleLabel_->setText(caption_ + QStringLiteral("：") + shown);
    toggleButton_->setEnabled(true);
    toggleButton_->setText(revealed_ ? QStringLiteral("隐藏") : QStringLiteral("查看全称"));
}

} // namespace tavrin
