/*
 * Runs the zip, workbook and document writers on a device that gives out after a set number of
 * bytes. The data slot first writes each sample in full to learn its size and derives the failing
 * positions from that; failsAtByte() then repeats the write with each limit. This works only as
 * long as a writer gives the same size for the same input.
 */
#include "office/DocxWriter.h"
#include "office/XlsxWriter.h"
#include "office/ZipArchive.h"
#include "support/FailDevice.h"
#include "support/TestMain.h"

using namespace tavrin;
using tavrin::test::FailDevice;

namespace {

// The sample for each name is fixed, so the size measured by fullSize() also holds for the later
// write. An unknown name ends the program.
bool writeWith(const QString& writer, QIODevice& device, QString* error)
{
    if (writer == QLatin1String("zip"))
        return ZipArchive::writeStored(device, {{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("b/c.xml"), "<c/>"}},
                                       error);
    if (writer == QLatin1String("workbook")) {
        SheetTable sheet;
        sheet.name = QStringLiteral("客户");
        sheet.headers = {QStringLiteral("公司"), QStringLiteral("电话")};
        sheet.rows = {{QStringLiteral("华东机械"), QStringLiteral("021-1")}};
        return XlsxWriter::writeWorkbook(device, {sheet, sheet}, error);
    }
    if (writer == QLatin1String("document"))
        return DocxWriter::writeDocument(device, QStringLiteral("合同"), {{QStringLiteral("客户"), QStringLiteral("华东机械")}},
                                         error);
    qFatal("unknown writer");
}

// Gives -1 when even the unlimited write fails, which the size check in failsAtByte_data()
// catches.
qint64 fullSize(const QString& writer)
{
    FailDevice device;
    QString error;
    return writeWith(writer, device, &error) ? device.written().size() : -1;
}

} // namespace

// Every office writer on a device that fails after N bytes: the failure is reported, never
// taken for a written file.
class DeviceWritersTest : public QObject
{
    Q_OBJECT
private slots:
    void failsAtByte_data();
    void failsAtByte();
};

void DeviceWritersTest::failsAtByte_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<qint64>("failAt");
    QTest::addColumn<bool>("ok");
    for (const char* name : {"zip", "workbook", "document"}) {
        const QString writer = QString::fromLatin1(name);
        const qint64 size = fullSize(writer);
        // Above 100 bytes the fixed positions 17 and 40 lie inside the output and ahead of its
        // middle.
        QVERIFY(size > 100);
        QTest::addRow("%s, at byte 0", name) << writer << qint64(0) << false;
        // The fixed part of a local zip header takes 30 bytes, so 17 falls inside it and 40 beyond
        // it.
        QTest::addRow("%s, inside the first header", name) << writer << qint64(17) << false;
        QTest::addRow("%s, in the first entry", name) << writer << qint64(40) << false;
        QTest::addRow("%s, in the middle", name) << writer << size / 2 << false;
        // The end record takes 22 bytes when it has no comment, so five bytes before the end is
        // inside it.
        QTest::addRow("%s, in the end record", name) << writer << size - 5 << false;
        QTest::addRow("%s, the last byte", name) << writer << size - 1 << false;
        QTest::addRow("%s, room for all", name) << writer << size << true;
    }
}

void DeviceWritersTest::failsAtByte()
{
    QFETCH(QString, writer);
    QFETCH(qint64, failAt);
    QFETCH(bool, ok);

    FailDevice device(failAt);
    QString error;
    QCOMPARE(writeWith(writer, device, &error), ok);
    if (ok) {
        QVERIFY(error.isEmpty());
        QList<ZipEntry> entries;
        // Success alone is not enough: the bytes must also read back as a package.
        QVERIFY2(ZipArchive::readEntriesFromBytes(device.written(), &entries, &error), qPrintable(error));
    } else {
        QCOMPARE(error, QStringLiteral("无法写入文件"));
        // Shows that the device turned a write down, so the error does not come from some earlier
        // check.
        QVERIFY(device.refused());
    }
}

TAVRIN_TEST_MAIN(DeviceWritersTest)
#include "tst_devicewriters.moc"
