/*
 * Turns a text into its 64-character digest, an empty text included.
 */
#include "common/PasswordDigest.h"

#include <QCryptographicHash>

namespace tavrin {

QString hashAccessPassword(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace tavrin
