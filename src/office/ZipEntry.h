#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// One member of a ZIP package: its name inside the package ("/" separated) and its
// uncompressed bytes. Names ending in "/" are folders; the reader never returns them.
struct ZipEntry
{
    QString path;
    QByteArray data;
};

} // namespace tavrin
