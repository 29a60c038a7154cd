/*
 * Tests ZipArchive by writing packages and checking their bytes, by reading them back, and by
 * reading packages built by hand with buildZip() whose headers or data are wrong in one chosen
 * way. Python's zipfile and zlib's crc32 serve as outside references for the deflated output and
 * the checksums. init() gives each test a new temporary folder, so tests may reuse file names and
 * none sees the files of another. Failures are compared by their exact message, so a changed
 * wording in the reader or writer shows up here too.
 */
#include "office/Crc32.h"
#include "office/ZipArchive.h"
#include "office/OfficeTestSupport.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

using namespace tavrin;
using namespace tavrin::test;

class ZipArchiveTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void oneEntryPackageLayout();
    void emptyListGivesEndRecordOnly();
    void entriesShareOneTimeStamp();
    void dosTimeKeepsEvenSeconds_data();
    void dosTimeKeepsEvenSeconds();
    void roundTripKeepsOrderAndBytes();
    void deflatedPackageReadByOtherPrograms();
    void readsDeflatedEntries();
    void readFailures_data();
    void readFailures();
    void understatedSizeIsCut();
    void dataDescriptorSizesComeFromCentralDirectory();
    void dataDescriptorWithoutCentralDirectoryFails();
    void crcFormsAgree_data();
    void crcFormsAgree();
    void writeIntoMissingFolderFails();
    void tooManyEntriesAreRefused();
    void failedWriteKeepsOldFile();
    void onlyWantedEntriesAreInflated();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Replaced in init(); destroying the previous object removes its folder with the files in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

void ZipArchiveTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ZipArchiveTest::oneEntryPackageLayout()
{
    QString error;
    QVERIFY(ZipArchive::writeStored(path("a.zip"), {{QStringLiteral("a.txt"), "abc"}}, &error));
    const QByteArray b = readBytes(path("a.zip"));
    // 111 bytes are a local header of 30 with the name (5) and the data (3), a central directory
    // record of 46 with the name again (5), and an end record of 22.
    QCOMPARE(b.size(), 111);
    QVERIFY(b.startsWith("PK\x03\x04"));
    // Within a local header the CRC stands at offset 14 and the compressed size at 18; the name
    // starts at 30 and the data follows it directly.
    QCOMPARE(get32(b, 14), crc32Table("abc"));
    QCOMPARE(get32(b, 18), 3u);
    QCOMPARE(b.mid(30, 5), QByteArray("a.txt"));
    QCOMPARE(b.mid(35, 3), QByteArray("abc"));
    QCOMPARE(b.mid(38, 4), QByteArray("PK\x01\x02"));
    QCOMPARE(get32(b, 38 + 42), 0u); // local header offset
    // Nothing follows the end record and it has no comment, so it starts exactly 22 bytes before
    // the end of the file.
    const qsizetype end = b.size() - 22;
    QCOMPARE(b.mid(end, 4), QByteArray("PK\x05\x06"));
    // Offsets 8 and 10 hold the entry count for this disk and for the whole archive, 12 the size
    // of the central directory (46 + 5 = 51) and 16 where it starts (30 + 5 + 3 = 38).
    QCOMPARE(get16(b, end + 8), 1);
    QCOMPARE(get16(b, end + 10), 1);
    QCOMPARE(get32(b, end + 12), 51u);
    QCOMPARE(get32(b, end + 16), 38u);
}

void ZipArchiveTest::emptyListGivesEndRecordOnly()
{
    QVERIFY(ZipArchive::writeStored(path("empty.zip"), {}));
    const QByteArray b = readBytes(path("empty.zip"));
    QCOMPARE(b.size(), 22);
    QCOMPARE(get16(b, 8), 0);
    QCOMPARE(get16(b, 10), 0);
    QList<ZipEntry> entries;
    QString error;
    // The reader turns down the very file that was just written, so an empty package can be
    // written but not read back.
    QVERIFY(!ZipArchive::readEntries(path("empty.zip"), &entries, &error));
    QCOMPARE(error, QStringLiteral("文件过小，不是有效 ZIP"));
}

