/*
 * Runs the form dialog that creates a customer or edits a stored one, keeping unsaved input as a
 * draft in the settings. The constructor builds the widgets, fills them from the stored record,
 * snapshots what each field shows beside what is stored, and then lays a draft on top; that order
 * lets recordFromForm tell a real edit from a value the form merely displays differently. Saving
 * passes the result of recordFromForm on, together with base_ for an existing customer or alone
 * for a new one. While code rather than the user fills widgets, draftSuppressed_ holds back the
 * end-reason prompt and the draft timer. Binding a folder to an existing customer is written at
 * once, after which the stamp that drafts are matched against is read again.
 */
#include "customers/gui/CustomerEditor.h"

#include "app/AppContext.h"
#include "customers/CustomerFolderNames.h"
#include "customers/CustomerSourceText.h"
#include "customers/ExistingCustomerUpdate.h"
#include "customers/gui/CompanyNameBanner.h"
#include "customers/gui/ImportFromBookDialog.h"
#include "customers/gui/RevealCompanyNameGuard.h"
#include "customers/gui/WholeFieldTabFilter.h"
#include "platform/ExternalOpener.h"
#include "shell/DialogStyle.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/FormScrollArea.h"
#include "shell/gui/UserPrompts.h"
#include "storage/CustomFields.h"
#include "storage/CustomerEntryFields.h"
#include "storage/CustomerStatusLabels.h"
#include "storage/FormDrafts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {

// Serves as the display format, as the text written to the record and as the format that drafts
// and remembered texts are parsed back with. The three have to agree, or restoreDraft and
// applyDraft would get invalid dates.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Status key as stored in the record and as item data in statusBox_. Code compares this key and
// not the visible label, because the labels can be changed in the settings.
const QString kBlacklisted = QStringLiteral("blacklisted");
// Has to equal the name in customerSourceNames() character for character, since the source buttons
// are recognised by their text.
const QString kReferral = QStringLiteral("转介绍");
const QString kOther = QStringLiteral("其他");
// One setting shared by all customers: the parent folder last used by createFilesFolder, offered
// as the starting point of later folder choosers.
const QString kParentDefaultKey = QStringLiteral("customer_folder_parent_default_v1");
const QString kIncludeDateKey = QStringLiteral("customer_folder_include_date_default_v1");

// Suggestions for the editable progress box. The first entry is the one a new form starts with, so
// the order matters. The list is built once, on the first call.
const QStringList& followupProgressChoices()
{
    static const QStringList choices{
        QStringLiteral("初步接触"), QStringLiteral("已建立联系"), QStringLiteral("需求沟通"),
        QStringLiteral("方案确认"), QStringLiteral("报价中"),     QStringLiteral("谈判中"),
        QStringLiteral("样品/测试中"), QStringLiteral("待回访"),  QStringLiteral("跟进中"),
        QStringLiteral("已成交"),   QStringLiteral("已结束")};
    return choices;
}

// A caption in secondary text above its field.
QWidget* labeledField(const QString& caption, QWidget* field)
{
    // Created without a parent; the layout it is added to takes it over. Until then the caller
    // must not show it, or it would open as a window of its own.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("pageSub"));
    layout->addWidget(label);
    // Adding the field moves it under the box, whatever parent it was created with, so hiding the
    // returned box hides the caption and the field together.
    layout->addWidget(field);
    return box;
}

// A line edit holds 32767 characters by default; a longer stored text must not lose its tail
// the moment the user edits it.
QLineEdit* wholeTextLineEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

// Built on wholeTextLineEdit so that named fields get the raised length limit too; a plain
// QLineEdit would cut a long text at its default limit.
QLineEdit* namedLineEdit(const QString& objectName, QWidget* parent)
{
    QLineEdit* edit = wholeTextLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

QPushButton* secondaryButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("secondary"));
    return button;
}

// Three outcomes: a path that is blank after trimming shows emptyMessage, an existing directory is
// opened, and anything else gets the warning with the path. A path naming a regular file falls
// into the last case, as isDir() is false for it.
void openFolderOrWarn(QWidget* parent, const QString& path, const QString& emptyMessage)
{
    const QString p = path.trimmed();
    if (p.isEmpty()) {
        showInformation(parent, QStringLiteral("提示"), emptyMessage);
        return;
    }
    if (QFileInfo(p).isDir()) {
        openLocalFolder(p);
        return;
    }
    showWarning(parent, QStringLiteral("打开失败"),
                QStringLiteral("文件夹不存在：\n%1").arg(QDir::toNativeSeparators(p)));
}

// Form in which chosen folders are kept: absolute, with the separators of the platform. On Windows
// "D:/data/acme" becomes "D:\data\acme"; a relative path is resolved against the current working
// directory.
QString nativeAbsolute(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Gives an empty string both for a missing key and for a value that is not a string, so {"phone":
// 123} reads as empty. Callers that must tell a missing key from a blank text check contains()
// first.
QString textOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

} // namespace

// The steps depend on each other: widgets, then signal connections, then stored values, snapshot,
// draft, derived labels and, last, autosave. Moving one of them changes what counts as an edit or
// makes the filling look like user input.
CustomerEditor::CustomerEditor(AppContext& context, std::optional<qint64> customerId, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , customerId_(customerId)
{
    // Each stored customer has a draft of its own, customer 7 under "form_draft:customer:edit:7",
    // while all new-customer forms share one key.
    draftKey_ = customerId_ ? QStringLiteral("form_draft:customer:edit:%1").arg(*customerId_)
                            : QStringLiteral("form_draft:customer:new");

    setWindowTitle(customerId_ ? QStringLiteral("编辑客户（自动草稿）") : QStringLiteral("新增客户（自动草稿）"));
    resize(920, 720);
    setMinimumSize(640, 480);
    setStyleSheet(dialogStyleSheet(*context_.settings));
    shownEntryFields_ = loadCustomerEntryFields(*context_.settings);
    buildForm();
    // Needs the widgets that buildForm registered through entryField and the setting loaded just
    // above, so it can run neither earlier nor before that load.
    hideUnlistedEntryFields();

    // Just these two sources use the note field. Moving from one to the other signals twice, but
    // updateSourceNote reads the state of the buttons afresh each time, so both calls end in the
    // same result.
    for (QRadioButton* button : sourceButtons_) {
        if (button->text() == kReferral || button->text() == kOther)
            connect(button, &QRadioButton::toggled, this, [this] { updateSourceNote(); });
    }
    connect(companyEdit_, &QLineEdit::textChanged, this, [this] { refreshSameNameHint(); });
    // Filling the form must not open the end-reason dialog. The code that fills sets the flag and
    // brings the status panel up to date itself afterwards.
    connect(statusBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!draftSuppressed_)
            onStatusChanged();
    });
    for (QRadioButton* button : sourceButtons_)
        connect(button, &QRadioButton::toggled, this, [this] { refreshStoredSourceHint(); });
    connect(sourceNoteEdit_, &QLineEdit::textChanged, this, [this] { refreshStoredSourceHint(); });

    // Ties a text column of the record to its entry-field key and to the way its widget is read.
    // keepShownValues and recordFromForm both walk this table, so a text field missing here would
    // be neither remembered nor saved. An empty key marks a field that the entry-field setting
    // cannot hide.
    texts_ = {
        {&Customer::companyName, QString(), [this] { return companyEdit_->text(); }, {}},
        {&Customer::contactName, QStringLiteral("contact"), [this] { return contactEdit_->text(); }, {}},
        {&Customer::phone, QStringLiteral("phone"), [this] { return phoneEdit_->text(); }, {}},
        {&Customer::email, QStringLiteral("email"), [this] { return emailEdit_->text(); }, {}},
        {&Customer::wechatWhatsapp, QStringLiteral("wechat"), [this] { return wechatEdit_->text(); }, {}},
        {&Customer::countryRegion, QStringLiteral("region"), [this] { return countryBox_->currentText(); }, {}},
        {&Customer::industry, QStringLiteral("industry"), [this] { return industryBox_->currentText(); }, {}},
        {&Customer::followupProgress, QStringLiteral("progress"), [this] { return progressBox_->currentText(); }, {}},
        {&Customer::address, QStringLiteral("address"), [this] { return addressEdit_->text(); }, {}},
        {&Customer::dealSubject, QStringLiteral("deal_subject"), [this] { return dealSubjectEdit_->text(); }, {}},
        {&Customer::contractNo, QStringLiteral("contract"), [this] { return contractNoEdit_->text(); }, {}},
        {&Customer::notes, QStringLiteral("notes"), [this] { return notesEdit_->toPlainText(); }, {}},
        {&Customer::invoiceInfoText, QString(), [this] { return invoiceEdit_->toPlainText(); }, {}},
    };

    // Covers both the filling and the draft: without it, a stored or drafted blacklisted status
    // would open the end-reason dialog, and updateSourceNote could empty a note that was just
    // filled in.
    draftSuppressed_ = true;
    if (customerId_) {
        // Set before the lookup, so base_ has the right id even when the record cannot be read. In
        // that case keepsStored_ is not switched on and the form stays at its defaults.
        base_.id = *customerId_;
        if (const std::optional<Customer> stored = context_.customers->get(*customerId_)) {
            base_ = *stored;
            fillFrom(*stored, true);
            // Has to run between fillFrom and restoreDraft. Taken after the draft, the snapshot
            // would hold the draft's texts as the shown ones, and saving would treat them as
            // untouched and give back the stored values.
            keepShownValues();
            keepsStored_ = true;
            recordStamp_ = editorColumnsStamp(*stored);
        }
        // Relies on keepsStored_ and recordStamp_ being set above, since it compares the draft's
        // stamp with that of the record just read.
        restoreDraft();
    } else {
        // Opening a new-customer form drops whatever the shared key holds, so the form begins with
        // its defaults.
        clearFormDraft(*context_.settings, draftKey_);
    }
    draftSuppressed_ = false;

    updateSourceNote();
    refreshStoredSourceHint();
    // Set before onStatusChanged so that a customer who is already blacklisted does not count as
    // newly ended: the panel appears, the prompt does not.
    wasBlacklisted_ = statusKey() == kBlacklisted;
    onStatusChanged();
    refreshSameNameHint();
    refreshFolderLabels();

    // Comes last so that none of the changes made above starts the timer; a draft is scheduled
    // only by what happens from here on.
    setupDraftAutosave();
}

