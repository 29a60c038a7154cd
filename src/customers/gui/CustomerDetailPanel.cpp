/*
 * Shows one customer in a side panel laid over its parent: contact data, totals per currency,
 * follow-ups, orders and folder buttons. showCustomer sets the current id, and refresh then reads
 * the data from the services and rebuilds the texts. The id and the revealed flag are the shared
 * state: the flag decides whether sensitive values are masked, and hiding the panel resets both.
 * Editing is left to others, which are told through signals carrying the customer id.
 */
#include "customers/gui/CustomerDetailPanel.h"

#include "app/AppContext.h"
#include "common/PrivacyMask.h"
#include "platform/ExternalOpener.h"
#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomerStatusLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kSeparator = QStringLiteral("\n\n────────────────\n\n");

// Stands in for an empty value only; the text is not trimmed here, unlike in shown().
QString orDash(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// Fixed notation with two decimals and no grouping: 1234.5 becomes 1234.50.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QPlainTextEdit* readonlyView(QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(QStringLiteral("detailReadonly"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

// Puts the cursor back at the start, so a long text is seen from its top and not from where the
// last customer's was left.
void setViewText(QPlainTextEdit* view, const QString& text)
{
    view->setPlainText(text);
    view->moveCursor(QTextCursor::Start);
}

// Running totals for one currency. The zero defaults matter: refresh adds to an entry the moment
// the map creates it.
struct CurrencySums
{
    int count = 0;
    double total = 0;
    double received = 0;
    double unreceived = 0;
    double warranty = 0;
};

} // namespace