void ZipArchiveTest::entriesShareOneTimeStamp()
{
    // The clock is read on both sides of the write because the stamp may step to its next value in
    // between. It must then match one of the two readings.
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(ZipArchive::writeStored(path("t.zip"), {{QStringLiteral("a"), "1"}, {QStringLiteral("b"), "22"}}));
    const QDateTime after = QDateTime::currentDateTime();
    const QByteArray b = readBytes(path("t.zip"));
    // The second local header starts after the first one's 30 bytes, its one-byte name and its
    // one-byte data, at offset 32. Time and date stand at 10 and 12 within each header.
    const qsizetype second = 30 + 1 + 1;
    QCOMPARE(get16(b, 10), get16(b, second + 10));
    QCOMPARE(get16(b, 12), get16(b, second + 12));
    // The stamp is the local time of the write.
    QVERIFY(get16(b, 10) == ZipArchive::dosTime(before.time()) || get16(b, 10) == ZipArchive::dosTime(after.time()));
    QVERIFY(get16(b, 12) == ZipArchive::dosDate(before.date()) || get16(b, 12) == ZipArchive::dosDate(after.date()));
}

void ZipArchiveTest::dosTimeKeepsEvenSeconds_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("expected");
    // DOS time keeps hours from bit 11, minutes from bit 5 and half the seconds below that. 31 and
    // 30 seconds therefore both give 15, and 59 gives 29.
    QTest::newRow("odd seconds") << QTime(13, 45, 31) << ((13 << 11) | (45 << 5) | 15);
    QTest::newRow("even seconds") << QTime(13, 45, 30) << ((13 << 11) | (45 << 5) | 15);
    QTest::newRow("last second") << QTime(23, 59, 59) << ((23 << 11) | (59 << 5) | 29);
    QTest::newRow("midnight") << QTime(0, 0, 0) << 0;
}

void ZipArchiveTest::dosTimeKeepsEvenSeconds()
{
    QFETCH(QTime, time);
    QFETCH(int, expected);
    QCOMPARE(int(ZipArchive::dosTime(time)), expected);
    // The date counts years from 1980: 29 February 2024 is 44 << 9 plus 2 << 5 plus 29, which is
    // 22621. It does not depend on the row.
    QCOMPARE(int(ZipArchive::dosDate(QDate(2024, 2, 29))), ((2024 - 1980) << 9) | (2 << 5) | 29);
}

void ZipArchiveTest::roundTripKeepsOrderAndBytes()
{
    // Holds each byte value once, zero included, so data handled as a C string would be cut at its
    // first byte.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    // The path with Chinese characters must survive the round trip, and the empty entry must come
    // back as an entry rather than vanish.
    const QList<ZipEntry> written{{QStringLiteral("xl/工作表.xml"), "<x/>"},
                                  {QStringLiteral("empty"), QByteArray()},
                                  {QStringLiteral("bin/all-bytes"), binary}};
    QVERIFY(ZipArchive::writeStored(path("r.zip"), written));
    QList<ZipEntry> read;
    QString error;
    QVERIFY2(ZipArchive::readEntries(path("r.zip"), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].path, written[i].path);
        QCOMPARE(read[i].data, written[i].data);
    }
}

