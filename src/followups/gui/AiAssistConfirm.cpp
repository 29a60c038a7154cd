/*
 * Asks the user to confirm an AI request in a modal dialog that offers style tags, a free
 * requirement and a cost estimate. The caller's request is edited in place: the widgets are
 * collected into it before an estimate and again on acceptance. Accepting stores the choices in
 * the settings and asks for a last estimate. Waiting can let the parent delete the dialog, so its
 * pointer is tested after each wait before a widget is touched.
 */
#include "followups/gui/AiAssistConfirm.h"

#include "followups/AiPowerClient.h"
#include "followups/AiPowerText.h"
#include "shell/ThemeEngine.h"
#include "storage/SettingsService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kStyleTagsKey = QStringLiteral("ai_assist_last_style_tags_v1");
const QString kCustomReqKey = QStringLiteral("ai_assist_last_custom_req_v1");

} // namespace

QStringList aiAssistStyleTags()
{
    // A text is both the caption and the value put into the request, and a tag is preselected by
    // equal text.
    return {QStringLiteral("简洁版"), QStringLiteral("拟人"), QStringLiteral("真人"), QStringLiteral("走心"),
            QStringLiteral("日常"),   QStringLiteral("专业"), QStringLiteral("催单"), QStringLiteral("温和")};
}

bool confirmAiAssist(QWidget* parent, SettingsService& settings, const AiPowerClient& client,
                     AiAssistRequest& request, AiEstimate* estimate)
{
    // On the heap: an estimate waits in a nested event loop, and the dialog must not be
    // touched after its parent went away meanwhile.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("确认使用 AI 帮写"));
    dialog->setModal(true);
    dialog->resize(520, 460);
    dialog->setStyleSheet(ThemeEngine::currentStyleSheet());

    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(10);
    const QString purpose = request.customerReply.trimmed().isEmpty()
                                ? QStringLiteral("，生成三条可选促单话术")
                                : QStringLiteral("，并针对「客户回复」生成自动回复话术");
    auto* intro = new QLabel(QStringLiteral("将综合客户基本信息、沟通记录、订单信息") + purpose + QStringLiteral("。"), dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* tagsCaption = new QLabel(QStringLiteral("风格 / 限制（可多选，也可自定义）"), dialog);
    tagsCaption->setObjectName(QStringLiteral("pageSub"));
    layout->addWidget(tagsCaption);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    QList<QToolButton*> tagButtons;
    const QStringList tags = aiAssistStyleTags();
    for (int i = 0; i < tags.size(); ++i) {
        auto* b = new QToolButton(dialog);
        b->setText(tags.at(i));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QToolButton{padding:4px 10px;border:1px solid #cfd8e6;border-radius:12px;background:#fff;color:#334155;}"
            "QToolButton:checked{background:#2d59bd;color:#fff;border-color:#2d59bd;}"));
        // Done before the toggled signals are connected, so preselecting starts no estimate. A
        // requested tag that is not in the list gets no button and drops out at the first collect.
        b->setChecked(request.styleTags.contains(tags.at(i)));
        // Four to a row: index 5 lands in row 1, column 1.
        grid->addWidget(b, i / 4, i % 4);
        tagButtons << b;
    }
    layout->addLayout(grid);

    auto* custom = new QLineEdit(dialog);
    custom->setPlaceholderText(QStringLiteral("自定义限制，如：不提价格、控制在80字内、用方言…"));
    custom->setText(request.customRequirements);
    layout->addWidget(custom);
    auto* estimateLabel = new QLabel(QStringLiteral("正在预估算力…"), dialog);
    estimateLabel->setWordWrap(true);
    layout->addWidget(estimateLabel);
    auto* warning = new QLabel(dialog);
    warning->setWordWrap(true);
    warning->setStyleSheet(
        QStringLiteral("color:%1;").arg(ThemeEngine::readableTone(ThemeEngine::currentTokens(), QStringLiteral("#b42318"))));
    warning->hide();
    layout->addWidget(warning);
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    // Reads the widgets, so it may run only while the dialog exists.
    auto collect = [&request, tagButtons, custom] {
        request.styleTags.clear();
        for (QToolButton* b : tagButtons)
            if (b->isChecked())
                request.styleTags << b->text();
        request.customRequirements = custom->text().trimmed();
    };
    // A later refresh started while an earlier one still waits wins; the earlier answer is dropped.
    auto run = std::make_shared<int>(0);
    // Holds request and client by reference. That works because the connections end with the
    // dialog, which is gone before this function returns.
    auto refresh = [=, &request, &client] {
        if (!dialog)
            return;
        collect();
        // The first call takes 1 and waits; a toggle meanwhile makes the counter 2, so the first
        // answer no longer matches and is dropped.
        const int mine = ++*run;
        estimateLabel->setText(QStringLiteral("正在预估算力…"));
        warning->hide();
        // Lets the waiting text be painted; with user input left out, a click can't start another
        // refresh at this point.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A copy, because a later refresh may change the request while this estimate waits.
        const AiAssistRequest asked = request;
        const AiEstimate e = client.estimate(asked);
        if (!dialog || mine != *run)
            return;
        // An answer that is not ok but has a positive figure is still shown; without one the
        // message takes its place.
        if (!e.ok && !(e.estimatedPower > 0)) {
            estimateLabel->setText(e.message.isEmpty() ? QStringLiteral("预估失败，请检查网络") : e.message);
            return;
        }
        estimateLabel->setText(QStringLiteral("预估约 %1 算力\n当前剩余 %2 算力\n确认后执行；实际按算力扣减，通常低于预估。")
                                   .arg(formatPower(e.estimatedPower), formatPower(e.remaining)));
        // A low balance only warns; the OK button stays usable.
        if (!e.enough) {
            warning->setText(QStringLiteral("当前余额低于预估，仍可尝试；若实际超出将扣尽余额并返回结果。"));
            warning->show();
        }
    };
    for (QToolButton* b : tagButtons)
        QObject::connect(b, &QToolButton::toggled, dialog, [refresh] { refresh(); });
    // Fires on Enter or when the field loses focus, not on each key, which keeps the number of
    // estimates down.
    QObject::connect(custom, &QLineEdit::editingFinished, dialog, [refresh] { refresh(); });

    // Runs before exec(), so the dialog opens with the first estimate's outcome in place.
    refresh();
    if (!dialog)
        return false;
    // Taken after the first refresh, so it holds the collected tags and the trimmed requirement;
    // cancelling goes back to these.
    const AiAssistRequest before = request;
    const int answer = dialog->exec();
    if (!dialog)
        return false;
    if (answer != QDialog::Accepted) {
        request.styleTags = before.styleTags;
        request.customRequirements = before.customRequirements;
        delete dialog;
        return false;
    }
    // Must come before the delete, as it reads the widgets. It picks up the final state even if
    // the last refresh did not.
    collect();
    delete dialog;
    settings.setString(kStyleTagsKey, request.styleTags.join(QLatin1Char(',')));
    settings.setString(kCustomReqKey, request.customRequirements);
    // The figure last shown may belong to earlier choices, so the caller gets one for the final
    // request. Its outcome does not change the result: the user's consent alone gives true.
    const AiEstimate confirmed = client.estimate(request);
    if (estimate)
        *estimate = confirmed;
    return true;
}

} // namespace tavrin
