#pragma once

// Test helpers of the self-update tests: ZIP packages built by Python's zipfile (so symlink
// and device members can be written), install-root checksums and a version executable.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>

namespace tavrin::test {

struct PackageMember
{
    QString name;
    QByteArray data; // for a symlink: its target
    QString kind = QStringLiteral("file"); // "file", "exec", "symlink", "chardev"
};

// Writes the members with /usr/bin/python3's zipfile; true on success.
inline bool writePackage(const QString& path, const QList<PackageMember>& members)
{
    QJsonArray list;
    for (const PackageMember& m : members)
        list.append(QJsonObject{{"name", m.name}, {"data", QString::fromLatin1(m.data.toBase64())}, {"kind", m.kind}});
    const QString script = QStringLiteral(R"(
import base64, json, sys, zipfile
modes = {"file": 0o100644, "exec": 0o100755, "symlink": 0o120777, "chardev": 0o020644}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for m in json.loads(sys.stdin.read()):
        info = zipfile.ZipInfo(m["name"])
        info.create_system = 3
        info.external_attr = modes[m["kind"]] << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, base64.b64decode(m["data"]))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForStarted())
        return false;
    python.write(QJsonDocument(list).toJson());
    python.closeWriteChannel();
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// A version executable that leaves a marker file beside itself when started.
inline QByteArray markerProgram()
{
    return QByteArrayLiteral("#!/bin/sh\necho started > \"$(dirname \"$0\")/started.marker\"\n");
}

// Path -> SHA-256 (or "link:target", "dir") of everything below root, _updates left out.
inline QMap<QString, QString> treeChecksums(const QString& root)
{
    QMap<QString, QString> sums;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (rel == QLatin1String("_updates") || rel.startsWith(QLatin1String("_updates/")))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            sums.insert(rel, QStringLiteral("link:") + info.symLinkTarget());
        } else if (info.isDir()) {
            sums.insert(rel, QStringLiteral("dir"));
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            sums.insert(rel, QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
        }
    }
    return sums;
}

inline QString sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace tavrin::test
