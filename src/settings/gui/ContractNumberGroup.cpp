/*
 * Shows and edits how contract numbers are formed: the sequence mode, the pattern and the next
 * sequence number. refresh() loads mode and pattern, then refreshContractInfo() fills the rest
 * from a preview over the orders database and the settings. Each action writes to the settings
 * first and calls refreshContractInfo() afterwards, because that call overwrites the spin box.
 * Whenever a field is loaded or stored, its kept value is reset too, which is how the buttons tell
 * a user's edit from a displayed value.
 */
#include "settings/gui/ContractNumberGroup.h"

#include "app/AppContext.h"
#include "orders/ContractNumbers.h"
#include "shell/gui/NamedButton.h"
#include "shell/gui/UserPrompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace tavrin {

namespace {

// Pads with zeros to a width held between 2 and 8: 7 at width 3 gives "007", and at width 1 gives
// "07". Longer numbers are not cut, so 1234 at width 3 stays "1234".
QString paddedSequence(int value, int width)
{
    return QStringLiteral("%1").arg(value, std::clamp(width, 2, 8), 10, QLatin1Char('0'));
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

ContractNumberGroup::ContractNumberGroup(AppContext& context, QWidget* parent)
    : SettingsGroup(QStringLiteral("合同号管理"), parent)
    , context_(context)
{
    QFormLayout* form = formLayout();

    mode_ = new QComboBox(this);
    // The second argument is the value written to the settings; the label is only for display and
    // can change freely.
    mode_->addItem(QStringLiteral("全局序列（跨日期连续编号，日期取当天）"), QStringLiteral("global"));
    mode_->addItem(QStringLiteral("按日期序列（每天从001起）"), QStringLiteral("per_date"));
    form->addRow(QStringLiteral("编号模式"), mode_);

    QHBoxLayout* patternRow = addFormRow(form, QStringLiteral("合同号格式"));
    pattern_ = new QLineEdit(this);
    pattern_->setPlaceholderText(QStringLiteral("例：HYYYYYMMDDYXXX 或 YYYYMMDD-XXX"));
    patternRow->addWidget(pattern_, 1);
    QPushButton* savePattern = makeNamedButton(QStringLiteral("保存格式"), QStringLiteral("secondary"), this);
    patternRow->addWidget(savePattern);

    form->addRow(makeHint(QStringLiteral("规则：YYYYMMDD=日期（也可用 YYYYMM / YYMMDD 等）；XXX 或 ###=流水位数；其余为固定文字。")));

    next_ = new QLabel(this);
    next_->setStyleSheet(QStringLiteral("font-weight:600;"));
    form->addRow(QStringLiteral("下一条"), next_);

    highest_ = new QLabel(this);
    highest_->setObjectName(QStringLiteral("pageSub"));
    form->addRow(QStringLiteral("已用最大"), highest_);

    QHBoxLayout* sequenceRow = addFormRow(form, QStringLiteral("下一流水号"));
    nextSequence_ = new QSpinBox(this);
    // The upper limit has eight digits, matching the widest padding of paddedSequence().
    nextSequence_->setRange(1, 99999999);
    nextSequence_->setMaximumWidth(160);
    sequenceRow->addWidget(nextSequence_);
    QPushButton* fix = makeNamedButton(QStringLiteral("修正下一个编号"), QStringLiteral("secondary"), this);
    QPushButton* rescan = makeNamedButton(QStringLiteral("重新扫描计算"), QStringLiteral("secondary"), this);
    sequenceRow->addWidget(fix);
    sequenceRow->addWidget(rescan);
    sequenceRow->addStretch(1);

    recent_ = new QListWidget(this);
    recent_->setSelectionMode(QAbstractItemView::NoSelection);
    recent_->setMaximumHeight(140);
    form->addRow(QStringLiteral("最近合同号"), recent_);

    QPushButton* saveAll = new QPushButton(QStringLiteral("保存模式与流水"), this);
    form->addRow(saveAll);

    // Connected after the items are added, since adding the first one changes the index and would
    // store a mode during construction.
    connect(mode_, &QComboBox::currentIndexChanged, this, &ContractNumberGroup::onContractModeChanged);
    connect(savePattern, &QPushButton::clicked, this, &ContractNumberGroup::saveContractPattern);
    connect(fix, &QPushButton::clicked, this, &ContractNumberGroup::fixNextContractSequence);
    connect(rescan, &QPushButton::clicked, this, &ContractNumberGroup::rescanContractSequence);
    connect(saveAll, &QPushButton::clicked, this, &ContractNumberGroup::saveContractModeAndSequence);
}

void ContractNumberGroup::refresh()
{
    // Without the blocker, selecting the stored mode would run onContractModeChanged() and write
    // to the settings during a mere load.
    const QSignalBlocker blocker(mode_);
    const int index = mode_->findData(contractSequenceMode(*context_.settings));
    // A stored mode that matches neither entry is shown as the first one, but the setting itself
    // is left alone.
    mode_->setCurrentIndex(index < 0 ? 0 : index);
    modeKept_.reset(mode_->currentData().toString(), mode_->currentText());
    pattern_->setText(contractPatternTemplate(loadContractNumberPattern(*context_.settings)));
    patternKept_.reset(pattern_->text(), pattern_->text());
    refreshContractInfo();
}

// Needs an open book, as it reads both its database and its settings. It replaces the spin box
// value, so a typed number that has not been stored is lost here.
void ContractNumberGroup::refreshContractInfo()
{
    if (!next_ || !highest_ || !nextSequence_)
        return;
    const ContractNumberPreview preview = previewContractNumbers(context_.db->handle(), *context_.settings);
    next_->setText(preview.nextNumber.isEmpty() ? QStringLiteral("—") : preview.nextNumber);
    highest_->setText(preview.highestUsed <= 0 ? QStringLiteral("尚无已用合同号")
                                               : paddedSequence(preview.highestUsed, preview.width));
    // A preview below 1 is shown as 1. The kept value is then taken from the box itself, so any
    // limiting by its range does not count as an edit.
    nextSequence_->setValue(std::max(preview.nextSequence, 1));
    sequenceKept_.reset(nextSequence_->value(), nextSequence_->text());
    // Fills the pattern only when the field is blank, so text the user is still typing survives a
    // refresh.
    if (!preview.templateText.isEmpty() && pattern_->text().trimmed().isEmpty()) {
        pattern_->setText(preview.templateText);
        patternKept_.reset(pattern_->text(), pattern_->text());
    }

    recent_->clear();
    QList<RecentContractNumber> recent = recentContractNumbers(context_.db->handle(), 6);
    std::reverse(recent.begin(), recent.end()); // newest first
    // The four-argument arg() substitutes in one pass, so a "%1" inside a company name or subject
    // stays as text. left(10) keeps as many characters as a yyyy-MM-dd date has.
    for (const RecentContractNumber& r : std::as_const(recent))
        recent_->addItem(QStringLiteral("%1\u3000%2\u3000%3\u3000%4")
                             .arg(r.contractNo, r.orderTime.left(10), orDash(r.companyName), orDash(r.subject)));
    if (recent.isEmpty())
        recent_->addItem(QStringLiteral("（暂无）"));
}

// Choosing a mode stores it at once, without a button. The store comes before the refresh because
// the preview depends on the mode, and the kept value is reset so that the save button does not
// see an edit.
void ContractNumberGroup::onContractModeChanged()
{
    const QString mode = mode_->currentData().toString();
    setContractSequenceMode(*context_.settings, mode);
    modeKept_.reset(mode, mode_->currentText());
    if (mode == QLatin1String("global"))
        ensureContractSequence(context_.db->handle(), *context_.settings);
    refreshContractInfo();
}

void ContractNumberGroup::saveContractPattern()
{
    const std::optional<ContractNumberPattern> parsed = parseContractTemplate(pattern_->text());
    // On a failed parse nothing is stored and the typed text stays in the field for correction.
    if (!parsed) {
        showWarning(this, QStringLiteral("格式无效"),
                    QStringLiteral("请包含日期占位（如 YYYYMMDD）和流水占位（如 XXX 或 ###）。\n示例：HYYYYYMMDDYXXX"));
        return;
    }
    // The pattern as loaded goes back only when the user changed it: its stored form (a
    // spelling the loader normalises) stays.
    if (patternKept_.isEdited(pattern_->text()))
        saveContractNumberPattern(*context_.settings, *parsed);
    // The field is rewritten from the parsed pattern, so the user sees the template as it was
    // understood.
    const QString text = contractPatternTemplate(*parsed);
    pattern_->setText(text);
    patternKept_.reset(text, text);
    refreshContractInfo();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("合同号格式已更新为：\n%1").arg(text));
}

// The number must be stored before the refresh replaces the box. The message reads the box
// afterwards, so it quotes the preview's next number, which need not be the typed one.
void ContractNumberGroup::fixNextContractSequence()
{
    if (sequenceKept_.isEdited(nextSequence_->text()))
        setContractSequenceNext(*context_.settings, nextSequence_->value());
    refreshContractInfo();
    showInformation(this, QStringLiteral("已修正"),
                    QStringLiteral("下一个合同号序列已设为 %1。").arg(nextSequence_->value()));
}

// Stores the highest number found plus one, whatever was stored before, so it can also lower the
// sequence; hence the question with No as default. If the scan returns 0 at width 3, the message
// shows "000" and "001".
void ContractNumberGroup::rescanContractSequence()
{
    if (askQuestion(this, QStringLiteral("确认重新扫描"),
                    QStringLiteral("将扫描全部订单中的合同号，用实际最大序列号 +1 作为下一个编号。\n\n确定要重新扫描吗？"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Loaded from the settings, so a pattern typed but not yet saved has no part in the scan.
    const ContractNumberPattern pattern = loadContractNumberPattern(*context_.settings);
    const int highest = maxUsedContractSequence(context_.db->handle(), pattern);
    setContractSequenceNext(*context_.settings, highest + 1);
    refreshContractInfo();
    showInformation(this, QStringLiteral("扫描完成"),
                    QStringLiteral("已扫描全部订单，最大序列号: %1\n下一个合同号序列已设为 %2")
                        .arg(paddedSequence(highest, pattern.seqWidth), paddedSequence(highest + 1, pattern.seqWidth)));
}

void ContractNumberGroup::saveContractModeAndSequence()
{
    // The spin box shows the preview's next number (the larger of the stored one and the
    // highest used + 1, or today's in the per-date mode): storing it unedited would change
    // the global sequence.
    if (modeKept_.isEdited(mode_->currentText()))
        setContractSequenceMode(*context_.settings, mode_->currentData().toString());
    // Has to run before refreshContractInfo(), which would replace the typed number and reset its
    // kept value.
    if (sequenceKept_.isEdited(nextSequence_->text()))
        setContractSequenceNext(*context_.settings, nextSequence_->value());
    refreshContractInfo();
    showInformation(this, QStringLiteral("已保存"), QStringLiteral("合同号模式与流水已更新。"));
}

} // namespace tavrin