// Catches a dialog destroyed while a change still waits for the timer. The child widgets still
// exist at this point, since the base class deletes them after this body, so draftJson can read
// them. The AppContext must outlive the dialog.
CustomerEditor::~CustomerEditor()
{
    flushPendingDraft();
}

// Creates the widgets that the rest of the class dereferences without a null check. The exceptions
// are banner_, which exists only when editing, and importButton_, which exists only for a new
// customer.
void CustomerEditor::buildForm()
{
    auto* layout = new QVBoxLayout(this);

    if (customerId_) {
        banner_ = new CompanyNameBanner(this, QStringLiteral("公司"));
        banner_->setRevealGuard(revealCompanyNameGuard(*context_.settings, this));
        layout->addWidget(banner_);
    } else {
        auto* row = new QHBoxLayout;
        auto* hint = new QLabel(QStringLiteral("已有其它帐套客户？可挑选后填入本表或直接导入。"), this);
        hint->setObjectName(QStringLiteral("pageSub"));
        row->addWidget(hint, 1);
        importButton_ = secondaryButton(QStringLiteral("从其他帐套导入…"), this);
        connect(importButton_, &QPushButton::clicked, this, [this] { importFromOtherBook(); });
        row->addWidget(importButton_);
        layout->addLayout(row);
    }

    auto* scroll = new FormScrollArea(this);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(8, 8, 8, 8);
    contentLayout->setSpacing(12);
    // The groups are added in the order in which they appear; setTabOrderFollowingLayout spells
    // out the same order by hand, so a group moved here has to move there too.
    contentLayout->addWidget(buildBasicGroup());
    contentLayout->addWidget(buildMainGroup());
    contentLayout->addWidget(buildFolderGroup());

    auto* invoiceGroup = new QGroupBox(QStringLiteral("开票信息"));
    auto* invoiceLayout = new QVBoxLayout(invoiceGroup);
    invoiceEdit_ = new QPlainTextEdit(invoiceGroup);
    invoiceEdit_->setObjectName(QStringLiteral("customerInvoiceEdit"));
    invoiceEdit_->setPlaceholderText(QStringLiteral("开票信息…"));
    invoiceEdit_->setFixedHeight(80);
    // Tab leaves the box for the next field instead of inserting a tab character.
    invoiceEdit_->setTabChangesFocus(true);
    invoiceLayout->addWidget(invoiceEdit_);
    contentLayout->addWidget(invoiceGroup);

    auto* notesGroup = new QGroupBox(QStringLiteral("备注"));
    auto* notesLayout = new QVBoxLayout(notesGroup);
    notesEdit_ = new QPlainTextEdit(notesGroup);
    notesEdit_->setObjectName(QStringLiteral("customerNotesEdit"));
    notesEdit_->setPlaceholderText(QStringLiteral("备注…"));
    notesEdit_->setMinimumHeight(90);
    notesEdit_->setTabChangesFocus(true);
    notesLayout->addWidget(notesEdit_);
    // Registers the whole group box, so hiding the notes also removes its title and frame.
    contentLayout->addWidget(entryField(QStringLiteral("notes"), notesGroup));

    // Null when no custom field is to be shown; an empty group box is thereby avoided.
    if (QWidget* custom = buildCustomFieldGroup())
        contentLayout->addWidget(custom);
    contentLayout->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    saveButton_ = buttons->addButton(QStringLiteral("保存客户信息"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    saveButton_->setDefault(true);
    // Connected to save() and not to accept(): save() closes the dialog itself once the record is
    // stored, so a failed check or write leaves the form open with its input.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    // Cancelling does not clear the draft. The finished signal writes a change still waiting for
    // the timer, and the draft is laid over the record the next time this customer is edited.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Runs after all parts sit inside the dialog, because Qt links two widgets in the tab order
    // only when they belong to the same window.
    setTabOrderFollowingLayout();
}

// Lays out the fields in two columns. Fields wrapped in entryField can be hidden by the
// entry-field setting; the first contact date is not wrapped and so stays visible.
QWidget* CustomerEditor::buildBasicGroup()
{
    auto* group = new QGroupBox(QStringLiteral("基础信息"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    firstContactEdit_ = new QDateTimeEdit(QDateTime::currentDateTime(), group);
    firstContactEdit_->setObjectName(QStringLiteral("customerFirstContactEdit"));
    firstContactEdit_->setCalendarPopup(true);
    firstContactEdit_->setDisplayFormat(kDateTimeFormat);
    WholeFieldTabFilter::install(firstContactEdit_);
    grid->addWidget(labeledField(QStringLiteral("初次联系日期"), firstContactEdit_), 0, 0);

    countryBox_ = new QComboBox(group);
    countryBox_->setObjectName(QStringLiteral("customerCountryBox"));
    // Editable, so setCurrentText can show a stored region that is not among the suggestions. With
    // a plain list such a value would not appear, and the snapshot would record a different one.
    countryBox_->setEditable(true);
    countryBox_->addItems(context_.customers->distinctCountries(40));
    grid->addWidget(entryField(QStringLiteral("region"), labeledField(QStringLiteral("国家/地区"), countryBox_)), 0, 1);

    industryBox_ = new QComboBox(group);
    industryBox_->setObjectName(QStringLiteral("customerIndustryBox"));
    industryBox_->setEditable(true);
    industryBox_->addItems(context_.customers->distinctIndustries(40));
    grid->addWidget(entryField(QStringLiteral("industry"), labeledField(QStringLiteral("所属行业"), industryBox_)), 1, 0);

    auto* qualityRow = new QWidget(group);
    auto* qualityLayout = new QHBoxLayout(qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityGroup_ = new QButtonGroup(this);
    qualityGroup_->setExclusive(true);
    qualityA_ = new QRadioButton(QStringLiteral("A"), qualityRow);
    qualityB_ = new QRadioButton(QStringLiteral("B"), qualityRow);
    qualityC_ = new QRadioButton(QStringLiteral("C"), qualityRow);
    for (QRadioButton* button : {qualityA_, qualityB_, qualityC_}) {
        qualityGroup_->addButton(button);
        qualityLayout->addWidget(button);
    }
    qualityLayout->addStretch();
    // The default of a new form, and also what setQuality falls back to for a text it does not
    // know.
    qualityA_->setChecked(true);
    grid->addWidget(entryField(QStringLiteral("quality"), labeledField(QStringLiteral("客户质量"), qualityRow)), 1, 1);

    auto* sourceRow = new QWidget(group);
    auto* sourceLayout = new QHBoxLayout(sourceRow);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(8);
    sourceGroup_ = new QButtonGroup(this);
    sourceGroup_->setExclusive(true);
    // The button text is the source name itself. setSource, updateSourceNote and save find a
    // button by comparing that text, so it must not be decorated or shortened.
    for (const QString& name : customerSourceNames()) {
        auto* button = new QRadioButton(name, sourceRow);
        sourceGroup_->addButton(button);
        sourceButtons_.append(button);
        sourceLayout->addWidget(button);
    }
    sourceNoteLabel_ = new QLabel(QStringLiteral("备注"), sourceRow);
    sourceLayout->addWidget(sourceNoteLabel_);
    sourceNoteEdit_ = namedLineEdit(QStringLiteral("customerSourceNoteEdit"), sourceRow);
    sourceNoteEdit_->setPlaceholderText(QStringLiteral("来源备注"));
    sourceNoteEdit_->setEnabled(false);
    sourceLayout->addWidget(sourceNoteEdit_, 1);
    // Needs at least one name in customerSourceNames(); first() on an empty list is not allowed.
    sourceButtons_.first()->setChecked(true);
    QWidget* sourceField = labeledField(QStringLiteral("客户来源"), sourceRow);
    // A stored source the buttons cannot write back as it is: shown here, kept unless changed.
    storedSourceHint_ = new QLabel(sourceField);
    storedSourceHint_->setObjectName(QStringLiteral("pageSub"));
    storedSourceHint_->setWordWrap(true);
    storedSourceHint_->setVisible(false);
    sourceField->layout()->addWidget(storedSourceHint_);
    grid->addWidget(entryField(QStringLiteral("source"), sourceField), 2, 0, 1, 2);

    statusBox_ = new QComboBox(group);
    statusBox_->setObjectName(QStringLiteral("customerStatusBox"));
    const CustomerStatusLabels labels = loadCustomerStatusLabels(*context_.settings);
    const QList<std::pair<QString, QString>> statuses{{QStringLiteral("unconverted"), QStringLiteral("未成交")},
                                                      {QStringLiteral("converted"), QStringLiteral("已成交")},
                                                      {kBlacklisted, QStringLiteral("已拉黑")}};
    // A label from the settings replaces the built-in text unless it is blank after trimming,
    // while the item data is the fixed key in either case. With a blank label for "converted" the
    // item reads 已成交 and still yields "converted", so renaming a status never changes stored
    // records.
    for (const auto& [key, fallback] : statuses) {
        const QString label = labels.value(key).trimmed();
        statusBox_->addItem(label.isEmpty() ? fallback : label, key);
    }
    statusBox_->setCurrentIndex(0);
    grid->addWidget(entryField(QStringLiteral("status"), labeledField(QStringLiteral("客户状态"), statusBox_)), 3, 0);

    progressBox_ = new QComboBox(group);
    progressBox_->setObjectName(QStringLiteral("customerProgressBox"));
    progressBox_->setEditable(true);
    progressBox_->addItems(followupProgressChoices());
    progressBox_->setCurrentIndex(0);
    grid->addWidget(entryField(QStringLiteral("progress"), labeledField(QStringLiteral("跟进进度"), progressBox_)), 3, 1);
    return group;
}

// Holds the end-reason panel, the company name and the contact and deal fields. The company field
// is the one here that is not wrapped in entryField: save() insists on a name, so the setting must
// not be able to hide it.
QWidget* CustomerEditor::buildMainGroup()
{
    auto* group = new QGroupBox(QStringLiteral("客户主体信息"));
    auto* box = new QVBoxLayout(group);

    blacklistPanel_ = new QWidget(group);
    auto* panelLayout = new QVBoxLayout(blacklistPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 8);
    panelLayout->setSpacing(8);
    reasonEdit_ = namedLineEdit(QStringLiteral("customerReasonEdit"), blacklistPanel_);
    reasonEdit_->setPlaceholderText(QStringLiteral("结束原因（可选）"));
    panelLayout->addWidget(labeledField(QStringLiteral("结束原因"), reasonEdit_));
    bottomBox_ = new QCheckBox(QStringLiteral("在客户表中置低（固定在最后）"), blacklistPanel_);
    bottomBox_->setChecked(true);
    panelLayout->addWidget(bottomBox_);
    // Hidden until onStatusChanged or prefillFrom finds the blacklisted status selected.
    blacklistPanel_->setVisible(false);
    box->addWidget(blacklistPanel_);

    companyEdit_ = namedLineEdit(QStringLiteral("customerCompanyEdit"), group);
    box->addWidget(labeledField(QStringLiteral("公司名称 *"), companyEdit_));

    sameNameHint_ = new QLabel(group);
    sameNameHint_->setObjectName(QStringLiteral("pageSub"));
    sameNameHint_->setStyleSheet(
        QStringLiteral("color:%1;").arg(ThemeEngine::readableTone(ThemeEngine::currentTokens(), QStringLiteral("#C2410C"))));
    sameNameHint_->setWordWrap(true);
    sameNameHint_->setVisible(false);
    box->addWidget(sameNameHint_);

    auto* contactGrid = new QGridLayout;
    contactGrid->setHorizontalSpacing(16);
    contactEdit_ = namedLineEdit(QStringLiteral("customerContactEdit"), group);
    contactGrid->addWidget(entryField(QStringLiteral("contact"), labeledField(QStringLiteral("联系人"), contactEdit_)), 0, 0);
    phoneEdit_ = namedLineEdit(QStringLiteral("customerPhoneEdit"), group);
    contactGrid->addWidget(entryField(QStringLiteral("phone"), labeledField(QStringLiteral("联系电话"), phoneEdit_)), 0, 1);
    emailEdit_ = namedLineEdit(QStringLiteral("customerEmailEdit"), group);
    contactGrid->addWidget(entryField(QStringLiteral("email"), labeledField(QStringLiteral("客户邮箱"), emailEdit_)), 1, 0);
    auto* wechatRow = new QWidget(group);
    auto* wechatLayout = new QHBoxLayout(wechatRow);
    wechatLayout->setContentsMargins(0, 0, 0, 0);
    wechatAddedBox_ = new QCheckBox(QStringLiteral("已加微"), wechatRow);
    wechatAddedBox_->setChecked(true);
    wechatLayout->addWidget(wechatAddedBox_);
    wechatEdit_ = namedLineEdit(QStringLiteral("customerWechatEdit"), wechatRow);
    wechatEdit_->setPlaceholderText(QStringLiteral("微信/WhatsApp"));
    wechatLayout->addWidget(wechatEdit_, 1);
    // The row holds both the check box and the text under the single key "wechat", so they are
    // hidden together. That is why applyDraft maps "wechat_added" to this key.
    contactGrid->addWidget(entryField(QStringLiteral("wechat"), labeledField(QStringLiteral("微信"), wechatRow)), 1, 1);
    box->addLayout(contactGrid);

    addressEdit_ = namedLineEdit(QStringLiteral("customerAddressEdit"), group);
    box->addWidget(entryField(QStringLiteral("address"), labeledField(QStringLiteral("客户地址"), addressEdit_)));

    auto* dealGrid = new QGridLayout;
    dealSubjectEdit_ = namedLineEdit(QStringLiteral("customerDealSubjectEdit"), group);
    dealGrid->addWidget(entryField(QStringLiteral("deal_subject"), labeledField(QStringLiteral("成交标的"), dealSubjectEdit_)), 0, 0);
    contractNoEdit_ = namedLineEdit(QStringLiteral("customerContractNoEdit"), group);
    dealGrid->addWidget(entryField(QStringLiteral("contract"), labeledField(QStringLiteral("合同号"), contractNoEdit_)), 0, 1);
    box->addLayout(dealGrid);
    return group;
}

// Shows the data directory and, for each of the two folders, the same three buttons with the bound
// path below them. The paths themselves live in filesFolderPath_ and contractFolderPath_; the
// labels just display them.
QWidget* CustomerEditor::buildFolderGroup()
{
    auto* group = new QGroupBox(QStringLiteral("资料与合同文件夹"));
    auto* box = new QVBoxLayout(group);
    auto* dataDir = new QLabel(
        QStringLiteral("数据保存目录：%1").arg(QDir::toNativeSeparators(context_.paths.dataDir)), group);
    dataDir->setObjectName(QStringLiteral("pageSub"));
    dataDir->setWordWrap(true);
    box->addWidget(dataDir);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // Builds one row of buttons from three member functions, so both folders get the same actions
    // in the same order. The captures by reference are fine because the lambda is called only
    // inside this function.
    auto addButtons = [&](int column, void (CustomerEditor::*open)(), void (CustomerEditor::*bind)(),
                          void (CustomerEditor::*create)()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        const std::pair<QString, void (CustomerEditor::*)()> actions[] = {
            {QStringLiteral("查看"), open}, {QStringLiteral("绑定"), bind}, {QStringLiteral("创建并绑定"), create}};
        for (const auto& [text, handler] : actions) {
            QPushButton* button = secondaryButton(text, group);
            // The handler pointer is copied into the lambda, since the actions array is gone by
            // the time the button is clicked.
            connect(button, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
            // Collected in creation order, which the tab chain later follows.
            folderButtons_.append(button);
            row->addWidget(button);
        }
        row->addStretch();
        grid->addLayout(row, 0, column);
    };
    grid->addWidget(new QLabel(QStringLiteral("客户资料文件夹"), group), 0, 0);
    addButtons(1, &CustomerEditor::openFilesFolder, &CustomerEditor::bindFilesFolder,
               &CustomerEditor::createFilesFolder);
    grid->addWidget(new QLabel(QStringLiteral("合同信息文件夹"), group), 0, 2);
    addButtons(3, &CustomerEditor::openContractFolder, &CustomerEditor::bindContractFolder,
               &CustomerEditor::createContractFolder);

    filesPathLabel_ = new QLabel(group);
    contractPathLabel_ = new QLabel(group);
    for (QLabel* label : {filesPathLabel_, contractPathLabel_}) {
        label->setObjectName(QStringLiteral("pageSub"));
        label->setWordWrap(true);
    }
    grid->addWidget(filesPathLabel_, 1, 1);
    grid->addWidget(contractPathLabel_, 1, 3);
    box->addLayout(grid);
    return group;
}

// Makes one line edit for each definition that is both enabled and marked for the editor, or
// returns null when there is none. A field left out here gets no widget, and when editing, its
// stored value survives because recordFromForm starts from the stored JSON object.
QWidget* CustomerEditor::buildCustomFieldGroup()
{
    QList<CustomFieldDef> shown;
    for (const CustomFieldDef& def : loadCustomFieldDefs(*context_.settings)) {
        if (def.enabled && def.showEditor)
            shown.append(def);
    }
    if (shown.isEmpty())
        return nullptr;
    auto* group = new QGroupBox(QStringLiteral("自定义字段"));
    auto* form = new QFormLayout(group);
    for (const CustomFieldDef& def : shown) {
        QLineEdit* edit = wholeTextLineEdit(group);
        edit->setObjectName(QStringLiteral("customField:%1").arg(def.id));
        form->addRow(def.label, edit);
        customFieldEdits_.insert(def.id, edit);
        // Kept beside the map by id so that the tab order follows the order of the definitions on
        // screen.
        customFieldOrder_.append(edit);
    }
    return group;
}

// Collects the widgets in reading order and links each to the next. The chain is written by hand,
// so a new field has to be inserted at its place here. Hidden fields may stay in it, as Tab skips
// widgets that are not visible.
void CustomerEditor::setTabOrderFollowingLayout()
{
    QList<QWidget*> chain;
    if (banner_) {
        if (auto* reveal = banner_->findChild<QPushButton*>())
            chain << reveal;
    }
    if (importButton_)
        chain << importButton_;
    chain << firstContactEdit_ << countryBox_ << industryBox_ << qualityA_ << qualityB_ << qualityC_;
    for (QRadioButton* button : sourceButtons_)
        chain << button;
    chain << sourceNoteEdit_ << statusBox_ << progressBox_ << reasonEdit_ << bottomBox_ << companyEdit_
          << contactEdit_ << phoneEdit_ << emailEdit_ << wechatAddedBox_ << wechatEdit_ << addressEdit_
          << dealSubjectEdit_ << contractNoEdit_;
    for (QPushButton* button : folderButtons_)
        chain << button;
    chain << invoiceEdit_ << notesEdit_;
    for (QLineEdit* edit : customFieldOrder_)
        chain << edit;
    // The button box orders its buttons for the platform; follow what is on screen.
    if (auto* box = findChild<QDialogButtonBox*>()) {
        QList<QAbstractButton*> buttons = box->buttons();
        // Compares positions inside the button box layout. Without a layout both positions are 0,
        // so neither button is placed before the other.
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            const int ia = box->layout() ? box->layout()->indexOf(a) : 0;
            const int ib = box->layout() ? box->layout()->indexOf(b) : 0;
            return ia < ib;
        });
        for (QAbstractButton* button : buttons)
            chain << button;
    }
    // Starts at 1 because each step links a widget with the one before it: a chain of A, B, C
    // gives the pairs A-B and B-C.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

QString CustomerEditor::qualityValue() const
{
    if (qualityB_->isChecked())
        return QStringLiteral("B");
    if (qualityC_->isChecked())
        return QStringLiteral("C");
    return QStringLiteral("A");
}

// Trims and ignores case, so " b " checks B. Any other text, blank or "D" for example, shows as A;
// the record still keeps its "D", because the snapshot holds both texts and recordFromForm returns
// the stored one while the choice is unchanged.
void CustomerEditor::setQuality(const QString& text)
{
    const QString q = text.trimmed().toUpper();
    if (q == QLatin1String("B"))
        qualityB_->setChecked(true);
    else if (q == QLatin1String("C"))
        qualityC_->setChecked(true);
    else
        qualityA_->setChecked(true);
}

// Combines the checked source with the note through customerSourceText. If no button is checked,
// the first source name is returned, so the result does not depend on the note then.
QString CustomerEditor::sourceValue() const
{
    for (QRadioButton* button : sourceButtons_) {
        if (button->isChecked())
            return customerSourceText(button->text(), sourceNoteEdit_->text());
    }
    return customerSourceNames().first();
}

// Splits the stored text with parseCustomerSource, checks the button of that name and shows the
// note. A name without a button leaves the previous choice checked. The calls from fillFrom and
// applyDraft run while draftSuppressed_ is set, so updateSourceNote does not empty the note just
// written.
void CustomerEditor::setSource(const QString& text)
{
    const CustomerSourceChoice choice = parseCustomerSource(text);
    for (QRadioButton* button : sourceButtons_) {
        if (button->text() == choice.name)
            button->setChecked(true);
    }
    sourceNoteEdit_->setText(choice.note);
    updateSourceNote();
}

// Derives the state of the note field from the checked source: editable for 转介绍 and 其他, and
// labelled as a required referrer for 转介绍, which save() then enforces.
void CustomerEditor::updateSourceNote()
{
    bool referral = false;
    bool other = false;
    for (QRadioButton* button : sourceButtons_) {
        if (button->text() == kReferral)
            referral = button->isChecked();
        else if (button->text() == kOther)
            other = button->isChecked();
    }
    sourceNoteEdit_->setEnabled(referral || other);
    if (referral) {
        sourceNoteLabel_->setText(QStringLiteral("介绍人*"));
        sourceNoteEdit_->setPlaceholderText(QStringLiteral("例如：张三"));
    } else {
        sourceNoteLabel_->setText(QStringLiteral("备注"));
        sourceNoteEdit_->setPlaceholderText(QStringLiteral("来源备注"));
    }
    // When the user moves to a source without a note, the old note would otherwise stay behind in
    // a disabled field. While code fills the form the text is left alone.
    if (!referral && !other && !draftSuppressed_)
        sourceNoteEdit_->clear();
}

// Reads the item data, not the text, so the result is the stored key whatever the label says.
QString CustomerEditor::statusKey() const
{
    return statusBox_->currentData().toString();
}

// Selects the first item that has this key. An unknown or blank key leaves the selection as it is,
// which is why fillFrom first adds an item for an unfamiliar status and restoreDraft selects the
// shown status again.
void CustomerEditor::selectStatus(const QString& key)
{
    for (int i = 0; i < statusBox_->count(); ++i) {
        if (statusBox_->itemData(i).toString() == key) {
            statusBox_->setCurrentIndex(i);
            return;
        }
    }
}

// Tries the form's own format first, then ISO: "2024-03-05 10:00:00" matches the first,
// "2024-03-05T10:00:00" the second, and "2024-03-05" becomes midnight of that day. A blank or
// unreadable text leaves the field at its previous value; firstContactValue still returns the
// stored text as long as the field is not touched.
void CustomerEditor::setFirstContactFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    QDateTime value = QDateTime::fromString(t, kDateTimeFormat);
    if (!value.isValid())
        value = QDateTime::fromString(t, Qt::ISODate);
    if (value.isValid())
        firstContactEdit_->setDateTime(value);
}

QString CustomerEditor::firstContactText() const
{
    return firstContactEdit_->dateTime().toString(kDateTimeFormat);
}

// The stored text while the date shown for it is untouched ("2024/3/5", a date without a
// time, a workbook serial stay as they are), else the date set in the stored form.
QString CustomerEditor::firstContactValue() const
{
    // Without a stored record there is no original text to preserve, so the date in the field is
    // taken as it stands.
    if (!keepsStored_)
        return firstContactText();
    return firstContact_.valueFor(firstContactText(), [](const QString& text) { return text; });
}

// Writes a record into the widgets, for the customer's own record or for one picked from another
// book. With ownRecord false the folder paths and the pin group are not taken over, as they belong
// to the other record. Callers set draftSuppressed_ around it, because nearly every line here
// raises change signals.
void CustomerEditor::fillFrom(const Customer& customer, bool ownRecord)
{
    if (banner_)
        banner_->setCompanyName(customer.companyName, false);
    companyEdit_->setText(customer.companyName);
    contactEdit_->setText(customer.contactName);
    phoneEdit_->setText(customer.phone);
    emailEdit_->setText(customer.email);
    wechatEdit_->setText(customer.wechatWhatsapp);
    // Any number other than 0 shows as checked. A stored 2 is still saved as 2 while the box is
    // untouched, because keepShownValues remembers the number next to the "1" it is shown as.
    wechatAddedBox_->setChecked(customer.wechatAdded != 0);
    countryBox_->setCurrentText(customer.countryRegion);
    industryBox_->setCurrentText(customer.industry);

    setSource(customer.source);
    setQuality(customer.customerQuality);

    progressBox_->setCurrentText(customer.followupProgress);
    addressEdit_->setText(customer.address);
    dealSubjectEdit_->setText(customer.dealSubject);
    contractNoEdit_->setText(customer.contractNo);
    notesEdit_->setPlainText(customer.notes);
    invoiceEdit_->setPlainText(customer.invoiceInfoText);

    filesFolderPath_ = ownRecord ? customer.filesFolderPath : QString();
    contractFolderPath_ = ownRecord ? customer.contractFolderPath : QString();
    refreshFolderLabels();

    setFirstContactFromText(customer.firstContactDate);

    // A status of its own (an older book, a repair) is offered as it is rather than shown as another.
    if (!customer.status.isEmpty() && statusBox_->findData(customer.status) < 0)
        statusBox_->addItem(customer.status, customer.status);
    selectStatus(customer.status);
    // Remembers the group from before any edit; recordFromForm needs it to decide where the
    // customer goes when the status changes.
    loadedPinGroup_ = ownRecord ? customer.pinGroup : 0;
    reasonEdit_->setText(customer.blacklistReason);
    bottomBox_->setChecked(ownRecord && customer.pinGroup == PinBottom);

    const CustomFieldValues values = parseCustomFieldValues(customer.customFieldsJson);
    // A custom field without a stored value shows blank, which also clears what a draft or an
    // earlier filling had left in it.
    for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it)
        it.value()->setText(values.value(it.key()));
}

// Registers the widget under its key and hands it back, so that it can be wrapped around a field
// right where the field is added to a layout. A key holds one widget: registering a second under
// the same key would leave the first out of the hiding.
QWidget* CustomerEditor::entryField(const QString& key, QWidget* field)
{
    entryFieldWidgets_.insert(key, field);
    return field;
}

// True for an empty key and for the company name whatever the setting says, otherwise true when
// the setting lists the key.
bool CustomerEditor::isEntryFieldShown(const QString& key) const
{
    return key.isEmpty() || key == QLatin1String("company") || shownEntryFields_.contains(key);
}

// The built-in fields the entry-field setting leaves out are hidden in place; they keep the
// stored values (a new customer: the values of its record) and no draft changes them.
void CustomerEditor::hideUnlistedEntryFields()
{
    // By now the widgets sit inside the dialog, so setVisible(true) merely marks them as shown; on
    // a widget without a parent it would open a separate window.
    for (auto it = entryFieldWidgets_.cbegin(); it != entryFieldWidgets_.cend(); ++it)
        it.value()->setVisible(isEntryFieldShown(it.key()));
}

// Remembers, for every field, the stored value and what the form shows for it now.
void CustomerEditor::keepShownValues()
{
    // Stores a pair for each text field: the value in the record and the text the widget returns
    // for it. The two can differ, for instance where a line edit alters line breaks, and comparing
    // later input with the shown text keeps such a difference from counting as an edit.
    for (ShownText& field : texts_)
        field.kept.reset(base_.*field.member, field.read());
    // The choice fields are where stored and shown differ most: a stored quality "D" is remembered
    // as "D" shown as "A". Comparing with the stored value alone would turn merely opening and
    // saving the form into a change.
    source_.reset(base_.source, sourceValue());
    quality_.reset(base_.customerQuality, qualityValue());
    status_.reset(base_.status, statusKey());
    firstContact_.reset(base_.firstContactDate, firstContactText());
    reason_.reset(base_.blacklistReason, reasonEdit_->text());
    filesFolder_.reset(base_.filesFolderPath, filesFolderPath_);
    contractFolder_.reset(base_.contractFolderPath, contractFolderPath_);
    wechatAdded_.reset(base_.wechatAdded, wechatAddedBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    pinGroup_.reset(base_.pinGroup, bottomBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    customValues_.clear();
    const CustomFieldValues values = parseCustomFieldValues(base_.customFieldsJson);
    for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it)
        customValues_.insert(it.key(), KeptValue<QString>(values.value(it.key()), it.value()->text()));
}

// The record the form stands for. Editing, a field the user left as it was shown gives the
// stored value back exactly; a changed one its new text, trimmed.
Customer CustomerEditor::recordFromForm() const
{
    // Starts from base_ so that columns without a widget pass through unchanged. For a new
    // customer base_ is blank or the record taken over by prefillFrom, and hidden fields get their
    // values from there.
    Customer record = base_;
    if (customerId_)
        record.id = *customerId_;
    const auto trimmed = [](const QString& text) { return text.trimmed(); };
    const bool keeps = keepsStored_;

    // Editing, a stored " Acme " left alone comes back with its blanks, while "Acme Ltd " typed
    // over it is saved as "Acme Ltd". For a new customer the shown fields are read and trimmed,
    // and a hidden one keeps the value of base_.
    for (const ShownText& field : texts_) {
        if (keeps)
            record.*field.member = field.kept.valueFor(field.read(), trimmed);
        else if (isEntryFieldShown(field.entryKey))
            record.*field.member = field.read().trimmed();
    }
    // Same rule as for the texts above, but without trimming, since these values come from buttons
    // and list items; a status key has to come back exactly as it is stored.
    const auto fixed = [&](const KeptValue<QString>& kept, const QString& key, const QString& current,
                           QString Customer::*member) {
        if (keeps)
            record.*member = kept.valueFor(current, [](const QString& text) { return text; });
        else if (isEntryFieldShown(key))
            record.*member = current;
    };
    fixed(source_, QStringLiteral("source"), sourceValue(), &Customer::source);
    fixed(quality_, QStringLiteral("quality"), qualityValue(), &Customer::customerQuality);
    fixed(status_, QStringLiteral("status"), statusKey(), &Customer::status);
    const QString added = wechatAddedBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (keeps)
        record.wechatAdded = wechatAdded_.valueFor(added, [](const QString& text) { return text.toInt(); });
    else if (isEntryFieldShown(QStringLiteral("wechat")))
        record.wechatAdded = added.toInt();
    // Not tied to an entry-field key, because the date field cannot be hidden.
    record.firstContactDate = firstContactValue();
    record.filesFolderPath = keeps ? filesFolder_.valueFor(filesFolderPath_, trimmed) : filesFolderPath_.trimmed();
    record.contractFolderPath =
        keeps ? contractFolder_.valueFor(contractFolderPath_, trimmed) : contractFolderPath_.trimmed();

    // The end reason and the pin group follow the status rules once the status, the end reason
    // or the bottom box was changed; untouched, they stay as stored.
    const bool statusEdited = !keeps || status_.isEdited(statusKey());
    // For a new customer the three flags are simply true, so the rules below apply in full.
    const bool reasonEdited = !keeps || reason_.isEdited(reasonEdit_->text());
    const bool bottomEdited = !keeps || pinGroup_.isEdited(bottomBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // For a blacklisted customer the pin group is worked out again only after the status or the
    // bottom box was changed; editing just the phone number, say, leaves the stored group alone.
    if (record.status == kBlacklisted) {
        record.blacklistReason = keeps ? reason_.valueFor(reasonEdit_->text(), trimmed) : reasonEdit_->text().trimmed();
        if (statusEdited || bottomEdited)
            record.pinGroup = (bottomBox_->isChecked() || loadedPinGroup_ == PinBottom) ? PinBottom : PinNormal;
    } else {
        // An end reason belongs to the blacklisted status alone. Changing a customer from
        // blacklisted to converted empties it, even if the text is still in the hidden field.
        if (statusEdited || reasonEdited)
            record.blacklistReason = QStringLiteral("");
        // Leaving the blacklisted status also lifts the customer from the bottom: loaded with
        // PinBottom, it becomes PinNormal, while PinNormal and PinTop stay as loaded.
        if (statusEdited)
            record.pinGroup = (loadedPinGroup_ == PinNormal || loadedPinGroup_ == PinTop) ? loadedPinGroup_ : PinNormal;
    }

    if (keeps) {
        // Only the values of the fields changed here go into the stored object; the others,
        // and the object itself when nothing changed, stay as they are.
        QJsonObject object;
        bool changed = false;
        // Text that does not parse to a JSON object leaves the object empty. It is then replaced
        // only if a custom field was edited; otherwise the stored text goes back as it was.
        const QJsonDocument stored = QJsonDocument::fromJson(base_.customFieldsJson.trimmed().toUtf8());
        if (stored.isObject())
            object = stored.object();
        // With {"a":"1","b":"2"} stored and b changed to "3 ", the result is {"a":"1","b":"3"}: a
        // is skipped as unedited, b is trimmed and inserted. Keys without a line edit in this form
        // are not visited and so survive.
        for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it) {
            const auto kept = customValues_.constFind(it.key());
            if (kept != customValues_.cend() && !kept->isEdited(it.value()->text()))
                continue;
            object.insert(it.key(), it.value()->text().trimmed());
            changed = true;
        }
        if (changed)
            record.customFieldsJson = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } else {
        // A new record has no stored object to respect, so it gets the fields of this form, blank
        // ones included.
        CustomFieldValues values;
        for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it)
            values.insert(it.key(), it.value()->text().trimmed());
        record.customFieldsJson = customFieldValuesToJson(values);
    }
    return record;
}

void CustomerEditor::refreshStoredSourceHint()
{
    if (!storedSourceHint_)
        return;
    // The hint appears when a stored source exists, the buttons and note cannot reproduce it
    // exactly, and the user has not changed the choice. Once the source is changed the stored text
    // will be replaced, so the hint goes away; changing it back brings the hint back.
    const bool show = keepsStored_ && !source_.stored().isEmpty() && source_.stored() != source_.shown()
                      && !source_.isEdited(sourceValue());
    if (show)
        storedSourceHint_->setText(QStringLiteral("原来源：%1（未改动来源时按原样保存）").arg(source_.stored()));
    storedSourceHint_->setVisible(show);
}

// After the editor itself wrote to the record (a folder bound), the draft is based on the new state.
void CustomerEditor::refreshRecordStamp()
{
    if (!customerId_)
        return;
    // Without this, a draft written later would carry the stamp from before the folder was bound,
    // and the next opening would report a change that this editor made itself. If the record
    // cannot be read, the old stamp stays.
    if (const std::optional<Customer> stored = context_.customers->get(*customerId_))
        recordStamp_ = editorColumnsStamp(*stored);
}

// Shows the panel for the blacklisted status and asks for the end reason on the change into it.
// The constructor calls it directly after setting wasBlacklisted_, which is what keeps the
// question from appearing on opening.
void CustomerEditor::onStatusChanged()
{
    const bool blacklisted = statusKey() == kBlacklisted;
    blacklistPanel_->setVisible(blacklisted);
    if (!blacklisted) {
        wasBlacklisted_ = false;
        // Back to the default for the next time the blacklisted status is chosen. The value has no
        // effect meanwhile, because recordFromForm uses the box just for blacklisted customers.
        bottomBox_->setChecked(true);
        return;
    }
    if (!wasBlacklisted_) {
        // Set before the dialog opens, so the status counts as handled even if the user cancels
        // the question. It is asked again only after another status was selected in between.
        wasBlacklisted_ = true;
        askEndReason();
    }
}

// Offers the reason and the bottom setting in a modal dialog that starts from the current values
// of the panel. Cancelling leaves both as they were and does not take back the status.
void CustomerEditor::askEndReason()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("已结束设置"));
    dialog.resize(420, 240);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setSpacing(10);
    auto* text = new QLabel(QStringLiteral("客户状态已选择“已结束”。\n\n可以现在填写结束原因，也可以稍后在客户主体信息中手动填写。"),
                            &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("结束原因"), &dialog));
    auto* reason = new QLineEdit(reasonEdit_->text(), &dialog);
    layout->addWidget(reason);
    auto* bottom = new QCheckBox(QStringLiteral("在客户表中置低（固定在最后）"), &dialog);
    bottom->setChecked(bottomBox_->isChecked());
    layout->addWidget(bottom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    reason->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Writing to the panel's own fields raises their change signals, which schedules a draft once
    // autosave is set up.
    reasonEdit_->setText(reason->text().trimmed());
    bottomBox_->setChecked(bottom->isChecked());
}

// Runs on each change of the company name, so every keystroke causes a lookup. It only informs;
// save() repeats the lookup and asks for confirmation.
void CustomerEditor::refreshSameNameHint()
{
    const QList<Customer> same = context_.customers->findByCompanyName(companyEdit_->text().trimmed(), customerId_);
    if (same.isEmpty()) {
        sameNameHint_->setVisible(false);
        sameNameHint_->clear();
        return;
    }
    QStringList ids;
    // Customers 12 and 15 give "#12、#15"; a record without an id would show as #0.
    for (const Customer& c : same)
        ids << QStringLiteral("#%1").arg(c.id.value_or(0));
    sameNameHint_->setText(QStringLiteral("提示：已存在同名公司（%1），请确认是否重复录入。").arg(ids.join(QStringLiteral("、"))));
    sameNameHint_->setVisible(true);
}

// Takes over a customer picked from another book as the starting values of a new one. When editing
// it does nothing, so a stored record cannot be overwritten this way.
void CustomerEditor::prefillFrom(const Customer& customer)
{
    if (customerId_)
        return;
    draftSuppressed_ = true;
    fillFrom(customer, false);
    draftSuppressed_ = false;
    // Fields the entry-field setting hides come over as the picked customer has them.
    base_ = customer;
    // Clears what ties the copy to the other record. The id is dropped so that base_ describes a
    // customer not stored yet, and the paths and pin group are reset to match what fillFrom put in
    // the form.
    base_.id.reset();
    base_.filesFolderPath.clear();
    base_.contractFolderPath.clear();
    base_.pinGroup = PinNormal;
    // The status signal was held back while filling, so the flag and the panel are set here by
    // hand. The end-reason question is left out, as the picked customer already brings its own
    // reason.
    wasBlacklisted_ = statusKey() == kBlacklisted;
    blacklistPanel_->setVisible(wasBlacklisted_);
    refreshSameNameHint();
    // Filling raised no draft saves, so a single one is scheduled for the finished state, after
    // the flag is off again.
    scheduleDraftSave();
}

// The import dialog can end in two ways: customers were stored directly, so this form has nothing
// left to do and closes, or one customer was picked and fills the form. In the second case nothing
// is stored until the user saves.
void CustomerEditor::importFromOtherBook()
{
    ImportFromBookDialog dialog(context_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.importedCount > 0) {
        // The customers were stored directly: the opener reloads its list.
        saved = true;
        accept();
        return;
    }
    if (dialog.pickedCustomer)
        prefillFrom(*dialog.pickedCustomer);
}

// Checks first, writes second, closes last. Each check or failed write returns early with the
// dialog open and the draft kept, so no input is lost.
void CustomerEditor::save()
{
    const QString company = companyEdit_->text().trimmed();
    if (company.isEmpty()) {
        showWarning(this, QStringLiteral("提示"), QStringLiteral("请填写公司名称。"));
        return;
    }
    // A stored source left as it was is not asked about again (an older 转介绍 without its referrer).
    const bool referral = sourceGroup_->checkedButton() && sourceGroup_->checkedButton()->text() == kReferral
                          && (!keepsStored_ || source_.isEdited(sourceValue()))
                          && isEntryFieldShown(QStringLiteral("source"));
    // The referrer is demanded when the user actually chose 转介绍 and can see the field; with the
    // source field hidden there would be no way to fill it in.
    if (referral && sourceNoteEdit_->text().trimmed().isEmpty()) {
        showWarning(this, QStringLiteral("提示"), QStringLiteral("客户来源选择「转介绍」时，必须填写介绍人，例如：张三。"));
        sourceNoteEdit_->setEnabled(true);
        sourceNoteEdit_->setFocus();
        return;
    }
    if (!context_.customers->findByCompanyName(company, customerId_).isEmpty()) {
        // The default answer is No, so pressing Enter returns to the form instead of storing a
        // possible duplicate.
        if (askQuestion(this, QStringLiteral("同名公司"), QStringLiteral("已存在同名公司，仍要保存吗？"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }

    const Customer record = recordFromForm();
    QString error;
    if (customerId_) {
        // Gets base_ as well as the new record, so the update can be limited to the columns in
        // which the two differ.
        if (!updateChangedCustomerColumns(*context_.customers, base_, record, &error)) {
            showWarning(this, QStringLiteral("保存失败"), error);
            return;
        }
    } else if (context_.customers->create(record, &error) < 1) {
        showWarning(this, QStringLiteral("保存失败"), error);
        return;
    }

    // The order matters: accept() emits finished, which calls flushPendingDraft. With the timer
    // still running, that would write the draft again right after it was cleared, and the next
    // opening would restore input that is already saved.
    draftTimer_->stop();
    draftSuppressed_ = true;
    clearFormDraft(*context_.settings, draftKey_);
    saved = true;
    accept();
}

void CustomerEditor::refreshFolderLabels()
{
    filesPathLabel_->setText(folderPathText(filesFolderPath_));
    contractPathLabel_->setText(folderPathText(contractFolderPath_));
}

// Writes both paths to an existing record at once, so cancelling the dialog later does not undo a
// binding. A new customer has no record yet; its paths are stored by save(). If the write fails,
// the new paths stay in the form and save() tries them again.
void CustomerEditor::persistFolderPaths()
{
    if (!customerId_)
        return;
    QString error;
    if (!context_.customers->setFolderPaths(*customerId_, filesFolderPath_, contractFolderPath_, &error)) {
        showWarning(this, QStringLiteral("保存失败"), error);
        return;
    }
    refreshRecordStamp();
}

void CustomerEditor::openFilesFolder()
{
    openFolderOrWarn(this, filesFolderPath_, QStringLiteral("尚未绑定客户资料文件夹。"));
}

void CustomerEditor::openContractFolder()
{
    openFolderOrWarn(this, contractFolderPath_, QStringLiteral("尚未设置合同文件夹。"));
}

// Replaces the bound path and leaves the folders on disk alone. Cancelling the chooser keeps the
// present binding.
void CustomerEditor::bindFilesFolder()
{
    QString start = filesFolderPath_;
    // Starts in the folder bound now if it still exists, otherwise in the remembered parent
    // folder, or with an empty path when none was remembered.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = context_.settings->getString(kParentDefaultKey).value_or(QString());
    const QString chosen = chooseFolder(this, QStringLiteral("绑定客户资料文件夹"), start);
    if (chosen.isEmpty())
        return;
    filesFolderPath_ = nativeAbsolute(chosen);
    refreshFolderLabels();
    // Comes before the draft is scheduled, as it also renews recordStamp_; the draft then carries
    // the stamp of the record with the new folder in it.
    persistFolderPaths();
    scheduleDraftSave();
}

void CustomerEditor::bindContractFolder()
{
    QString start = contractFolderPath_;
    // Falls back to the customer's files folder, not to the shared parent, since the contract
    // folder is usually looked for near it.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = filesFolderPath_;
    const QString chosen = chooseFolder(this, QStringLiteral("绑定合同文件夹"), start);
    if (chosen.isEmpty())
        return;
    contractFolderPath_ = nativeAbsolute(chosen);
    refreshFolderLabels();
    persistFolderPaths();
    scheduleDraftSave();
}

// Asks for a parent folder and a name, creates the folder and returns its path and parent through
// the two pointers. They are written only when the result is true; on a missing company name, a
// cancelled dialog or a failed creation the caller's variables stay untouched. Binding the new
// folder is left to the caller.
bool CustomerEditor::createFolderUnder(const QString& title, const QString& start, const QString& suffix,
                                       QString* target, QString* parentPath)
{
    const QString company = companyEdit_->text().trimmed();
    if (company.isEmpty()) {
        showWarning(this, QStringLiteral("提示"), QStringLiteral("请先填写公司名称。"));
        return false;
    }
    const QString parent = chooseFolder(this, title, start);
    if (parent.isEmpty())
        return false;
    const QString name = askFolderName(company, suffix);
    if (name.isEmpty())
        return false;
    // Both paths are cleaned because the check below compares them as text; a trailing slash or a
    // ".." left in would make equal folders look different.
    const QString parentAbsolute = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    const QString path = QDir::cleanPath(QDir(parentAbsolute).filePath(name));
    // The new folder must be a folder of its own below the chosen one, never the chosen one itself.
    const bool below = QFileInfo(path).absolutePath() == parentAbsolute && path != parentAbsolute;
    // With the parent "D:/clients", the name "Acme" gives "D:/clients/Acme" and passes. The name
    // "." gives the parent itself, and "a/b" gives a folder whose parent is "D:/clients/a", so
    // both are refused. mkpath also succeeds for a folder that already exists, which is then
    // simply bound.
    if (!below || !QDir().mkpath(path)) {
        showWarning(this, QStringLiteral("创建失败"), QStringLiteral("无法创建目录。"));
        return false;
    }
    *target = nativeAbsolute(path);
    *parentPath = QDir::toNativeSeparators(parentAbsolute);
    return true;
}

void CustomerEditor::createFilesFolder()
{
    const QString start = context_.settings->getString(kParentDefaultKey).value_or(QString());
    QString target;
    QString parent;
    if (!createFolderUnder(QStringLiteral("选择目录（将在其下创建当前客户文件夹）"), start, QString(), &target, &parent))
        return;
    filesFolderPath_ = target;
    // Remembered for the next customer, and only after the folder was really created, so a
    // cancelled attempt does not change the default.
    context_.settings->setString(kParentDefaultKey, parent);
    refreshFolderLabels();
    persistFolderPaths();
    scheduleDraftSave();
}

// Works like createFilesFolder with the suffix _合同, but starts in the customer's files folder when
// one is bound and does not store the chosen parent, which would otherwise replace the shared
// default with one customer's folder.
void CustomerEditor::createContractFolder()
{
    const QString start = !filesFolderPath_.isEmpty()
                              ? filesFolderPath_
                              : context_.settings->getString(kParentDefaultKey).value_or(QString());
    QString target;
    QString parent;
    if (!createFolderUnder(QStringLiteral("选择目录（将在其下创建合同文件夹）"), start, QStringLiteral("_合同"), &target,
                           &parent))
        return;
    contractFolderPath_ = target;
    refreshFolderLabels();
    persistFolderPaths();
    scheduleDraftSave();
}

// Lets the user decide whether the name carries today's date and previews the result. An empty
// return value means cancelled, so createFolderUnder stops on it.
QString CustomerEditor::askFolderName(const QString& baseName, const QString& suffix)
{
    const bool include = context_.settings->getBool(kIncludeDateKey, true);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("创建客户文件夹"));
    dialog.setStyleSheet(dialogStyleSheet(*context_.settings));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("请选择文件夹命名方式："), &dialog));
    auto* dateBox = new QCheckBox(QStringLiteral("文件夹名称带今天日期"), &dialog);
    dateBox->setChecked(include);
    layout->addWidget(dateBox);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("pageSub"));
    preview->setWordWrap(true);
    layout->addWidget(preview);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Used for the preview and for the returned name alike, so the two follow the same rule. The
    // date is read at each call, not once when the dialog opens.
    auto nameNow = [&] {
        return customerEditorFolderName(baseName, suffix, dateBox->isChecked(), QDate::currentDate());
    };
    auto updatePreview = [&] { preview->setText(QStringLiteral("将创建：%1").arg(nameNow())); };
    updatePreview();
    connect(dateBox, &QCheckBox::toggled, &dialog, updatePreview);

    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The choice is remembered after OK only; cancelling leaves the previous default in place.
    context_.settings->setBool(kIncludeDateKey, dateBox->isChecked());
    return nameNow();
}

