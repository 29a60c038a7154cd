/*
 * Checks the startup tip list from its text file to the tip shown. The text is split into items,
 * one item is handed out per program start, and a cursor in the settings remembers where to go on.
 * Other tests cover which folder's list is used and what saving and reading do to its bytes. init
 * gives each test and each data row a new test book with a settings service on top, so a cursor
 * left by one is not seen by the next.
 */
#include "storage/DailyKnowledge.h"
#include "storage/SettingsService.h"
#include "support/BookFixture.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::readWholeFile;

namespace {

const QString kFileName = QStringLiteral("每日知识提醒清单.txt");
// The tests read and preset the cursor under this key themselves, so it has to match the key
// nextKnowledgeItem uses. With another key getString finds nothing and the cursor checks fail.
const QString kCursorKey = QStringLiteral("startup_knowledge_cursor_v1");

// QFile::open does not create folders, so the parent is made first. A failing QVERIFY returns from
// this helper only; the calling test runs on and meets a missing file. The bytes reach the disk
// when the local QFile is destroyed.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class DailyKnowledgeTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void shippedListParsesIntoMarkedItems();
    void editedListWithAMarkerInItsTitle();
    void itemsFollowEachOtherAcrossStarts();
    void cursor_data();
    void cursor();
    void emptyListTouchesNothing();
    void enabledByDefault();
    void findsTheFirstExistingCandidate();
    void writeAndReadBack();
    void writeFailureKeepsTheOldList();

private:
    std::unique_ptr<test::TestBook> db_;
    // Built on the handle of db_, so it must not outlive it. Declared after db_, it is also
    // destroyed first if cleanup has not run.
    std::unique_ptr<SettingsService> settings_;
};

void DailyKnowledgeTest::init()
{
    db_ = std::make_unique<test::TestBook>();
    QVERIFY(db_->isOpen());
    settings_ = std::make_unique<SettingsService>(db_->db());
}

void DailyKnowledgeTest::cleanup()
{
    // The service goes before the book whose database handle it was given.
    settings_.reset();
    db_.reset();
}

void DailyKnowledgeTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Text before the first marker is dropped. An item runs from its marker to the next one, so
    // the # line stays part of item one instead of being a comment. Space at an item's end is
    // trimmed, while the space right after 【002】 is kept.
    QTest::newRow("markers with a title line")
        << QStringLiteral("我的清单\r\n【001】第一条\r\n# 仍属第一条\r\n\r\n【002】 第二条 \n【003】第三条\r\n")
        << QStringList{QStringLiteral("【001】第一条\r\n# 仍属第一条"), QStringLiteral("【002】 第二条"), QStringLiteral("【003】第三条")};
    // A marker need not start a line, and its number of digits is free.
    QTest::newRow("markers in one line") << QStringLiteral("【1】甲【22】乙") << QStringList{QStringLiteral("【1】甲"), QStringLiteral("【22】乙")};
    // Later lines have markers of their own, so the one inside the title is plain text: two items,
    // not three.
    QTest::newRow("title line showing a marker")
        << QStringLiteral("我的清单（用【001】这样的编号分隔每一条）\n\n【001】第一条\n【002】第二条\n")
        << QStringList{QStringLiteral("【001】第一条"), QStringLiteral("【002】第二条")};
    // The title is the first line that is not blank, here the second, so 【7】 and 【8】 give no
    // items. The indent before 【2】 is trimmed from the end of item one.
    QTest::newRow("title after blank lines, CRLF")
        << QStringLiteral("\r\n  说明：【7】【8】\r\n【1】甲\r\n  【2】乙\r\n")
        << QStringList{QStringLiteral("【1】甲"), QStringLiteral("【2】乙")};
    // Text that opens with a marker has no title, so both markers of line one count although line
    // two has one too.
    QTest::newRow("first line begins with a marker")
        << QStringLiteral("【1】甲【2】乙\n【3】丙") << QStringList{QStringLiteral("【1】甲"), QStringLiteral("【2】乙"), QStringLiteral("【3】丙")};
    // With no marker on a later line, those in the first line are the separators after all. 清单 is
    // dropped, and the last item runs across the line break to the end of the text.
    QTest::newRow("markers only in the first line") << QStringLiteral("清单【1】甲【2】乙\n丙")
                                                     << QStringList{QStringLiteral("【1】甲"), QStringLiteral("【2】乙\n丙")};
    // Without markers the text is read line by line: blank lines and # lines are skipped, the
    // others are trimmed.
    QTest::newRow("lines") << QStringLiteral("# 注释\n\n   前后有空格  \r\n普通一行")
                           << QStringList{QStringLiteral("前后有空格"), QStringLiteral("普通一行")};
    // Only the digits 0 to 9 make a marker. This text therefore falls back to one item per line,
    // and the bracketed part stays in the item.
    QTest::newRow("full-width digits are no marker") << QStringLiteral("【００１】甲\n乙")
                                                     << QStringList{QStringLiteral("【００１】甲"), QStringLiteral("乙")};
    QTest::newRow("empty marker is no marker") << QStringLiteral("【】甲\n乙") << QStringList{QStringLiteral("【】甲"), QStringLiteral("乙")};
    QTest::newRow("nothing") << QStringLiteral(" \n# only a comment\n") << QStringList();
}

void DailyKnowledgeTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(parseKnowledgeItems(text), expected);
}

void DailyKnowledgeTest::shippedListParsesIntoMarkedItems()
{
    const QString source = qEnvironmentVariable("TAVRIN_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("TAVRIN_SOURCE_DIR is not set");
    // A fresh installation: nothing in the data folder, the list beside the program.
    QTemporaryDir data;
    // The source tree stands in for both program folders. The data folder is empty and the list
    // lies under assets, so the search has to go past the data folder to find it.
    const QString path = findKnowledgeFile(data.path(), source, source);
    QCOMPARE(QDir::fromNativeSeparators(path), QDir(source).filePath(QStringLiteral("assets/") + kFileName));
    const QString text = readKnowledgeFile(path);
    // The title shows no marker, so a list read by any earlier version starts right too.
    static const QRegularExpression marker(QStringLiteral("【[0-9]+】"));
    QVERIFY(!text.section(QLatin1Char('\n'), 0, 0).contains(marker));
    const QStringList items = parseKnowledgeItems(text);
    QVERIFY(items.size() >= 3);
    for (int i = 0; i < items.size(); ++i) {
        // Pads the position to three digits: i = 0 gives 【001】, i = 11 gives 【012】. Numbers must
        // therefore run on without gaps or repeats. The marker takes five characters, so a size
        // above 8 asks for at least four characters of tip.
        const QString number = QStringLiteral("【%1】").arg(i + 1, 3, 10, QLatin1Char('0'));
        QVERIFY2(items.at(i).startsWith(number) && items.at(i).size() > 8, qPrintable(items.at(i)));
    }
    QVERIFY(items.first().startsWith(QStringLiteral("【001】报价前先问清客户")));
    QStringList shown;
    // One call more than there are items, so the last call shows the wrap to the first tip.
    for (int start = 0; start <= items.size(); ++start)
        shown << nextKnowledgeItem(*settings_, items);
    QCOMPARE(shown.first(), items.first());
    QCOMPARE(shown.last(), items.first()); // once round the list, back to the first tip
}

void DailyKnowledgeTest::editedListWithAMarkerInItsTitle()
{
    // A list the user saved from an earlier installation keeps that version's title line.
    QTemporaryDir data;
    const QString list = QDir(data.path()).filePath(kFileName);
    const QString text = QStringLiteral("每日知识提醒清单（可在“设置”中编辑，用【001】这样的编号分隔每一条）\r\n\r\n"
                                        "【001】先问需求\r\n\r\n【002】再报价格\r\n\r\n【003】按时回访\r\n");
    QVERIFY(writeKnowledgeFile(list, text));
    // The program folder named here does not exist; the list in the data folder must be found
    // without it.
    const QString path = findKnowledgeFile(data.path(), data.filePath(QStringLiteral("program")));
    QCOMPARE(QDir::fromNativeSeparators(path), list);
    const QStringList items = parseKnowledgeItems(readKnowledgeFile(path));
    // If the marker in the title counted, a fourth item made of the rest of the title would stand
    // first.
    QCOMPARE(items, (QStringList{QStringLiteral("【001】先问需求"), QStringLiteral("【002】再报价格"), QStringLiteral("【003】按时回访")}));
    QStringList shown;
    for (int start = 0; start < 4; ++start)
        shown << nextKnowledgeItem(*settings_, items);
    QCOMPARE(shown, (QStringList{items.at(0), items.at(1), items.at(2), items.at(0)}));
}

void DailyKnowledgeTest::itemsFollowEachOtherAcrossStarts()
{
    const QStringList items = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    QStringList shown;
    QStringList cursors;
    for (int start = 0; start < 5; ++start) {
        // every start reads the list and the settings afresh
        SettingsService settings(db_->db());
        shown << nextKnowledgeItem(settings, items);
        cursors << settings.getString(kCursorKey).value_or(QString());
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("一"), QStringLiteral("二")}));
    // The cursor holds the position of the next item and is stored before any wrap. After the
    // third item it is 3, equal to the count; the fourth start reads that as position 0, shows 一
    // and stores 1.
    QCOMPARE(cursors, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
}

void DailyKnowledgeTest::cursor_data()
{
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // Text that is no number counts as 0, so the list starts over.
    QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("一") << QStringLiteral("1");
    QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("一") << QStringLiteral("1");
    // The cursor was stored when the list was longer. 7 modulo 3 is 1, which shows the second item
    // and stores 2.
    QTest::newRow("list cut down") << QStringLiteral("7") << QStringLiteral("二") << QStringLiteral("2");
    QTest::newRow("equal to the count") << QStringLiteral("3") << QStringLiteral("一") << QStringLiteral("1");
}

