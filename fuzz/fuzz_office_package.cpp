// The bytes are a file the user picked for import: read as a workbook the way the import
// reads it (parts inflated piece by piece), and unpacked whole and read from its entries.
#include "office/XlsxReader.h"
#include "office/ZipArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    tavrin::SheetTable streamed;
    QString error;
    tavrin::XlsxReader::readRowsFromPackage(bytes, &streamed, &error);
    QList<tavrin::ZipEntry> entries;
    if (tavrin::ZipArchive::readEntriesFromBytes(bytes, &entries, &error)) {
        tavrin::SheetTable table;
        tavrin::XlsxReader::readRowsFromEntries(entries, &table, &error);
    }
    return 0;
}
