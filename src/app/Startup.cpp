/*
 * Finds the program folder and tests whether Qt's SQLite driver can be used, in the order the
 * start needs it. The folder that prepareRuntime finds goes to loadSqlitePlugin, and once the
 * driver is available checkSqliteLibraryMatch asks it for its version over a throwaway connection.
 * Each step reports through its returned text, where empty means success.
 */
#include "app/Startup.h"

#include "platform/ProgramFolder.h"
#include "platform/SqlDriverFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QStringList>

#include <sqlite3.h>

namespace tavrin {

QString prepareRuntime(QString* programFolder)
{
    // Binds the SQLite library when the process loads; the value is not needed.
    (void)sqlite3_libversion();

    const QString exe = platform::executablePath();
    const QString folder = exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
    if (folder.isEmpty())
        return QStringLiteral("无法定位程序目录");
    // When the folder is unknown the caller's string stays untouched, so an empty string tells it
    // to look for the folder itself.
    if (programFolder)
        *programFolder = folder;

    // Prepend, never replace: Qt's own plugin folder must stay on the list or no
    // platform, TLS or SQLite plugin loads.
    QCoreApplication::addLibraryPath(folder);

    QStringList missing;
    if (platform::findSqliteDriverPlugin(folder).isEmpty())
        missing << QStringLiteral("sqldrivers/") + platform::sqliteDriverFileName();
    // SQLite itself is linked into the program, so it cannot be missing here.
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("安装目录缺少：%1\n目录：%2")
        .arg(missing.join(QStringLiteral("、")), QDir::toNativeSeparators(folder));
}

QString loadSqlitePlugin(const QString& programFolder)
{
    QString path = platform::findSqliteDriverPlugin(programFolder);
    // With nothing found, the expected path is tried anyway, so the error text can name a concrete
    // file.
    if (path.isEmpty())
        path = QDir(programFolder).filePath(QStringLiteral("sqldrivers/") + platform::sqliteDriverFileName());
    QPluginLoader loader(path);
    // The plugin stays in memory after the loader is destroyed: only an explicit unload() would
    // release it.
    if (loader.isLoaded() || loader.load())
        return QString();
    return QStringLiteral("加载 qsqlite 失败：%1\n路径：%2")
        .arg(loader.errorString(), QDir::toNativeSeparators(path));
}

QString sqliteLibraryMismatch(const QString& linkedVersion, const QString& driverVersion)
{
    // Two empty versions do not match either, since two unknowns prove nothing.
    if (!linkedVersion.isEmpty() && linkedVersion == driverVersion)
        return QString();
    return QStringLiteral("SQLite 库版本不一致：程序使用 %1，数据库驱动使用 %2")
        .arg(linkedVersion, driverVersion.isEmpty() ? QStringLiteral("未知") : driverVersion);
}

QString checkSqliteLibraryMatch()
{
    QString driverVersion;
    // A fresh UUID keeps this connection from replacing one already registered under the same
    // name.
    const QString name = QStringLiteral("tavrin_libcheck_%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        // A failed open or query leaves driverVersion empty, which is then reported as a mismatch.
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next())
                driverVersion = q.value(0).toString();
            q.finish();
            db.close();
        }
    }
    // The connection and its query are out of scope by now; removing a connection still in use
    // makes Qt warn and breaks its queries.
    QSqlDatabase::removeDatabase(name);
    return sqliteLibraryMismatch(QString::fromLatin1(sqlite3_libversion()), driverVersion);
}

} // namespace tavrin
