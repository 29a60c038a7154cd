/*
 * Makes Qt's own file chooser show sizes and dates in the program's default locale. An event
 * filter on the application sees each dialog as it is shown and puts a proxy model over its file
 * list; the proxy rewrites the display text of two columns and passes everything else through.
 */
#include "shell/gui/FileListLocale.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QPointer>

namespace tavrin {

namespace {

// Columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class FileListLocaleFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            // Qt's own chooser builds its list only when it shows without the desktop's dialog.
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            // A dialog that already has a proxy keeps it, so showing it again does not stack a
            // second one.
            if (dialog && !dialog->proxyModel() && dialog->findChild<QFileSystemModel*>())
                dialog->setProxyModel(new FileListLocaleModel(dialog));
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<QObject> g_filter;

} // namespace

QVariant FileListLocaleModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn)) {
        if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
            const QFileInfo info = files->fileInfo(mapToSource(index));
            if (index.column() == kDateColumn)
                return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
            // Folders fall through to the text the source model gives.
            if (info.isFile())
                return QLocale().formattedDataSize(info.size());
        }
    }
    return QIdentityProxyModel::data(index, role);
}

void installFileListLocale(QObject* application)
{
    // The application owns the filter, and the QPointer clears itself when that goes, so a later
    // application object can get its own.
    if (!application || g_filter)
        return;
    g_filter = new FileListLocaleFilter(application);
    application->installEventFilter(g_filter);
}

} // namespace tavrin
