#pragma once

#include <QString>

namespace tavrin {

// The files of a PDF export: the document written first beside the chosen PDF, and the PDF
// the converter writes beside that document under the document's base name.
struct PdfExportFiles
{
    QString target;       // the PDF the user chose
    QString intermediate; // the DOCX or XLSX the program writes and removes again
    QString converted;    // where the converter puts the PDF

    // The intermediate is the target with its ".pdf" (any case) replaced by the suffix, or
    // with the suffix added. When that name, or the PDF the converter would write for it
    // (other than the target), is taken by a file the user already has, the first free name
    // "<stem> (n)" beside it is used instead, so no existing file is touched.
    static PdfExportFiles plan(const QString& target, const QString& suffix);

    // Moves the converted PDF to the target (replacing a file there) unless they are the
    // same path. False with the reason when the move failed; the PDF then stays converted.
    bool placeConverted(QString* error = nullptr) const;
};

} // namespace tavrin
