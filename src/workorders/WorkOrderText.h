#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tavrin {

// Label first, value second, in display order.
using FieldList = QList<QPair<QString, QString>>;

QString yesNo(bool value);
// One CSV cell: quotes doubled, wrapped in quotes when it holds a comma, quote or line break.
QString csvQuote(const QString& text);
// The CSV text of a field list: BOM, header "字段,内容", one line per pair; empty for no fields.
QString fieldListCsv(const FieldList& fields);
// Appends <tr><th>label</th><td>value</td></tr>; the value is escaped, the label is a fixed caption.
void htmlRow(QString& html, const QString& label, const QString& value);

} // namespace tavrin
