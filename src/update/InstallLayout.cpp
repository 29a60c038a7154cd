/*
 * Derives the portable installation's root from the location of the executable and manages what
 * hangs off it: the download folder and the file naming the current version. The root found by
 * portableInstallRoot is the default base for upgradeDownloadDir, while the version file functions
 * work in whatever root the caller passes. The writer stores the folder name as given, so a name
 * is checked by versionFolderName beforehand.
 */
#include "update/InstallLayout.h"

#include "common/ErrorText.h"
#include "update/UpgradeEnvironment.h"
#include "update/VersionRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

namespace tavrin {

std::optional<QString> portableInstallRoot(const QString& explicitRoot)
{
    const QString given = explicitRoot.trimmed();
    if (!given.isEmpty())
        return QDir::cleanPath(QFileInfo(given).absoluteFilePath());

    const QString exe = upgradeExecutablePath();
    if (exe.isEmpty())
        return std::nullopt;
    const QDir exeDir = QFileInfo(exe).absoluteDir();
    const QString exeDirPath = QDir::cleanPath(exeDir.absolutePath());
    const QString name = exeDir.dirName();
    const QFileInfo parent(exeDirPath + QStringLiteral("/.."));
    const QString parentName = QFileInfo(QDir::cleanPath(parent.absoluteFilePath())).fileName();

    // The usual layout: /opt/app/versions/v1.2/tavrin has folder "v1.2" under "versions", so two
    // levels up gives /opt/app.
    if (name.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)
        && parentName.compare(QLatin1String("versions"), Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(exeDirPath + QStringLiteral("/../.."));
    if (name.compare(QLatin1String("versions"), Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(exeDirPath + QStringLiteral("/.."));
    // An executable lying beside "versions" already stands in the root.
    if (QFileInfo(exeDirPath + QStringLiteral("/versions")).isDir())
        return exeDirPath;
    // Tested after the layout checks, so an installation with a "versions" folder is still
    // recognised below a path containing "/build".
    if (exeDirPath.contains(QLatin1String("/build"), Qt::CaseInsensitive)
        || exeDirPath.contains(QLatin1String("\\build"), Qt::CaseInsensitive))
        return std::nullopt;
    return exeDirPath;
}

QString upgradeDownloadDir(const QString& root)
{
    QString base = root;
    if (base.isEmpty())
        base = portableInstallRoot().value_or(QString());
    if (!base.isEmpty()) {
        const QString dir = QDir::cleanPath(QFileInfo(base).absoluteFilePath() + QStringLiteral("/_updates"));
        if (QDir().mkpath(dir))
            return dir;
    }
    // Reached when no root is known or when "_updates" could not be created there.
    const QString fallback = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/TavrinCRM_Updates"));
    QDir().mkpath(fallback);
    return fallback;
}

QString readCurrentVersionFile(const QString& root)
{
    QFile file(QDir(root).filePath(QString::fromUtf8(kCurrentVersionFileName)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString version = normalizeVersion(in.readLine());
        if (!version.isEmpty())
            return version;
    }
    return {};
}

bool writeCurrentVersionFile(const QString& root, const QString& versionFolder, QString* error)
{
    QSaveFile file(QDir(root).filePath(QString::fromUtf8(kCurrentVersionFileName)));
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorText(error, QStringLiteral("无法写入当前版本文件"));
        return false;
    }
    // A failed write needs no check here: QSaveFile remembers it and commit() then returns false,
    // leaving the previous file in place.
    file.write(versionFolder.toUtf8() + '\n');
    if (!file.commit()) {
        setErrorText(error, QStringLiteral("无法写入当前版本文件"));
        return false;
    }
    return true;
}

QString versionFolderName(const QString& version)
{
    QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        v.remove(0, 1);
    // One to six dot-separated numbers, then an optional suffix starting with a letter: "
    // V1.2.3-beta1 " becomes "v1.2.3-beta1", while "1.2/x" gives "". Trimming first matters, as
    // "$" would also match before a final newline.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,5}(-?[A-Za-z][A-Za-z0-9]{0,15})?$"));
    if (!plain.match(v).hasMatch())
        return {};
    return QLatin1Char('v') + v;
}

} // namespace tavrin
