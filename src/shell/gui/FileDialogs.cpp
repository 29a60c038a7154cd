#include "shell/gui/FileDialogs.h"

#include <QFileDialog>

namespace tavrin {

namespace {

FileDialogHandler& handlerSlot()
{
    static FileDialogHandler handler;
    return handler;
}

QString ask(QWidget* parent, const FileDialogRequest& request)
{
    if (const FileDialogHandler& handler = handlerSlot())
        return handler(request);
    switch (request.kind) {
    case FileDialogKind::OpenFile:
        return QFileDialog::getOpenFileName(parent, request.title, request.startPath, request.filter);
    case FileDialogKind::SaveFile:
        return QFileDialog::getSaveFileName(parent, request.title, request.startPath, request.filter);
    case FileDialogKind::Folder:
        break;
    }
    return QFileDialog::getExistingDirectory(parent, request.title, request.startPath);
}

} // namespace

QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    return ask(parent, {FileDialogKind::OpenFile, title, startPath, filter});
}

QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)
{
    return ask(parent, {FileDialogKind::SaveFile, title, startPath, filter});
}

QString chooseFolder(QWidget* parent, const QString& title, const QString& startPath)
{
    return ask(parent, {FileDialogKind::Folder, title, startPath, QString()});
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace tavrin
