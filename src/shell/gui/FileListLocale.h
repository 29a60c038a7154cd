#pragma once

#include <QIdentityProxyModel>

class QObject;

namespace tavrin {

// Qt's file list writes sizes and dates in the desktop's own locale ("4 bytes", "27 Dec 2026")
// whatever the program's: this model over it writes them as the program's locale does.
class FileListLocaleModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Gives every file chooser of Qt's own (not the desktop's) the model above when it is shown.
// Once per process; a chooser that already has a model of its caller's keeps it.
void installFileListLocale(QObject* application);

} // namespace tavrin