// Placeholder and content share the layout, and one of the two is visible at a time. The
// constructor starts with the placeholder; refresh and hidePanel swap them.
CustomerDetailPanel::CustomerDetailPanel(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("pageCard"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // the card style visible.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(8);

    placeholder_ = new QLabel(QStringLiteral("选中客户后在此查看详情"), this);
    placeholder_->setObjectName(QStringLiteral("pageSub"));
    placeholder_->setAlignment(Qt::AlignCenter);
    root->addWidget(placeholder_, 1);

    content_ = new QWidget(this);
    root->addWidget(content_, 1);
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(content_);
    title_->setObjectName(QStringLiteral("cardTitle"));
    title_->setWordWrap(true);
    header->addWidget(title_, 1);
    auto* close = new QPushButton(QStringLiteral("×"), content_);
    close->setObjectName(QStringLiteral("ghost"));
    close->setFixedWidth(36);
    close->setToolTip(QStringLiteral("关闭详情"));
    header->addWidget(close, 0, Qt::AlignTop);
    box->addLayout(header);

    subtitle_ = new QLabel(content_);
    subtitle_->setObjectName(QStringLiteral("pageSub"));
    subtitle_->setWordWrap(true);
    box->addWidget(subtitle_);

    auto* actions = new QHBoxLayout;
    auto* followup = new QPushButton(QStringLiteral("录跟进"), content_);
    auto* order = new QPushButton(QStringLiteral("订单 / 收款"), content_);
    order->setObjectName(QStringLiteral("secondary"));
    auto* edit = new QPushButton(QStringLiteral("编辑资料"), content_);
    edit->setObjectName(QStringLiteral("secondary"));
    actions->addWidget(followup);
    actions->addWidget(order);
    actions->addWidget(edit);
    actions->addStretch(1);
    box->addLayout(actions);

    revealButton_ = new QPushButton(QStringLiteral("验证后查看完整联系方式"), content_);
    revealButton_->setObjectName(QStringLiteral("ghost"));
    box->addWidget(revealButton_);

    tabs_ = new QTabWidget(content_);
    overview_ = readonlyView(tabs_);
    followups_ = readonlyView(tabs_);
    orders_ = readonlyView(tabs_);
    tabs_->addTab(overview_, QStringLiteral("概览"));
    tabs_->addTab(followups_, QStringLiteral("跟进"));
    tabs_->addTab(orders_, QStringLiteral("订单"));
    auto* filesPage = new QWidget(tabs_);
    auto* filesBox = new QVBoxLayout(filesPage);
    filesBox->setContentsMargins(8, 10, 8, 8);
    filesBox->setSpacing(8);
    auto* folderRow = new QHBoxLayout;
    auto* filesFolder = new QPushButton(QStringLiteral("附件目录"), filesPage);
    filesFolder->setObjectName(QStringLiteral("ghost"));
    auto* contractFolder = new QPushButton(QStringLiteral("合同目录"), filesPage);
    contractFolder->setObjectName(QStringLiteral("ghost"));
    folderRow->addWidget(filesFolder);
    folderRow->addWidget(contractFolder);
    folderRow->addStretch(1);
    filesBox->addLayout(folderRow);
    attachments_ = readonlyView(filesPage);
    filesBox->addWidget(attachments_, 1);
    tabs_->addTab(filesPage, QStringLiteral("附件"));
    box->addWidget(tabs_, 1);

    footer_ = new QLabel(QStringLiteral("选择其他客户可继续查看，列表筛选保持不变。"), content_);
    footer_->setObjectName(QStringLiteral("pageSub"));
    footer_->setWordWrap(true);
    box->addWidget(footer_);
    content_->hide();

    // The panel is already hidden and its customer forgotten when closeRequested goes out, so a
    // receiver cannot ask the panel which customer it was.
    connect(close, &QPushButton::clicked, this, [this] {
        hidePanel();
        emit closeRequested();
    });
    // The three action buttons pass the id on by signal and do nothing without a current customer.
    connect(followup, &QPushButton::clicked, this, [this] {
        if (current_)
            emit followupRequested(*current_);
    });
    connect(order, &QPushButton::clicked, this, [this] {
        if (current_)
            emit orderRequested(*current_);
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        if (current_)
            emit editRequested(*current_);
    });
    connect(revealButton_, &QPushButton::clicked, this, &CustomerDetailPanel::toggleReveal);
    connect(filesFolder, &QPushButton::clicked, this, [this] { openFolder(false); });
    connect(contractFolder, &QPushButton::clicked, this, [this] { openFolder(true); });
}

CustomerDetailPanel::~CustomerDetailPanel() = default;

// Places the panel at the right edge with a margin of 8, using 38 % of the host's width held
// between 300 and 420. A host of 1400 x 700 gives 532, cut to 420, so the panel sits at x 972, y 8
// and is 684 high; a host 700 wide gives 266, raised to 300.
QRect CustomerDetailPanel::placementIn(const QSize& host)
{
    const int w = qMax(40, host.width());
    const int h = qMax(40, host.height());
    const int width = qBound(300, static_cast<int>(w * 0.38), 420);
    return QRect(w - width - 8, 8, width, h - 16);
}

// Shows the given customer, or hides the panel when there is none. Showing the same customer again
// keeps revealed data visible; another one starts masked, which is why the ids are compared before
// current_ is overwritten.
void CustomerDetailPanel::showCustomer(std::optional<qint64> customerId)
{
    if (!customerId || !current_ || *customerId != *current_)
        revealed_ = false;
    current_ = customerId;
    if (!customerId) {
        hidePanel();
        return;
    }
    refresh();
    if (!current_)
        return; // the customer is gone: refresh hid the panel
    // hidePanel shrinks the panel to nothing, so a geometry has to be set on each showing. Without
    // a parent, a panel smaller than 40 either way gets a fixed size instead.
    if (QWidget* host = parentWidget())
        setGeometry(placementIn(host->size()));
    else if (width() < 40 || height() < 40)
        setGeometry(0, 0, 360, 480);
    show();
    // The panel overlaps its siblings and has to be brought in front of them.
    raise();
}

// Forgets the customer together with the reveal, so opening the same customer again starts masked
// and needs the password once more.
void CustomerDetailPanel::hidePanel()
{
    current_.reset();
    revealed_ = false;
    content_->hide();
    placeholder_->show();
    hide();
    setGeometry(0, 0, 0, 0);
}

// Going back to masked needs no password. Revealing needs a current customer, settings to check
// against and a passed password prompt; otherwise the state stays as it was. refresh then rebuilds
// the texts, since masking happens while they are put together.
void CustomerDetailPanel::toggleReveal()
{
    if (revealed_) {
        revealed_ = false;
        refresh();
        return;
    }
    if (!current_ || !context_.settings)
        return;
    if (requireAccessPassword(*context_.settings, this, QStringLiteral("查看客户完整信息需要验证"))) {
        revealed_ = true;
        refresh();
    }
}

// The one place where the revealed flag is turned into text. The value is trimmed first, and a
// blank one becomes a dash without reaching the mask function, so the caller only picks the mask
// that fits the field.
QString CustomerDetailPanel::shown(const QString& value, QString (*mask)(const QString&)) const
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("—");
    return revealed_ ? trimmed : mask(trimmed);
}

