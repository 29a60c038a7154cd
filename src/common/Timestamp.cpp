/*
 * Formats the local clock to whole seconds, so quick calls can match.
 */
#include "common/Timestamp.h"

#include <QDateTime>

namespace tavrin {

QString nowTimestampString()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace tavrin
