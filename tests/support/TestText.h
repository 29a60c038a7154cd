#pragma once

#include <QDateTime>
#include <QString>

namespace tavrin::test {

// Short forms for data tables: Qt Test's columns want QString, not const char*.
inline QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A local time written as "yyyy-MM-dd HH:mm:ss".
inline QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace tavrin::test