// Reads the customer afresh and rebuilds every tab. If the customer can't be read, the panel hides
// and current_ is cleared, which showCustomer checks afterwards. A missing order or follow-up
// service counts as an empty list.
void CustomerDetailPanel::refresh()
{
    std::optional<Customer> found;
    if (current_ && context_.customers)
        found = context_.customers->get(*current_);
    if (!found) {
        hidePanel();
        return;
    }
    // Refers into the local optional, which lives until the end of this method, so nothing is
    // copied.
    const Customer& c = *found;
    placeholder_->hide();
    content_->show();

    title_->setText(c.companyName.isEmpty() ? QStringLiteral("（未填公司）")
                                            : shown(c.companyName, &PrivacyMask::maskName));
    // Without settings there is no label to look up, and the stored status is shown as it is.
    const QString status = context_.settings ? customerStatusLabel(*context_.settings, c.status) : c.status;
    subtitle_->setText(QStringLiteral("%1  ·  %2  ·  %3")
                           .arg(status, c.customerQuality.isEmpty() ? QStringLiteral("未分级") : c.customerQuality,
                                c.countryRegion.isEmpty() ? QStringLiteral("未填地区") : c.countryRegion));
    revealButton_->setText(revealed_ ? QStringLiteral("已验证，当前显示完整信息（点击隐藏）")
                                     : QStringLiteral("验证后查看完整联系方式"));

    // Loaded once and used twice, for the currency totals and for the order tab, so both show the
    // same state.
    const QList<Order> orders = context_.orders ? context_.orders->listForCustomer(*current_) : QList<Order>();

    QStringList blocks{
        QStringLiteral("联系人\n") + orDash(c.contactName),
        QStringLiteral("电话\n") + shown(c.phone, &PrivacyMask::maskPhone),
        QStringLiteral("邮箱\n") + shown(c.email, &PrivacyMask::maskEmail),
        QStringLiteral("微信 / WhatsApp\n") + shown(c.wechatWhatsapp, &PrivacyMask::maskText),
        QStringLiteral("行业\n") + orDash(c.industry),
        QStringLiteral("来源\n") + orDash(c.source),
        QStringLiteral("首次联系\n") + orDash(c.firstContactDate),
    };
    QString overview = blocks.join(QStringLiteral("\n\n"));
    overview += QStringLiteral("\n\n订单与回款（分币种）\n");
    if (orders.isEmpty()) {
        overview += QStringLiteral("暂无订单\n");
    } else {
        QMap<QString, CurrencySums> sums; // sorted by currency: a stable order
        for (const Order& o : orders) {
            // Amounts in different currencies must not be added up, so each has its own entry; a
            // blank currency counts as CNY. Orders of 200 CNY, 50 without currency and 100 USD
            // give CNY with 2 orders and 250.00, and USD with 1 order and 100.00. Case matters:
            // usd and USD are separate entries.
            const QString currency = o.currency.trimmed().isEmpty() ? QStringLiteral("CNY") : o.currency.trimmed();
            CurrencySums& s = sums[currency];
            ++s.count;
            s.total += o.amountTotal;
            s.received += o.amountReceived;
            s.unreceived += o.amountUnreceived;
            s.warranty += o.warrantyAmount;
        }
        for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
            const CurrencySums& s = it.value();
            overview += QStringLiteral("\n%1 · %2 笔\n总额 %3  已收 %4\n未收 %5  质保 %6\n")
                            .arg(it.key(), QString::number(s.count), money(s.total), money(s.received),
                                 money(s.unreceived), money(s.warranty));
        }
    }
    overview += QStringLiteral("\n备注\n") + (c.notes.isEmpty() ? QStringLiteral("暂无备注") : c.notes);
    setViewText(overview_, overview);

    const QList<Followup> followups =
        context_.followups ? context_.followups->listForCustomer(*current_) : QList<Followup>();
    QStringList followupTexts;
    for (const Followup& f : followups) {
        // The values go into one arg() call, which fills the places in a single pass. In a chain
        // of calls, a follow-up whose text holds %4 would have that replaced by the next visit
        // time.
        followupTexts << QStringLiteral("%1  %2\n%3\n下次回访：%4")
                             .arg(f.followupTime, f.method, f.content,
                                  f.nextVisitTime.isEmpty() ? QStringLiteral("未安排") : f.nextVisitTime);
    }
    setViewText(followups_, followupTexts.isEmpty() ? QStringLiteral("还没有跟进记录，点击上方「记跟进」开始。")
                                                    : followupTexts.join(kSeparator));

    QStringList orderTexts;
    // Here each order stands alone with its own amounts, in the sequence the service returned
    // them.
    for (const Order& o : orders) {
        orderTexts << QStringLiteral("%1\n%2\n%3  总额 %4\n已收 %5  未收 %6")
                          .arg(o.contractNo.isEmpty() ? QStringLiteral("未填合同号") : o.contractNo, o.orderTime,
                               o.currency.isEmpty() ? QStringLiteral("CNY") : o.currency, money(o.amountTotal),
                               money(o.amountReceived), money(o.amountUnreceived));
    }
    setViewText(orders_, orderTexts.isEmpty() ? QStringLiteral("暂无订单，点击上方「订单 / 收款」新增。")
                                              : orderTexts.join(kSeparator));

    // A fixed text, the same for every customer; the folder buttons above it do the work on this
    // tab.
    setViewText(attachments_, QStringLiteral("暂无跟进附件。附件仍通过原跟进记录窗口打开和管理。\n"
                                             "也可使用上方「附件目录 / 合同目录」。"));
}

// Asks the customer service for the contract folder or the files folder below the attachments
// directory, then opens it. An empty path means the service failed, and its error text is shown; a
// folder that can't be opened is reported separately with its path.
void CustomerDetailPanel::openFolder(bool contracts)
{
    if (!current_ || !context_.customers)
        return;
    QString error;
    const QString root = context_.paths.attachmentsDir;
    const QString path = contracts ? context_.customers->ensureContractFolder(*current_, root, &error)
                                   : context_.customers->ensureFilesFolder(*current_, root, &error);
    if (path.isEmpty()) {
        showWarning(this, QStringLiteral("打开失败"), error);
        return;
    }
    // Only an existing folder, and only as a local-file URL: the path comes from the book.
    if (!openLocalFolder(path))
        showWarning(this, QStringLiteral("打开失败"), QStringLiteral("无法打开文件夹：%1").arg(path));
}

} // namespace tavrin
