#include "shell/gui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tavrin {

namespace {

FileDialogHandler& handlerSlot()
{
    static FileDialogHandler handler;
    return handler;
}

// "Excel (*.xlsx);;CSV (*.csv)" gives its two entries.
QStringList filterEntries(const QString& filter)
{
    QStringList entries;
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        if (!entry.trimmed().isEmpty())
            entries << entry;
    }
    return entries;
}

// The patterns of one entry: those in its last brackets, or the entry itself without any.
QStringList entryPatterns(const QString& entry)
{
    static const QRegularExpression described(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = described.match(entry);
    const QString patterns = match.hasMatch() ? match.captured(1) : entry;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "*.csv" gives "csv"; a pattern with wildcards in its suffix ("*.*", "*") gives none.
QString plainSuffix(const QString& entry)
{
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?\\[\\]]+)$"));
    for (const QString& pattern : entryPatterns(entry)) {
        const QRegularExpressionMatch match = plain.match(pattern);
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

bool entryListsSuffix(const QString& entry, const QString& suffix)
{
    static const QRegularExpression anySuffix(QStringLiteral("^\\*\\.(.+)$"));
    for (const QString& pattern : entryPatterns(entry)) {
        const QRegularExpressionMatch match = anySuffix.match(pattern);
        if (match.hasMatch() && match.captured(1).compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FileDialogAnswer askSaveFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startPath, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog completes the name itself, so its overwrite question names the real file.
    const auto followType = [&dialog](const QString& entry) { dialog.setDefaultSuffix(plainSuffix(entry)); };
    followType(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {dialog.selectedFiles().value(0), dialog.selectedNameFilter()};
}

FileDialogAnswer ask(QWidget* parent, const FileDialogRequest& request)
{
    if (const FileDialogHandler& handler = handlerSlot())
        return handler(request);
    switch (request.kind) {
    case FileDialogKind::OpenFile:
        return QFileDialog::getOpenFileName(parent, request.title, request.startPath, request.filter);
    case FileDialogKind::SaveFile:
        return askSaveFile(parent, request);
    case FileDialogKind::Folder:
        break;
    }
    return QFileDialog::getExistingDirectory(parent, request.title, request.startPath);
}

} // namespace

FileDialogAnswer completeSaveAnswer(const FileDialogAnswer& typed, const QString& filter)
{
    if (typed.path.isEmpty())
        return {};
    const QStringList entries = filterEntries(filter);
    FileDialogAnswer answer{typed.path, typed.filter.isEmpty() ? entries.value(0) : typed.filter};
    const QFileInfo info(typed.path);
    if (info.fileName().isEmpty())
        return answer;
    const QString suffix = info.suffix();
    if (!suffix.isEmpty()) {
        // A typed suffix of another offered type names that type.
        if (!entryListsSuffix(answer.filter, suffix)) {
            for (const QString& entry : entries) {
                if (entryListsSuffix(entry, suffix)) {
                    answer.filter = entry;
                    break;
                }
            }
        }
        return answer;
    }
    const QString added = plainSuffix(answer.filter);
    if (added.isEmpty() || info.isDir())
        return answer;
    QString path = typed.path;
    while (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    answer.path = path + QLatin1Char('.') + added;
    return answer;
}

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    return ask(parent, {FileDialogKind::OpenFile, title, startPath, filter}).path;
}

QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter,
                       QString* chosenFilter)
{
    const FileDialogAnswer typed = ask(parent, {FileDialogKind::SaveFile, title, startPath, filter});
    const FileDialogAnswer answer = completeSaveAnswer(typed, filter);
    if (chosenFilter)
        *chosenFilter = answer.filter;
    return answer.path;
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& startPath)
{
    return ask(parent, {FileDialogKind::Folder, title, startPath, QString()}).path;
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace tavrin
