/*
 * Translates between the single source text stored for a customer and the name and note it stands
 * for. parseCustomerSource splits the text and customerSourceText joins it again, both using the
 * names from customerSourceNames.
 */
#include "customers/CustomerSourceText.h"

#include <QRegularExpression>

namespace tavrin {

namespace {

bool takesNote(const QString& name)
{
    return name == QStringLiteral("转介绍") || name == QStringLiteral("其他");
}

} // namespace

const QStringList& customerSourceNames()
{
    static const QStringList names{QStringLiteral("视频号"), QStringLiteral("抖音"), QStringLiteral("展会"),
                                   QStringLiteral("转介绍"), QStringLiteral("其他")};
    return names;
}

CustomerSourceChoice parseCustomerSource(const QString& text)
{
    const QString trimmed = text.trimmed();
    CustomerSourceChoice choice;
    choice.name = customerSourceNames().first();
    // The order of the list decides, not the order in the text: "展会、抖音" gives 抖音.
    for (const QString& name : customerSourceNames()) {
        if (trimmed.contains(name)) {
            choice.name = name;
            break;
        }
    }
    // Takes an ASCII or full-width colon and ends the note at the first comma or semicolon of
    // either width, or at 、. So "转介绍：张三，老客户" gives the note 张三.
    static const QRegularExpression notePattern(QStringLiteral("(?:转介绍|其他)[:：]\\s*([^、,，;；]*)"));
    const QRegularExpressionMatch match = notePattern.match(trimmed);
    if (match.hasMatch())
        choice.note = match.captured(1).trimmed();
    return choice;
}

QString customerSourceText(const QString& name, const QString& note)
{
    const QString n = note.trimmed();
    // A note given with another name is dropped.
    if (takesNote(name) && !n.isEmpty())
        return name + QLatin1Char(':') + n;
    return name;
}

} // namespace tavrin
