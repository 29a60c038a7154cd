#include "update/gui/HelpPage.h"

#include "common/AppInfo.h"
#include "platform/ExternalOpener.h"
#include "shell/gui/NamedButton.h"
#include "update/HelpText.h"
#include "update/gui/UpgradeCheck.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrin {

HelpPage::HelpPage(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("使用说明"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    header->addWidget(title, 1);
    QPushButton* upgrade = makeNamedButton(QStringLiteral("检查升级…"), QStringLiteral("secondary"), this);
    header->addWidget(upgrade);
    layout->addLayout(header);

    auto* subtitle = new QLabel(QStringLiteral("沐衡AI · 销售客户档案跟进系统 · 桌面版 v%1").arg(appVersion()), this);
    subtitle->setObjectName(QStringLiteral("pageSub"));
    layout->addWidget(subtitle);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pageCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    auto* browser = new QTextBrowser(card);
    browser->setFrameShape(QFrame::NoFrame);
    // Links leave through the one opener, which takes only http/https addresses.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setHtml(helpGuideHtml(appWebsite(), appOrganisation(), appSupportGroup()));
    cardLayout->addWidget(browser);
    layout->addWidget(card, 1);

    connect(browser, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { openWebLink(url.toString()); });
    connect(upgrade, &QPushButton::clicked, this, [this] { onCheckUpgradeClicked(this); });
}

} // namespace tavrin
