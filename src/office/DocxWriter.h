#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

namespace tavrin {

// Short Word documents: a bold centred title, an empty line and one "label：value" line per
// field, on A4 with 2 cm margins, all text in SimSun.
class DocxWriter
{
public:
    static bool writeDocument(const QString& path, const QString& title,
                              const QList<QPair<QString, QString>>& fields, QString* error = nullptr);
    static bool writeDocument(QIODevice& device, const QString& title,
                              const QList<QPair<QString, QString>>& fields, QString* error = nullptr);
    static QString paragraphXml(const QString& text, bool bold, bool centred);
};

} // namespace tavrin
