#include "shell/gui/AppStyle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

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

namespace {

// The parts of an item that its padding moves. Not its focus frame: that goes round the item,
// clear of the text inside the padding.
bool isItemPart(QStyle::SubElement element)
{
    return element == QStyle::SE_ItemViewItemText || element == QStyle::SE_ItemViewItemDecoration
        || element == QStyle::SE_ItemViewItemCheckIndicator;
}

// Set while the style sheet in front of this style is asked, which hands the items without
// padding back here.
thread_local bool askingSheet = false;

} // namespace

QRect AppStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    // Qt's style-sheet style lays out the items it paints itself (those with a background rule:
    // the selected ones) inside the sheet's ::item padding, and hands every other item to this
    // style, which knows nothing of the padding: the text would jump by the padding and lose
    // that width the moment its row is selected. So every item is laid out as the sheet does.
    if (isItemPart(element) && widget && widget->style() != this && !askingSheet) {
        const QScopedValueRollback asking(askingSheet, true);
        return widget->style()->subElementRect(element, option, widget);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

void AppStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                             const QString& text, QPalette::ColorRole textRole) const
{
    // The choice shown in a closed drop-down is drawn here, by the style sheet and by Fusion
    // alike; neither shortens it to its field.
    const auto* combo = dynamic_cast<const QComboBox*>(painter ? painter->device() : nullptr);
    if (combo && !combo->isEditable() && !text.contains(QLatin1Char('\n'))) {
        const QString shown = QFontMetrics(painter->font()).elidedText(text, Qt::ElideRight, rect.width());
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, shown, textRole);
        return;
    }
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // The focus frame of an item the sheet hands here (one it does not paint itself: not
    // selected) is the sheet's to draw, as it is for the items it paints: its outline rule
    // (none, in the program's sheets) holds for every item of the view.
    if (element == PE_FrameFocusRect && option && (option->state & State_Item) && widget && widget->style() != this
        && !askingSheet) {
        const QScopedValueRollback asking(askingSheet, true);
        widget->style()->drawPrimitive(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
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
