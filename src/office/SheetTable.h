#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// One worksheet to write or read: its name, the header row (may be empty) and the data
// rows, each a list of cell texts; rows may differ in length.
struct SheetTable
{
    QString name;
    QStringList headers;
    QList<QStringList> rows;
    // Set by the reader when a size limit stopped it: rows holds only what came before.
    bool cutShort = false;
};

} // namespace tavrin
