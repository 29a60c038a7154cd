/*
 * Modal dialogs that ask for, set and store the access password and the report user name. Each
 * function builds its dialog on the stack, runs it, checks the input and hands it to the
 * AccessGuard functions, which do the comparing and storing. requireAccessPassword leads into
 * askNewAccessPassword when no password is set, so its result then depends on that dialog. The
 * bool results tell the caller whether to go on or whether something was stored; runFirstUseSetup
 * reports nothing back.
 */
#include "shell/gui/AccessGuardDialogs.h"

#include "shell/AccessGuard.h"
#include "storage/CustomersService.h"
#include "storage/SettingsService.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The parent owns the field, so callers keep a plain pointer that stays valid as long as their
// dialog does.
QLineEdit* passwordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Works in three stages: is a password set, is the check skipped today, and only then the password
// dialog. Cancelling that dialog returns false without a message, while a wrong password is
// reported first.
bool requireAccessPassword(SettingsService& settings, QWidget* parent, const QString& actionText)
{
    if (!hasAccessPassword(settings)) {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("设置访问密码"),
            actionText
                + QStringLiteral("\n\n当前还没有设置访问密码。是否现在设置？\n\n"
                                 "设置后将用于查看/修改客户、删除客户、查看订单等敏感操作。"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // A password stored here lets the action go ahead at once, without being asked for again.
        // Cancelling the new-password dialog or failing its checks returns false, so the action
        // does not run.
        if (answer == QMessageBox::Yes)
            return askNewAccessPassword(settings, parent);
        QMessageBox::warning(parent, QStringLiteral("未设置密码"),
                             QStringLiteral("本次继续操作，但访问密码保护尚未启用。"));
        return true;
    }
    // Taken once and used for both the lookup and the store. If the dialog is opened at 23:59 and
    // confirmed at 00:01, the skip is stored for the day that has just ended, and the next action
    // asks again.
    const QDate today = QDate::currentDate();
    if (accessCheckSkippedOn(settings, today))
        return true;

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("访问验证"));
    dialog.resize(420, 200);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(wrappedLabel(actionText + QStringLiteral("\n请输入访问密码："), &dialog));
    QLineEdit* password = passwordEdit(&dialog);
    layout->addWidget(password);
    auto* skipToday = new QCheckBox(QStringLiteral("今日不再验证（至当日 24 点前有效）"), &dialog);
    layout->addWidget(skipToday);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // The button box only emits signals; these connections are what close the dialog and set the
    // result that exec() returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    password->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // There is one attempt per call: a wrong password ends it with false, and the user has to
    // start the action again. The skip box is read only after this check, so a failed attempt
    // never stores a skip.
    if (!accessPasswordMatches(settings, password->text())) {
        QMessageBox::warning(parent, QStringLiteral("验证失败"), QStringLiteral("访问密码错误。"));
        return false;
    }
    // A skip that could not be stored only means the next action asks again.
    if (skipToday->isChecked())
        skipAccessCheckOn(settings, today);
    return true;
}

// The fields are checked once, after the dialog has closed. Any failure returns false and loses
// what was typed, unlike the loop in runFirstUseSetup.
bool askNewAccessPassword(SettingsService& settings, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("设置访问密码"));
    dialog.resize(420, 220);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(wrappedLabel(
        QStringLiteral("访问密码用于查看/修改客户、删除、订单等敏感操作。至少 4 位。"), &dialog));
    // Created without a parent; addLayout below passes it to the dialog's layout, which then owns
    // it.
    auto* form = new QFormLayout;
    QLineEdit* first = passwordEdit(&dialog);
    QLineEdit* second = passwordEdit(&dialog);
    form->addRow(QStringLiteral("新密码"), first);
    form->addRow(QStringLiteral("确认密码"), second);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Blanks count: the password is stored exactly as typed.
    if (first->text().size() < kMinAccessPasswordLength) {
        QMessageBox::warning(parent, QStringLiteral("提示"), QStringLiteral("访问密码至少 4 位。"));
        return false;
    }
    // Compared after the length, so two short entries that also differ get only the length
    // message.
    if (first->text() != second->text()) {
        QMessageBox::warning(parent, QStringLiteral("提示"), QStringLiteral("两次输入不一致。"));
        return false;
    }
    if (!storeAccessPassword(settings, first->text())) {
        QMessageBox::warning(parent, QStringLiteral("保存失败"),
                             QStringLiteral("访问密码未能保存，原密码保持不变。"));
        return false;
    }
    QMessageBox::information(parent, QStringLiteral("完成"), QStringLiteral("访问密码已保存，请牢记。"));
    return true;
}

