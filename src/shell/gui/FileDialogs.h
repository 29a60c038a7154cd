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

// What the user chose: the path as typed and the file type picked in the dialog (one entry of
// the request's filter; empty when there was no choice, which counts as the first entry).
struct FileDialogAnswer
{
    FileDialogAnswer() = default;
    // Not explicit: a handler may answer with a path alone.
    FileDialogAnswer(const QString& chosenPath, const QString& chosenFilter = QString())
        : path(chosenPath)
        , filter(chosenFilter)
    {
    }
    QString path;
    QString filter;
};

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&)>;

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter);
// A name typed without a suffix comes back with the chosen type's (see completeSaveAnswer).
// chosenFilter receives the type, one entry of filter exactly (empty on cancel), so the caller
// writes what was chosen.
QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter,
                       QString* chosenFilter = nullptr);
QString chooseFolder(QWidget* parent, const QString& title, const QString& startPath);

// The completion of a save answer behind chooseSaveFile. A name with a suffix that one entry
// of the filter lists takes that entry as its type; a name without a suffix gets the first
// plain suffix of the chosen entry ("*.csv" gives ".csv", "*.*" gives none). A path that is an
// existing folder gets no suffix: it is no name to complete, and its writer fails on it.
FileDialogAnswer completeSaveAnswer(const FileDialogAnswer& typed, const QString& filter);

// Replaces the real dialogs; an empty handler restores them. Returns the previous one.
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);

} // namespace tavrin
