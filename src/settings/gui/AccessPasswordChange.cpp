/*
 * Puts the current password in front of setting a new one: when the prompt returns false or the
 * typed text does not match, the function ends before askNewAccessPassword(), and only a mismatch
 * shows a warning.
 */
#include "settings/gui/AccessPasswordChange.h"

#include "shell/gui/AccessGuardDialogs.h"
#include "shell/gui/UserPrompts.h"

namespace tavrin {

bool changeAccessPasswordAskingCurrent(SettingsService& settings, QWidget* parent)
{
    if (hasAccessPassword(settings)) {
        QString typed;
        if (!askPasswordText(parent, QStringLiteral("访问验证"),
                             QStringLiteral("修改访问密码前需验证原密码。\n请输入访问密码："), &typed))
            return false;
        if (!accessPasswordMatches(settings, typed)) {
            showWarning(parent, QStringLiteral("验证失败"), QStringLiteral("访问密码错误。"));
            return false;
        }
    }
    return askNewAccessPassword(settings, parent);
}

} // namespace tavrin