void ZipArchiveTest::deflatedPackageReadByOtherPrograms()
{
    // A large part is deflated in slices joined into one stream, its checksum combined from
    // theirs: Python's zipfile inflates every member and checks each CRC.
    QByteArray large;
    // Rows are added until the part passes 5 MiB. The unsigned product wraps at 32 bits, so the
    // numbers jump about: 1 gives 2654435761 and 2 gives 1013904226. The markup between them still
    // repeats and deflates well.
    for (int i = 0; large.size() < 5 * 1024 * 1024 + 321; ++i)
        large += "<row r=\"" + QByteArray::number(i) + "\"><c><is><t>" + QByteArray::number(i * 2654435761u) + "</t></is></c></row>";
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    quint32 seed = 1;
    // Fills the uninitialized array from a linear congruential generator, taking the top byte of
    // each state. The fixed seed gives the same bytes on every run; the first state is 1103527590,
    // whose top byte is 65.
    for (char& c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QList<ZipEntry> written{{QStringLiteral("xl/worksheets/sheet1.xml"), large},
                                  {QStringLiteral("empty"), QByteArray()},
                                  {QStringLiteral("small.xml"), "<x/>"},
                                  {QStringLiteral("noise.bin"), noise}};
    QVERIFY(ZipArchive::writeDeflated(path("d.zip"), written));
    // The repeating part has to shrink below a third. The noise is counted at full size, since it
    // can hardly be packed, and 4096 bytes are left for headers and the small entries.
    QVERIFY(QFileInfo(path("d.zip")).size() < large.size() / 3 + noise.size() + 4096);

    QList<ZipEntry> read;
    QString error;
    QVERIFY2(ZipArchive::readEntries(path("d.zip"), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].path, written[i].path);
        QCOMPARE(read[i].data, written[i].data);
    }

    QProcess python;
    // testzip() reads the members through and returns the name of the first bad one, or None. The
    // script then prints path, compression method and SHA-256 for each member in archive order,
    // which the list below must match line by line.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile, hashlib\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "for i in z.infolist(): print(i.filename, i.compress_type, hashlib.sha256(z.read(i)).hexdigest())\n"),
                  path("d.zip")});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QStringList expected;
    // An empty entry is expected as stored (method 0) and one with data as deflated (method 8),
    // even the four bytes of small.xml.
    for (const ZipEntry& e : written)
        expected << QStringLiteral("%1 %2 %3").arg(e.path).arg(e.data.isEmpty() ? 0 : 8)
                        .arg(QString::fromLatin1(QCryptographicHash::hash(e.data, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')), expected);
}

void ZipArchiveTest::readsDeflatedEntries()
{
    const QByteArray text = QStringLiteral("客户名单 ").repeated(500).toUtf8();
    // The member whose name ends in a slash stands for a folder. It comes first, so leaving it out
    // must not disturb the entries after it.
    const QByteArray zip = buildZip({RawMember::stored("folder/", {}), RawMember::deflated("a.xml", text),
                                     RawMember::deflated("empty.xml", {})});
    QVERIFY(writeBytes(path("d.zip"), zip));
    QList<ZipEntry> read;
    QString error;
    QVERIFY2(ZipArchive::readEntries(path("d.zip"), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), 2); // the folder is left out
    QCOMPARE(read[0].path, QStringLiteral("a.xml"));
    QCOMPARE(read[0].data, text);
    // An empty deflated member is an entry without bytes, not a failed one.
    QCOMPARE(read[1].data, QByteArray());
}

void ZipArchiveTest::readFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QByteArray method99 = buildZip({RawMember::stored("secret.txt", "x")});
    // Byte 8 of the first local header is the low byte of the compression method. Only this copy
    // is changed, and the message must name the changed value.
    method99[8] = 99;
    QTest::newRow("encrypted method 99") << method99 << QStringLiteral("不支持的 ZIP 压缩方式 99");

    // Folders are left out of the result, so a package of nothing else counts as one without
    // files.
    QTest::newRow("folders only") << buildZip({RawMember::stored("a/", {}), RawMember::stored("a/b/", {})})
                                  << QStringLiteral("ZIP 内无文件");
    // 64 bytes are enough to get past the size check, so this row reaches the search for entries
    // and finds none.
    QTest::newRow("not a zip") << QByteArray(64, 'x') << QStringLiteral("ZIP 内无文件");
    QTest::newRow("too small") << QByteArray("PK\x03\x04") << QStringLiteral("文件过小，不是有效 ZIP");

    RawMember longName = RawMember::stored("n", "data");
    // With false as second argument the package has no central directory, so only the local header
    // can tell the lengths. The same holds for the row with data past the end.
    QByteArray nameCut = buildZip({longName}, false);
    nameCut[26] = char(200); // name length past the end
    QTest::newRow("name past end") << nameCut << QStringLiteral("ZIP 局部头损坏");

    RawMember big = RawMember::stored("big.xml", "data");
    // The header claims 1000 bytes where 4 are stored.
    big.compressedSize = 1000;
    QTest::newRow("data past end") << buildZip({big}, false) << QStringLiteral("ZIP 数据越界");

    // In the first byte, FF, the two block type bits are both set. Deflate reserves that type, so
    // inflating fails at the very start.
    RawMember garbage{"bad.xml", 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8, 100};
    QTest::newRow("not deflate data") << buildZip({garbage}) << QStringLiteral("解压失败：bad.xml");

    RawMember truncated = RawMember::deflated("cut.xml", QByteArray(5000, 'a') + QByteArray::number(12345));
    // Half the stream is removed and the stored size is corrected to match. The data thus lies
    // within the file, and the failure comes from inflating a stream that stops early.
    truncated.payload.chop(truncated.payload.size() / 2);
    truncated.compressedSize = quint32(truncated.payload.size());
    QTest::newRow("deflate data cut short") << buildZip({truncated}) << QStringLiteral("解压失败：cut.xml");

    // A few bytes that claim to inflate to gigabytes are refused before any buffer is made.
    RawMember huge = RawMember::deflated("huge.xml", QByteArray(1000, 'a'));
    huge.uncompressedSize = quint32(ZipArchive::kMaxEntrySize + 1);
    huge.payload = rawDeflate(QByteArray(1 << 20, 'a'));
    // The padding keeps the claimed ratio under the other limit, so the size limit is what refuses
    // the entry: with 256 MiB and one byte claimed over more than 300000 bytes, the ratio stays
    // below 895.
    huge.payload.append(QByteArray(300000, '\0'));
    huge.compressedSize = quint32(huge.payload.size());
    QTest::newRow("declared over 256 MiB") << buildZip({huge}) << QStringLiteral("解压失败：huge.xml");

    RawMember bomb = RawMember::deflated("bomb.xml", QByteArray(2 << 20, 'a'));
    // Makes sure the two MiB of one letter really deflate beyond the permitted ratio; otherwise
    // the row would not test what its name says.
    QVERIFY(qint64(bomb.uncompressedSize) > qint64(bomb.compressedSize) * ZipArchive::kMaxInflateRatio);
    QTest::newRow("ratio over 1000") << buildZip({bomb}) << QStringLiteral("解压失败：bomb.xml");
}

void ZipArchiveTest::readFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QVERIFY(writeBytes(path("bad.zip"), bytes));
    QList<ZipEntry> read;
    QString error;
    QVERIFY(!ZipArchive::readEntries(path("bad.zip"), &read, &error));
    QCOMPARE(error, expected);
    QCOMPARE(readBytes(path("bad.zip")), bytes); // a failed read never touches the file
}