// Connects the fields to one timer. A new field has to be added here, in draftJson and in
// applyDraft, or its changes would not start a save, not be written or not come back. It must run
// once, after the form has been filled.
void CustomerEditor::setupDraftAutosave()
{
    draftTimer_ = new QTimer(this);
    draftTimer_->setSingleShot(true);
    // Each change restarts the interval, so a draft is written 700 ms after the last one: changes
    // at 0, 300 and 600 ms lead to a single write at 1300 ms.
    draftTimer_->setInterval(700);
    connect(draftTimer_, &QTimer::timeout, this, [this] { saveDraft(); });

    auto schedule = [this] { scheduleDraftSave(); };
    for (QLineEdit* edit : {companyEdit_, contactEdit_, phoneEdit_, emailEdit_, wechatEdit_, addressEdit_,
                            dealSubjectEdit_, contractNoEdit_, sourceNoteEdit_, reasonEdit_})
        connect(edit, &QLineEdit::textChanged, this, schedule);
    for (QLineEdit* edit : customFieldOrder_)
        connect(edit, &QLineEdit::textChanged, this, schedule);
    for (QPlainTextEdit* edit : {invoiceEdit_, notesEdit_})
        connect(edit, &QPlainTextEdit::textChanged, this, schedule);
    for (QComboBox* box : {countryBox_, industryBox_, progressBox_})
        connect(box, &QComboBox::currentTextChanged, this, schedule);
    connect(statusBox_, &QComboBox::currentIndexChanged, this, schedule);
    connect(firstContactEdit_, &QDateTimeEdit::dateTimeChanged, this, schedule);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(wechatAddedBox_),
                                    static_cast<QAbstractButton*>(bottomBox_)})
        connect(button, &QAbstractButton::toggled, this, schedule);
    // Changing a choice toggles two buttons and so signals twice; the second signal merely
    // restarts the timer.
    for (QAbstractButton* button : qualityGroup_->buttons())
        connect(button, &QAbstractButton::toggled, this, schedule);
    for (QAbstractButton* button : sourceGroup_->buttons())
        connect(button, &QAbstractButton::toggled, this, schedule);

    // A change made just before closing is kept too.
    connect(this, &QDialog::finished, this, [this] { flushPendingDraft(); });
}

