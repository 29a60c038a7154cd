/*
 * Packs the access password question into a callable that returns its outcome; settings is
 * captured by reference and must outlive the callable.
 */
#include "customers/gui/RevealCompanyNameGuard.h"

#include "shell/gui/AccessGuardDialogs.h"

#include <QPointer>
#include <QWidget>

namespace tavrin {

std::function<bool()> revealCompanyNameGuard(SettingsService& settings, QWidget* parent)
{
    // Turns null if the widget is destroyed before the callable runs.
    QPointer<QWidget> guardedParent(parent);
    return [&settings, guardedParent]() {
        return requireAccessPassword(settings, guardedParent.data(), QStringLiteral("查看完整公司名称"));
    };
}

} // namespace tavrin
