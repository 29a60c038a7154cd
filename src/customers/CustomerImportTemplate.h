#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// "客户导入模板.csv": UTF-8 with a byte-order mark, a header line and one sample line, each
// ended by "\n"; no field needs quoting.
QByteArray customerImportTemplateCsv();
// Replaces the file at path with the template; the old file stays on failure.
bool writeCustomerImportTemplate(const QString& path, QString* error = nullptr);

} // namespace tavrin
