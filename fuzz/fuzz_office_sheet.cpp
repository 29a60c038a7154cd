// The bytes are the XML of a worksheet and of the shared strings at once, so the parsing
// of both is reached without first getting past the ZIP and deflate layers.
#include "office/XlsxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<tavrin::ZipEntry> entries{{QStringLiteral("xl/worksheets/sheet1.xml"), xml},
                                          {QStringLiteral("xl/sharedStrings.xml"), xml}};
    tavrin::SheetTable table;
    QString error;
    tavrin::XlsxReader::readRowsFromEntries(entries, &table, &error);
    return 0;
}
