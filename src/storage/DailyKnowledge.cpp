/*
 * Supplies one reminder text at a time from a plain text list, stepping through it in order and
 * starting over at the end. The path of a list file is found first, its text is read and split
 * into items, and the next item is picked by a cursor kept in the settings. The on/off switch is
 * stored there too, but picking an item does not consult it, so callers have to check it
 * themselves.
 */
#include "storage/DailyKnowledge.h"

#include "common/SafeFileWriter.h"
#include "platform/ProgramFolder.h"
#include "storage/SettingsService.h"
#include "storage/StorageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavrin {

namespace {
const QString kEnabledKey = QStringLiteral("startup_knowledge_enabled_v1");
const QString kCursorKey = QStringLiteral("startup_knowledge_cursor_v1");
const QString kFileName = QStringLiteral("每日知识提醒清单.txt");
} // namespace

bool isDailyKnowledgeEnabled(const SettingsService& settings)
{
    return settings.getBool(kEnabledKey, true);
}

void setDailyKnowledgeEnabled(SettingsService& settings, bool enabled)
{
    if (!settings.setBool(kEnabledKey, enabled))
        qCWarning(lcStorage) << "daily knowledge: the switch could not be stored";
}

// Candidates are tried in order, so a list in firstFolder wins over one in secondFolder, and both
// win over the program's folder. An empty programFolder means the folder of the running
// executable.
QString findKnowledgeFile(const QString& firstFolder, const QString& secondFolder, const QString& programFolder)
{
    const QString program = programFolder.isEmpty() ? QFileInfo(platform::executablePath()).absolutePath() : programFolder;
    const QString assets = QStringLiteral("assets/") + kFileName;
    const QStringList candidates = {
        QDir(firstFolder).filePath(kFileName),
        QDir(secondFolder).filePath(kFileName),
        QDir(secondFolder).filePath(assets),
        QDir(program).filePath(kFileName),
        QDir(program).filePath(assets),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::toNativeSeparators(candidate);
    }
    // With no list anywhere, the path in firstFolder is still returned, so a result does not prove
    // that the file exists.
    return QDir::toNativeSeparators(candidates.first());
}

// An unreadable file gives the same empty text as an empty one, which parses to no items.
QString readKnowledgeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark is not white space, so left in place it would make the parser take a first
    // line starting with 【001】 for a title and drop that item.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool writeKnowledgeFile(const QString& path, const QString& text, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFileSafely(path, text.toUtf8())) {
        if (error)
            *error = QStringLiteral("无法写入文件");
        return false;
    }
    return true;
}

QStringList parseKnowledgeItems(const QString& text)
{
    // ASCII digits only: a full-width 【００１】 is ordinary text
    static const QRegularExpression marker(QStringLiteral("【[0-9]+】"));
    QList<qsizetype> starts;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        starts.append(it.next().capturedStart());

    // A first line that does not begin with a marker is the list's title, even when it shows
    // a marker as an example ("用【001】这样的编号分隔每一条"). Its markers start no item as long
    // as the items themselves follow on later lines.
    qsizetype titleStart = 0;
    while (titleStart < text.size() && text.at(titleStart).isSpace())
        ++titleStart;
    if (!starts.isEmpty() && starts.first() != titleStart) {
        qsizetype titleEnd = text.indexOf(QLatin1Char('\n'), titleStart);
        if (titleEnd < 0)
            titleEnd = text.size();
        QList<qsizetype> afterTitle;
        for (qsizetype start : std::as_const(starts))
            if (start > titleEnd)
                afterTitle.append(start);
        // If the title line holds the only markers, they are kept and do start items.
        if (!afterTitle.isEmpty())
            starts = afterTitle;
    }

    QStringList items;
    // Without markers, each non-blank line is an item, except those starting with #.
    if (starts.isEmpty()) {
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                items.append(line);
        }
        return items;
    }
    // An item runs to the next marker, across line breaks, and keeps its own marker.
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts.at(i + 1) : text.size();
        const QString item = text.mid(starts.at(i), end - starts.at(i)).trimmed();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QString nextKnowledgeItem(SettingsService& settings, const QStringList& items)
{
    if (items.isEmpty())
        return QString();
    bool ok = false;
    qint64 position = settings.getString(kCursorKey).value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok || position < 0)
        position = 0;
    // The remainder keeps the index valid after the list shrinks: a cursor of 7 with 4 items gives
    // index 3 and stores 4, which next gives index 0.
    const qint64 index = position % items.size();
    // A cursor that cannot be stored shows the same tip again next time; no reason to fail.
    if (!settings.setString(kCursorKey, QString::number(index + 1)))
        qCWarning(lcStorage) << "daily knowledge: the position could not be stored";
    return items.at(index);
}

} // namespace tavrin
