// The bytes are a file the user picked for import: unpacked as a ZIP package and, when
// that works, read as a workbook.
#include "office/XlsxReader.h"
#include "office/ZipArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<tavrin::ZipEntry> entries;
    QString error;
    if (tavrin::ZipArchive::readEntriesFromBytes(bytes, &entries, &error)) {
        tavrin::SheetTable table;
        tavrin::XlsxReader::readRowsFromEntries(entries, &table, &error);
    }
    return 0;
}
