#pragma once

#include <QByteArray>

namespace tavrin::office_xml {

// Shared pieces of the package parts that the workbook and the document writers both write.
inline constexpr char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
inline constexpr char kContentTypesNs[] = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr char kRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char kOfficeDocumentRel[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// "[Content_Types].xml" with the two defaults (rels, xml) followed by the given overrides.
QByteArray contentTypes(const QByteArray& overrides);
// "_rels/.rels" pointing at the main part.
QByteArray packageRels(const QByteArray& mainPart);

} // namespace tavrin::office_xml
