#include "shell/gui/AppStyle.h"

#include <QApplication>
#include <QCalendarWidget>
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

void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // A date box's calendar drops down over forms and cards of its own colour, so the style
    // sheet gives it a 1 px edge. Its month bar and days keep inside that edge; the calendar
    // counts its margins into the size it asks for, so no week row gets less room.
    if (qobject_cast<QCalendarWidget*>(widget)) {
        widget->setAttribute(Qt::WA_StyledBackground);
        widget->setContentsMargins(1, 1, 1, 1);
    }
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
