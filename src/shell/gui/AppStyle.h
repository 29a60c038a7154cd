#pragma once

#include <QProxyStyle>

namespace tavrin {

// The program's widget style: Fusion, without the platform's standard icons on dialog buttons
// (a red cross on 取消, a tick on 确定), which the style sheet's flat buttons were never meant
// to hold. Calendars keep a pixel round their contents for the edge the style sheet draws them.
// The items of lists and tables are laid out, and their focus frames drawn, as the style sheet
// in front of it says, selected or not. A closed drop-down too narrow for its choice ends it in
// "…" rather than cutting it.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit AppStyle(QStyle* base);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
};

// Makes AppStyle over Fusion the application style; false (and the default style stays) when
// Fusion is not there.
bool installAppStyle();

} // namespace tavrin
