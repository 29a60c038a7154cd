#pragma once

#include <QString>

namespace tavrin {

// A DOCX or XLSX as a PDF beside it (same base name), through LibreOffice headless; waits at
// most two minutes. True when the PDF was written; its path then goes to *pdfPath. Nothing
// is deleted, renamed or opened. The page runs OfficePdfConverter itself to keep painting.
bool convertDocxToPdf(const QString& docxPath, QString* pdfPath = nullptr, QString* error = nullptr);
bool convertXlsxToPdf(const QString& xlsxPath, QString* pdfPath = nullptr, QString* error = nullptr);

} // namespace tavrin