// Does nothing before setupDraftAutosave has created the timer or while code fills the form. The
// folder methods call it directly, since a changed path has no input widget that could signal it.
void CustomerEditor::scheduleDraftSave()
{
    if (draftSuppressed_ || !draftTimer_)
        return;
    draftTimer_->start();
}

void CustomerEditor::saveDraft()
{
    // Checked again here because the flag can be set between scheduling and the write, as save()
    // does.
    if (draftSuppressed_ || !context_.settings)
        return;
    saveFormDraft(*context_.settings, draftKey_, draftJson());
}

// A running timer means a change is not written yet. Stopping it first makes a second call
// harmless, so both the finished signal and the destructor can call this and the draft is still
// written once.
void CustomerEditor::flushPendingDraft()
{
    if (!draftTimer_ || !draftTimer_->isActive())
        return;
    draftTimer_->stop();
    saveDraft();
}

QJsonObject CustomerEditor::draftJson() const
{
    // Fields the form shows coarser than stored carry the stored value while untouched, so a
    // restored draft gives back the same stored value.
    const auto keptOr = [this](const KeptValue<QString>& kept, const QString& current) {
        return keepsStored_ ? kept.valueFor(current, [](const QString& text) { return text; }) : current;
    };
    // Texts go into the draft as typed, without trimming, so that the restored form looks the way
    // it was left; recordFromForm trims when the record is built.
    QJsonObject custom;
    for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it)
        custom.insert(it.key(), it.value()->text());
    return QJsonObject{
        {QStringLiteral("company"), companyEdit_->text()},
        {QStringLiteral("contact"), contactEdit_->text()},
        {QStringLiteral("phone"), phoneEdit_->text()},
        {QStringLiteral("email"), emailEdit_->text()},
        {QStringLiteral("wechat"), wechatEdit_->text()},
        {QStringLiteral("wechat_added"), wechatAddedBox_->isChecked()},
        {QStringLiteral("region"), countryBox_->currentText()},
        {QStringLiteral("industry"), industryBox_->currentText()},
        {QStringLiteral("source"), keptOr(source_, sourceValue())},
        {QStringLiteral("quality"), keptOr(quality_, qualityValue())},
        {QStringLiteral("status"), keptOr(status_, statusKey())},
        {QStringLiteral("progress"), progressBox_->currentText()},
        {QStringLiteral("address"), addressEdit_->text()},
        {QStringLiteral("deal_subject"), dealSubjectEdit_->text()},
        {QStringLiteral("contract"), contractNoEdit_->text()},
        {QStringLiteral("notes"), notesEdit_->toPlainText()},
        {QStringLiteral("invoice"), invoiceEdit_->toPlainText()},
        {QStringLiteral("blacklist_reason"), reasonEdit_->text()},
        {QStringLiteral("blacklist_pin_bottom"), bottomBox_->isChecked()},
        {QStringLiteral("files_folder"), filesFolderPath_},
        {QStringLiteral("contract_folder"), contractFolderPath_},
        {QStringLiteral("first_contact"), firstContactValue()},
        {QStringLiteral("custom"), custom},
        // What the stored record held when the draft was written.
        {QStringLiteral("record_stamp"), recordStamp_},
    };
}