void ZipArchiveTest::understatedSizeIsCut()
{
    RawMember m = RawMember::deflated("s.xml", QByteArray("0123456789abcdef"));
    // The stream inflates to 16 bytes but the header claims 10. The read succeeds and gives just
    // the claimed length, the first ten bytes.
    m.uncompressedSize = 10;
    QVERIFY(writeBytes(path("u.zip"), buildZip({m})));
    QList<ZipEntry> read;
    QString error;
    QVERIFY2(ZipArchive::readEntries(path("u.zip"), &read, &error), qPrintable(error));
    QCOMPARE(read.value(0).data, QByteArray("0123456789"));

    // Missing arguments and files.
    QVERIFY(!ZipArchive::readEntries(path("u.zip"), nullptr, &error));
    // u.zip was read without trouble just above, so only the null output can be the cause of this
    // error.
    QCOMPARE(error, QStringLiteral("输出为空"));
    QVERIFY(!ZipArchive::readEntries(path("missing.zip"), &read, &error));
    QCOMPARE(error, QStringLiteral("无法打开文件"));
}

void ZipArchiveTest::dataDescriptorSizesComeFromCentralDirectory()
{
    const QByteArray first = QByteArray("<sheet>").repeated(300);
    const QByteArray second = "second part";
    RawMember a = RawMember::deflated("xl/a.xml", first);
    // Flag bit 3 says that CRC and sizes follow the data in a descriptor instead of standing in
    // the local header. A reader then needs the central directory to know where the deflated data
    // ends.
    a.flags = 0x0008;
    a.descriptor = true;
    RawMember b = RawMember::deflated("xl/b.xml", second);
    b.flags = 0x0008;
    b.descriptor = true;
    QVERIFY(writeBytes(path("dd.zip"), buildZip({a, b, RawMember::stored("c.txt", "plain")})));
    QList<ZipEntry> read;
    QString error;
    QVERIFY2(ZipArchive::readEntries(path("dd.zip"), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].data, first);
    QCOMPARE(read[1].data, second);
    // The plain member after two members with descriptors shows that reading carries on at the
    // right place.
    QCOMPARE(read[2].data, QByteArray("plain"));
}

void ZipArchiveTest::dataDescriptorWithoutCentralDirectoryFails()
{
    RawMember a = RawMember::deflated("xl/a.xml", "text");
    a.flags = 0x0008;
    a.descriptor = true;
    // The same kind of member without a central directory: its size is known nowhere ahead of the
    // data, and the reader reports the entry as failed.
    QVERIFY(writeBytes(path("dd.zip"), buildZip({a}, false)));
    QList<ZipEntry> read;
    QString error;
    QVERIFY(!ZipArchive::readEntries(path("dd.zip"), &read, &error));
    QCOMPARE(error, QStringLiteral("解压失败：xl/a.xml"));
}

