#include "shell/gui/AppStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace tavrin {

AppStyle::AppStyle(QStyle* base)
    : QProxyStyle(base)
{
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

bool installAppStyle()
{
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    QApplication::setStyle(new AppStyle(fusion));
    return true;
}

} // namespace tavrin
