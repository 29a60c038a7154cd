#pragma once

#include <QString>
#include <QStringList>

namespace tavrin {

// The five sources a customer can come from, in the order in which a stored text is matched.
const QStringList& customerSourceNames();

// What a stored source text means: the chosen name and the note that 转介绍 or 其他 carries.
struct CustomerSourceChoice
{
    QString name;
    QString note;
};

// "转介绍:张三" -> 转介绍 / 张三; a text that merely contains a name selects it with no note;
// a text with none of the names is 视频号.
CustomerSourceChoice parseCustomerSource(const QString& text);

// The stored form: the name, plus ":" and the trimmed note for 转介绍 and 其他.
QString customerSourceText(const QString& name, const QString& note);

} // namespace tavrin
