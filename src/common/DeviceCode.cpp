/*
 * Works out an identifier that stays the same between runs, preferring the system's machine id and
 * falling back to a stored random UUID.
 */
#include "common/DeviceCode.h"

#include "common/SafeFileWriter.h"
#include "platform/UserFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QUuid>

namespace tavrin {

QString deviceCodeFrom(const QByteArray& machineId, const QString& storeDir)
{
    const QByteArray id = machineId.trimmed();
    if (!id.isEmpty())
        return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex());

    const QString path = QDir(storeDir).filePath(QStringLiteral("device_id"));
    {
        // This scope closes the file before the same path is written below.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString stored = QString::fromLatin1(file.readAll()).trimmed();
            // Unreadable or damaged content parses to a null UUID and is replaced by a fresh one.
            if (!QUuid::fromString(stored).isNull())
                return stored;
        }
    }
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(storeDir);
    // An unsaved UUID would differ on the next run, so none is returned.
    if (!writeFileSafely(path, fresh.toLatin1()))
        return {};
    return fresh;
}

// An empty result is also kept until the process ends.
QString deviceCode()
{
    // Stable for the process even if the folder later becomes unwritable.
    static const QString code = deviceCodeFrom(
        QSysInfo::machineUniqueId(), QDir(platform::localAppDataDir()).filePath(QStringLiteral("Corvello")));
    return code;
}

} // namespace tavrin