void DailyKnowledgeTest::cursor()
{
    QFETCH(QString, cursor);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QVERIFY(settings_->setString(kCursorKey, cursor));
    QCOMPARE(nextKnowledgeItem(*settings_, {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}), shown);
    QCOMPARE(settings_->getString(kCursorKey).value_or(QString()), stored);
}

void DailyKnowledgeTest::emptyListTouchesNothing()
{
    // There is no position to take in an empty list. The cursor stays unset, so a list filled in
    // later starts with its first item.
    QCOMPARE(nextKnowledgeItem(*settings_, {}), QString());
    QVERIFY(!settings_->getString(kCursorKey).has_value());
}

void DailyKnowledgeTest::enabledByDefault()
{
    // Nothing is stored yet, and a missing setting means on.
    QVERIFY(isDailyKnowledgeEnabled(*settings_));
    setDailyKnowledgeEnabled(*settings_, false);
    QVERIFY(!isDailyKnowledgeEnabled(*settings_));
    QCOMPARE(settings_->getString(QStringLiteral("startup_knowledge_enabled_v1")).value_or(QString()), QStringLiteral("false"));
}

void DailyKnowledgeTest::findsTheFirstExistingCandidate()
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString program = root.filePath(QStringLiteral("program"));
    const QString other = root.filePath(QStringLiteral("other"));
    QDir().mkpath(data);

    // With no candidate on disk the answer is still a path, the one in the data folder, written
    // with native separators.
    QCOMPARE(findKnowledgeFile(data, program, other), QDir::toNativeSeparators(QDir(data).filePath(kFileName)));

    // The candidates are created from the lowest rank to the highest, and each new file must win
    // over those already there: assets of the other folder, assets of the program folder, the
    // program folder itself, the data folder.
    const QString otherAssets = QDir(other).filePath(QStringLiteral("assets/") + kFileName);
    writeBytes(otherAssets, "x");
    QCOMPARE(findKnowledgeFile(data, program, other), otherAssets);
    const QString programAssets = QDir(program).filePath(QStringLiteral("assets/") + kFileName);
    writeBytes(programAssets, "x");
    QCOMPARE(findKnowledgeFile(data, program, other), programAssets);
    const QString inProgram = QDir(program).filePath(kFileName);
    writeBytes(inProgram, "x");
    QCOMPARE(findKnowledgeFile(data, program, other), inProgram);
    const QString inData = QDir(data).filePath(kFileName);
    writeBytes(inData, "x");
    QCOMPARE(findKnowledgeFile(data, program, other), inData);
}

void DailyKnowledgeTest::writeAndReadBack()
{
    QTemporaryDir root;
    // Neither data nor data/new exists, so the write has to create both.
    const QString path = root.filePath(QStringLiteral("data/new/") + kFileName);
    const QString text = QStringLiteral("【001】第一条\r\n【002】第二条");
    QString error;
    QVERIFY2(writeKnowledgeFile(path, text, &error), qPrintable(error));
    QCOMPARE(readWholeFile(path), text.toUtf8()); // no byte-order mark, line ends untouched
    QCOMPARE(readKnowledgeFile(path), text);

    // A list saved by another editor may begin with a UTF-8 byte-order mark. Reading drops it;
    // otherwise it would stand in front of the first item.
    writeBytes(path, QByteArray("\xEF\xBB\xBF") + QStringLiteral("带标记").toUtf8());
    QCOMPARE(readKnowledgeFile(path), QStringLiteral("带标记"));
    QCOMPARE(readKnowledgeFile(root.filePath(QStringLiteral("missing.txt"))), QString());
}

void DailyKnowledgeTest::writeFailureKeepsTheOldList()
{
    QTemporaryDir root;
    // the target is a folder: nothing can replace it, and nothing in it may be lost
    const QString path = root.filePath(kFileName);
    // The folder gets a file inside, so it cannot be replaced as an empty one could.
    QVERIFY(QDir().mkpath(path));
    writeBytes(QDir(path).filePath(QStringLiteral("keep.txt")), "old");
    QString error;
    QVERIFY(!writeKnowledgeFile(path, QStringLiteral("新的"), &error));
    QCOMPARE(error, QStringLiteral("无法写入文件"));
    QCOMPARE(readWholeFile(QDir(path).filePath(QStringLiteral("keep.txt"))), QByteArray("old"));

    // a parent that is a file cannot be created
    writeBytes(root.filePath(QStringLiteral("plain")), "old list");
    // Cleared so that the next check cannot pass on the message of the first failure.
    error.clear();
    QVERIFY(!writeKnowledgeFile(root.filePath(QStringLiteral("plain/") + kFileName), QStringLiteral("x"), &error));
    QCOMPARE(error, QStringLiteral("无法写入文件"));
    QCOMPARE(readWholeFile(root.filePath(QStringLiteral("plain"))), QByteArray("old list"));
}

TAVRIN_TEST_MAIN(DailyKnowledgeTest)
#include "tst_dailyknowledge.moc"