void ZipArchiveTest::crcFormsAgree_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("check value") << QByteArray("123456789");
    QByteArray all;
    for (int i = 0; i < 4096; ++i)
        all.append(char(i * 7));
    QTest::newRow("all bytes") << all;
}

void ZipArchiveTest::crcFormsAgree()
{
    QFETCH(QByteArray, data);
    // The leading :: picks zlib's function. Its inner call with a null buffer returns the start
    // value for a new checksum.
    const auto zlib = std::uint32_t(::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()),
                                            uInt(data.size())));
    QCOMPARE(crc32Table(data), zlib);
    QCOMPARE(crc32Zip(data), zlib);
    // CBF43926 is the published CRC-32 of these nine digits, so this row also checks against a
    // number that does not come from zlib.
    if (data == "123456789")
        QCOMPARE(crc32Table(data), 0xCBF43926u);
}

void ZipArchiveTest::writeIntoMissingFolderFails()
{
    QString error;
    // The writer does not create missing parent folders; it fails with the general write error.
    QVERIFY(!ZipArchive::writeStored(path("no/such/folder/a.zip"), {{QStringLiteral("a"), "1"}}, &error));
    QCOMPARE(error, QStringLiteral("无法写入文件"));
}

void ZipArchiveTest::tooManyEntriesAreRefused()
{
    // The count field has 16 bits: 65 536 entries would be written as 0.
    QList<ZipEntry> entries(0x10000);
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].path = QString::number(i);
    QString error;
    QVERIFY(!ZipArchive::writeStored(path("many.zip"), entries, &error));
    QCOMPARE(error, QStringLiteral("无法写入文件"));
    // The refusal leaves no file behind, not even an empty one.
    QVERIFY(!QFile::exists(path("many.zip")));
    // 65535 entries remain, the largest count that 16 bits hold, and the same call now succeeds.
    entries.removeLast();
    QVERIFY(ZipArchive::writeStored(path("many.zip"), entries, &error));
}

void ZipArchiveTest::failedWriteKeepsOldFile()
{
    // A file size limit makes the write fail the way a full disk does.
    const QString target = path("keep.zip");
    QVERIFY(ZipArchive::writeStored(target, {{QStringLiteral("old"), "old data"}}));
    const QByteArray old = readBytes(target);

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error instead, and the writer can report it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Put back however the test ends: a limit left behind breaks every test after it.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    });
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the guard can raise the
    // soft one again without privileges. The 64 KiB entry passes 4096 bytes early in the write.
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    const bool ok = ZipArchive::writeStored(target, {{QStringLiteral("new"), QByteArray(64 * 1024, 'n')}}, &error);

    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("无法写入文件"));
    QCOMPARE(readBytes(target), old);
    // Besides the old content, the folder must hold nothing else: a temporary file from the failed
    // write would show up in this list.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.zip")});
}

void ZipArchiveTest::onlyWantedEntriesAreInflated()
{
    // An entry left out is never inflated: neither its damage nor its size claims count.
    RawMember garbage{"xl/media/bad.bin", 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8, 100};
    RawMember huge = RawMember::deflated("xl/media/huge.bin", QByteArray(1000, 'a'));
    huge.uncompressedSize = quint32(ZipArchive::kMaxEntrySize + 1);
    // The sound entry stands between the two bad ones, so the reader has to step over the first
    // and must not stumble at the last.
    const QByteArray zip = buildZip({garbage, RawMember::deflated("xl/a.xml", "<a/>"), huge});
    QList<ZipEntry> read;
    QString error;
    // Without a filter the same bytes fail, which shows that the success below is due to the
    // filter alone.
    QVERIFY(!ZipArchive::readEntriesFromBytes(zip, &read, &error));
    const auto wanted = [](const QString& name) { return !name.startsWith(QLatin1String("xl/media/")); };
    QVERIFY2(ZipArchive::readEntriesFromBytes(zip, &read, &error, wanted), qPrintable(error));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].path, QStringLiteral("xl/a.xml"));
    QCOMPARE(read[0].data, QByteArray("<a/>"));

    // A package that holds files, none of them wanted, is no error of the package.
    QVERIFY(ZipArchive::readEntriesFromBytes(zip, &read, &error, [](const QString&) { return false; }));
    QVERIFY(read.isEmpty());
}

TAVRIN_TEST_MAIN(ZipArchiveTest)
#include "tst_ziparchive.moc"