// A draft is laid over the record silently while the record is as it was when the draft was
// written. When the record changed since (its status set from the list, a change elsewhere)
// and the draft would change it, the user chooses; the default keeps the stored record.
void CustomerEditor::restoreDraft()
{
    // An empty object means there is no draft, and the form stays as filled from the record.
    const QJsonObject draft = loadFormDraft(*context_.settings, draftKey_);
    if (draft.isEmpty())
        return;
    applyDraft(draft);
    // With equal stamps the record has not moved since the draft was written. Without a stored
    // record there is nothing to compare, so the draft stands as applied.
    if (!keepsStored_ || draft.value(QStringLiteral("record_stamp")).toString() == recordStamp_)
        return;
    // The draft is already in the widgets here, so recordFromForm gives the record that saving
    // would produce. If it equals base_, the draft changes nothing and the question would be
    // pointless.
    if (changedCustomerColumns(base_, recordFromForm()).isEmpty())
        return;
    const QMessageBox::StandardButton answer = askQuestion(
        this, QStringLiteral("自动草稿"),
        QStringLiteral("该客户的资料在上次未保存的草稿之后已被修改。\n要使用草稿中的内容吗？\n"
                       "选择「否」将显示已保存的客户资料，并丢弃这份草稿。"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        return;
    // Declining has to undo applyDraft, so the stored record is written over the widgets again.
    // This works because base_ and the snapshots were taken before the draft and are not altered
    // by it.
    fillFrom(base_, true);
    // What filling leaves alone (a blank stored date or status) goes back to what was shown.
    selectStatus(status_.shown());
    firstContactEdit_->setDateTime(QDateTime::fromString(firstContact_.shown(), kDateTimeFormat));
    clearFormDraft(*context_.settings, draftKey_);
}

// Changes only what the draft contains: a missing key leaves the field as filled from the record,
// so a draft written before a field existed does not blank it. A key that is present with an empty
// text does clear its field, except for the two folders.
void CustomerEditor::applyDraft(const QJsonObject& source)
{
    // An item the entry-field setting hides is never changed by a draft.
    QJsonObject draft = source;
    // keys() returns a separate list, so removing entries from the draft inside the loop does not
    // disturb it. Keys that belong to no registered widget, such as "company" or "files_folder",
    // are kept.
    for (const QString& key : draft.keys()) {
        const QString entryKey = key == QLatin1String("wechat_added") ? QStringLiteral("wechat") : key;
        if (entryFieldWidgets_.contains(entryKey) && !isEntryFieldShown(entryKey))
            draft.remove(key);
    }
    const std::pair<QString, QLineEdit*> lineEdits[] = {
        {QStringLiteral("company"), companyEdit_},           {QStringLiteral("contact"), contactEdit_},
        {QStringLiteral("phone"), phoneEdit_},               {QStringLiteral("email"), emailEdit_},
        {QStringLiteral("wechat"), wechatEdit_},             {QStringLiteral("address"), addressEdit_},
        {QStringLiteral("deal_subject"), dealSubjectEdit_}, {QStringLiteral("contract"), contractNoEdit_}};
    for (const auto& [key, edit] : lineEdits) {
        if (draft.contains(key))
            edit->setText(textOf(draft, key));
    }
    if (draft.contains(QStringLiteral("region")))
        countryBox_->setCurrentText(textOf(draft, QStringLiteral("region")));
    if (draft.contains(QStringLiteral("industry")))
        industryBox_->setCurrentText(textOf(draft, QStringLiteral("industry")));
    if (draft.contains(QStringLiteral("quality")))
        setQuality(textOf(draft, QStringLiteral("quality")));
    if (draft.contains(QStringLiteral("source")))
        setSource(textOf(draft, QStringLiteral("source")));
    if (draft.contains(QStringLiteral("progress")))
        progressBox_->setCurrentText(textOf(draft, QStringLiteral("progress")));
    // The draft holds the status key. fillFrom has already added an item for an unfamiliar status
    // of the record, so that key can be found here as well.
    if (draft.contains(QStringLiteral("status")))
        selectStatus(textOf(draft, QStringLiteral("status")));
    if (draft.contains(QStringLiteral("notes")))
        notesEdit_->setPlainText(textOf(draft, QStringLiteral("notes")));
    if (draft.contains(QStringLiteral("invoice")))
        invoiceEdit_->setPlainText(textOf(draft, QStringLiteral("invoice")));
    if (draft.contains(QStringLiteral("blacklist_reason")))
        reasonEdit_->setText(textOf(draft, QStringLiteral("blacklist_reason")));
    if (draft.contains(QStringLiteral("blacklist_pin_bottom"))) {
        const QJsonValue v = draft.value(QStringLiteral("blacklist_pin_bottom"));
        // A value that is not a boolean counts as checked, which is the default of the box.
        bottomBox_->setChecked(v.isBool() ? v.toBool() : true);
    }
    if (draft.contains(QStringLiteral("wechat_added")))
        wechatAddedBox_->setChecked(draft.value(QStringLiteral("wechat_added")).toBool(false));
    // A blank folder in the draft never unbinds the one stored on the record, and the same
    // folder written with blanks around it is the same folder.
    const QString files = textOf(draft, QStringLiteral("files_folder")).trimmed();
    if (!files.isEmpty() && files != filesFolderPath_.trimmed())
        filesFolderPath_ = files;
    const QString contract = textOf(draft, QStringLiteral("contract_folder")).trimmed();
    if (!contract.isEmpty() && contract != contractFolderPath_.trimmed())
        contractFolderPath_ = contract;
    refreshFolderLabels();

    // Accepts the form's own format only. An untouched date was written to the draft as stored, so
    // a text such as "2024/3/5" is invalid here and the field stays as fillFrom left it, which
    // keeps it counting as unedited.
    const QDateTime firstContact = QDateTime::fromString(textOf(draft, QStringLiteral("first_contact")), kDateTimeFormat);
    if (firstContact.isValid())
        firstContactEdit_->setDateTime(firstContact);

    // A draft without this entry yields an empty object, and the loop then changes nothing. Going
    // through the line edits rather than the draft's keys skips values of custom fields that are
    // no longer shown.
    const QJsonObject custom = draft.value(QStringLiteral("custom")).toObject();
    for (auto it = customFieldEdits_.cbegin(); it != customFieldEdits_.cend(); ++it) {
        if (custom.contains(it.key()))
            it.value()->setText(custom.value(it.key()).toString());
    }
}

} // namespace tavrin
