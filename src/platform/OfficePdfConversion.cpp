/*
 * Wraps the asynchronous converter in blocking calls: start it, wait in its event loop, then copy
 * out the result. Both output pointers may be null; pdfPath is written only on success and error
 * only on failure, so the other one keeps its earlier value.
 */
#include "platform/OfficePdfConversion.h"

#include "platform/OfficePdfConverter.h"

namespace tavrin {

namespace {

bool convert(OfficePdfSource source, const QString& input, QString* pdfPath, QString* error)
{
    OfficePdfConverter converter(source);
    converter.start(input);
    converter.waitForFinished();
    if (!converter.succeeded()) {
        if (error)
            *error = converter.errorText();
        return false;
    }
    if (pdfPath)
        *pdfPath = converter.pdfPath();
    return true;
}

} // namespace

bool convertDocxToPdf(const QString& docxPath, QString* pdfPath, QString* error)
{
    return convert(OfficePdfSource::WordDocument, docxPath, pdfPath, error);
}

bool convertXlsxToPdf(const QString& xlsxPath, QString* pdfPath, QString* error)
{
    return convert(OfficePdfSource::Spreadsheet, xlsxPath, pdfPath, error);
}

} // namespace tavrin