bool editReportUserName(SettingsService& settings, QWidget* parent)
{
    bool ok = false;
    const QString stored = settings.getString(QStringLiteral("report_user_name_v1")).value_or(QString());
    const QString entered = QInputDialog::getText(parent, QStringLiteral("修改用户名（署名）"),
                                                  QStringLiteral("用于日报汇报人、主页显示与回款表署名："),
                                                  QLineEdit::Normal, stored, &ok);
    // The flag tells Cancel apart from an empty entry: Cancel ends silently, an empty entry gets a
    // warning.
    if (!ok)
        return false;
    // Trimming serves this test only: a name of blanks alone is refused, but blanks around a real
    // name are passed on to storeReportUserName.
    if (entered.trimmed().isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("提示"), QStringLiteral("用户名不能为空。"));
        return false;
    }
    if (!storeReportUserName(settings, entered)) {
        QMessageBox::warning(parent, QStringLiteral("保存失败"), QStringLiteral("用户名未能保存。"));
        return false;
    }
    return true;
}

void runFirstUseSetup(SettingsService& settings, CustomersService& customers, QWidget* parent)
{
    if (!needsFirstUseSetup(settings, customers))
        return;

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("首次使用 - 设置用户名与访问密码"));
    dialog.resize(480, 300);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(wrappedLabel(QStringLiteral("建议先完成基础设置：\n· 用户名：日报汇报人 / 主页显示\n"
                                                  "· 访问密码：敏感操作保护"),
                                   &dialog));
    auto* form = new QFormLayout;
    auto* userName = new QLineEdit(&dialog);
    QLineEdit* password = passwordEdit(&dialog);
    QLineEdit* confirm = passwordEdit(&dialog);
    form->addRow(QStringLiteral("用户名（署名）"), userName);
    form->addRow(QStringLiteral("访问密码"), password);
    form->addRow(QStringLiteral("确认密码"), confirm);
    layout->addLayout(form);
    // "跳过" ends the setup without storing anything. It is a button of its own with the
    // reject role: the standard Ignore button would run the checks like Save, and the
    // application's button texts would rename it at every show.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save, &dialog);
    buttons->addButton(QStringLiteral("跳过"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The same dialog object is run again after each problem, which is why the fields keep their
    // text. The loop ends when both values are stored or when the dialog is rejected, by the skip
    // button or by closing it.
    while (dialog.exec() == QDialog::Accepted) {
        QString problem;
        // Only the first problem is shown per round. With everything left empty the user is asked
        // for the name first, and for the password after the next Save.
        if (userName->text().trimmed().isEmpty())
            problem = QStringLiteral("请填写用户名。");
        else if (password->text().size() < kMinAccessPasswordLength)
            problem = QStringLiteral("访问密码至少 4 位。");
        else if (password->text() != confirm->text())
            problem = QStringLiteral("两次密码不一致。");
        if (!problem.isEmpty()) {
            QMessageBox::warning(&dialog, QStringLiteral("提示"), problem);
            continue; // shown again with what was typed
        }
        // Name and password go into one call, so a failure is reported for both and the user can
        // press Save again.
        if (!storeFirstUseSetup(settings, userName->text(), password->text())) {
            QMessageBox::warning(&dialog, QStringLiteral("保存失败"), QStringLiteral("用户名与访问密码未能保存，请重试。"));
            continue;
        }
        QMessageBox::information(parent, QStringLiteral("完成"), QStringLiteral("用户名与访问密码已保存。"));
        return;
    }
}

} // namespace tavrin
