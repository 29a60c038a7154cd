/*
 * Writes a report through QSaveFile, which collects the bytes in a temporary file and puts it in
 * place of the target only on commit.
 */
#include "reports/TextReportFile.h"

#include <QSaveFile>

namespace tavrin {

bool writeTextReport(const QString& path, const QString& text, QString* error)
{
    QByteArray data("\xEF\xBB\xBF");
    data += text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        // Drops the temporary file, so a file already at the path keeps its content.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tavrin
