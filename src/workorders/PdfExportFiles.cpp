/*
 * Chooses the file names for a PDF export that goes through an intermediate document, and
 * afterwards puts the converted PDF in its final place. plan() looks at the disk but creates and
 * reserves nothing; the document has to be written and converted before placeConverted() is
 * called.
 */
#include "workorders/PdfExportFiles.h"

#include "platform/PathCompare.h"
#include "common/ErrorText.h"

#include <QFile>
#include <QFileInfo>

namespace tavrin {

PdfExportFiles PdfExportFiles::plan(const QString& target, const QString& suffix)
{
    PdfExportFiles files;
    files.target = QFileInfo(target).absoluteFilePath();
    QString stem = files.target;
    if (stem.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        stem.chop(4);

    // The PDF name may exist already when it is the target itself, since that is the file to be
    // replaced.
    auto usable = [&files](const QString& intermediate, const QString& pdf) {
        if (QFileInfo::exists(intermediate) || platform::samePath(intermediate, files.target))
            return false;
        return platform::samePath(pdf, files.target) || !QFileInfo::exists(pdf);
    };
    // For "a.pdf" and ".docx" this tries "a.docx", then "a (1).docx" with "a (1).pdf".
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
        const QString pdf = candidate + QStringLiteral(".pdf");
        if (usable(candidate + suffix, pdf) || n >= 10000) {
            files.intermediate = candidate + suffix;
            files.converted = pdf;
            return files;
        }
    }
}

bool PdfExportFiles::placeConverted(QString* error) const
{
    if (platform::samePath(converted, target))
        return true;
    // QFile::rename does not overwrite, so a file at the target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        setErrorText(error, QStringLiteral("无法替换已有文件"));
        return false;
    }
    QFile pdf(converted);
    if (!pdf.rename(target)) {
        setErrorText(error, pdf.errorString());
        return false;
    }
    return true;
}

} // namespace tavrin
