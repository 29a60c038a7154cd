#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavrin {

// The annual page's handle on the ledger file: the connection and its registry name.
// Both stay empty until openAnnualDatabase fills them.
struct AnnualStore
{
    QSqlDatabase db;
    QString connectionName;
};

} // namespace tavrin
