/*
 * Fetches an upgrade package into a local file and computes its checksum. upgradePackageTargetPath
 * picks the destination, downloadUpgradePackage streams the data into a ".part" file beside it and
 * renames that once complete, and fileSha256 hashes a finished file. The download does not verify
 * the content itself, so comparing the digest is a separate step for the caller. Failures come
 * back as empty strings, with a text in the error argument for the download.
 */
#include "update/PackageDownload.h"

#include "common/AppInfo.h"
#include "common/ErrorText.h"
#include "common/Http.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace tavrin {

QString upgradePackageFileName(const QString& url, const QString& version)
{
    // Decoding happens before the split, so an encoded slash separates too: "a%2Fb.zip" yields
    // "b.zip". The query is not part of path().
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    const QString name = path.section(QLatin1Char('/'), -1);
    // Rejecting a leading dot covers "." and ".." as well as hidden files.
    bool usable = !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('\\'));
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0x7F)) {
            usable = false;
            break;
        }
    }
    if (usable)
        return name;
    QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        v.remove(0, 1);
    return QString::fromLatin1(kFallbackPackageName).arg(v);
}

QString upgradePackageTargetPath(const QString& downloadDir, const QString& url, const QString& version)
{
    const QString dir = QDir::cleanPath(QFileInfo(downloadDir).absoluteFilePath());
    const QString target = QDir::cleanPath(dir + QLatin1Char('/') + upgradePackageFileName(url, version));
    // The fallback name contains the version text unchecked; a slash in it would lead to another
    // folder, and such a target is refused.
    if (QFileInfo(target).absolutePath() != dir)
        return {};
    return target;
}

// Blocks the caller in a local event loop, during which other events of this thread are still
// handled. Returns targetPath on success.
QString downloadUpgradePackage(const QString& url, const QString& targetPath, QString* error,
                               const DownloadProgressFn& progress, int timeoutMs)
{
    // A package is code the program will run: only from https, or this machine in tests.
    if (!isTlsOrLoopbackUrl(url)) {
        setErrorText(error, QStringLiteral("升级包下载地址无效（仅支持 https）"));
        return {};
    }
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    // Lying in the target's folder keeps the final rename within one directory. A leftover from an
    // earlier attempt is dropped, as downloads are not resumed.
    const QString partPath = targetPath + QStringLiteral(".part");
    QFile::remove(partPath);

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("User-Agent", QByteArrayLiteral("TavrinCRM/") + appVersion().toUtf8());
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Cache-Control", "no-cache");
    // The check above sees just the first address; this policy refuses redirects from https to
    // http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setErrorText(error, QStringLiteral("无法写入临时文件"));
        return {};
    }

    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is destroyed first; the manager would otherwise
    // delete it as its child and the pointer would delete it again.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool writeFailed = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Writing each chunk as it arrives avoids holding the whole package in memory. A short write
    // is only noted here and handled after the transfer ends.
    QObject::connect(reply.get(), &QIODevice::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (part.write(chunk) != chunk.size())
            writeFailed = true;
    });
    if (progress) {
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                         [&progress](qint64 received, qint64 total) { progress(received, total); });
    }
    // Limits the whole transfer, not the pauses in it: arriving data does not restart the timer.
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    if (!reply->isFinished()) {
        // abort() emits finished, so the handlers are detached before the file is closed and
        // removed.
        reply->disconnect();
        reply->abort();
        part.close();
        part.remove();
        setErrorText(error, QStringLiteral("下载超时"));
        return {};
    }
    // Picks up bytes that no readyRead call has consumed.
    const QByteArray rest = reply->readAll();
    if (part.write(rest) != rest.size())
        writeFailed = true;
    part.close();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and is judged by its error alone.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status > 299))) {
        QString text = reply->errorString();
        if (reply->error() == QNetworkReply::NoError)
            text = QStringLiteral("HTTP %1").arg(status);
        part.remove();
        setErrorText(error, text);
        return {};
    }
    if (writeFailed) {
        part.remove();
        setErrorText(error, QStringLiteral("无法写入临时文件"));
        return {};
    }
    // QFile::rename does not replace an existing file. exists() follows links and is false for a
    // broken one, hence the isSymLink() test.
    if (QFileInfo::exists(targetPath) || QFileInfo(targetPath).isSymLink())
        QFile::remove(targetPath);
    if (!QFile::rename(partPath, targetPath)) {
        QFile::remove(partPath);
        setErrorText(error, QStringLiteral("无法保存安装包"));
        return {};
    }
    // Ends on received equal to total, even if the server never announced a length and total was
    // -1 until now.
    if (progress) {
        const qint64 size = QFileInfo(targetPath).size();
        progress(size, size);
    }
    return targetPath;
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through to its end; a read error gives "" just as a failed open does, so an
    // empty result must not pass as a digest.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace tavrin
