/*
 * Assembles the two XML parts that let a reader find and type the contents of an Office package.
 */
#include "office/OfficeXml.h"

namespace tavrin::office_xml {

QByteArray contentTypes(const QByteArray& overrides)
{
    QByteArray xml(kDeclaration);
    // The overrides go in unescaped, so they must be complete, well-formed Override elements or
    // empty.
    xml += QByteArray("<Types xmlns=\"") + kContentTypesNs + "\">"
        + "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        + "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" + overrides + "</Types>";
    return xml;
}

QByteArray packageRels(const QByteArray& mainPart)
{
    QByteArray xml(kDeclaration);
    xml += QByteArray("<Relationships xmlns=\"") + kRelationshipsNs + "\"><Relationship Id=\"rId1\" Type=\""
        + kOfficeDocumentRel + "\" Target=\"" + mainPart + "\"/></Relationships>";
    return xml;
}

} // namespace tavrin::office_xml
