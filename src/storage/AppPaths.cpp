#include "storage/AppPaths.h"

#include "platform/UserFolders.h"

#include <QDir>

namespace tavrin {

AppPaths resolveAppPaths()
{
    AppPaths p;
    QString dataDir = qEnvironmentVariable("CORVELLO_DATA_DIR").trimmed();
    if (dataDir.isEmpty())
        dataDir = QDir(platform::localAppDataDir()).filePath(QStringLiteral("Corvello"));
    dataDir = QDir::cleanPath(QDir(dataDir).absolutePath());

    QDir dir(dataDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        p.startupError = QStringLiteral("无法创建数据目录：%1").arg(QDir::toNativeSeparators(dataDir));
        return p;
    }
    p.dataDir = dataDir;
    p.databasePath = dir.filePath(QStringLiteral("corvello.sqlite3"));
    p.attachmentsDir = dir.filePath(QStringLiteral("attachments"));
    p.logsDir = dir.filePath(QStringLiteral("logs"));
    p.runtimeDir = dir.filePath(QStringLiteral("运行数据"));
    p.activeBookId = QStringLiteral("main");
    p.activeBookName = QStringLiteral("公司帐套");
    for (const QString& side : {p.attachmentsDir, p.logsDir, p.runtimeDir})
        QDir().mkpath(side);
    return p;
}

} // namespace tavrin
