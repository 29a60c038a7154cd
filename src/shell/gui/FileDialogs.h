#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

// The file and folder choosers of the pages, in one place so a test can answer with a path.
// An empty result means the user cancelled.
enum class FileDialogKind { OpenFile, SaveFile, Folder };

struct FileDialogRequest
{
    FileDialogKind kind = FileDialogKind::OpenFile;
    QString title;
    QString startPath; // folder or suggested file
    QString filter;
};

using FileDialogHandler = std::function<QString(const FileDialogRequest&)>;

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter);
QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter);
QString chooseFolder(QWidget* parent, const QString& title, const QString& startPath);

// Replaces the real dialogs; an empty handler restores them. Returns the previous one.
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

} // namespace tavrin
