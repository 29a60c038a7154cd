#pragma once

#include "storage/Customer.h"

#include <QList>
#include <QString>

namespace tavrin {

// Filter of the customer list. status "all" (or empty) filters nothing.
struct CustomerQuery
{
    QString keyword;
    QString status = QStringLiteral("all");
    int limit = 50;
    int offset = 0;
};

// One page of the customer list; total counts every match regardless of paging.
struct CustomerListResult
{
    QList<Customer> items;
    int total = 0;
};

} // namespace tavrin
