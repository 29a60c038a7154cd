/*
 * Fixes how the list's font size and page size are read from the settings and how the font size is
 * stored. Each loading case writes raw text under the setting keys of a fresh TestBook and loads
 * it through the tested function, so changing a key name breaks these tests. Font sizes are
 * snapped to a list of candidates; unusable text gives a default.
 */
#include "customers/CustomerListSettings.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/TestMain.h"

using namespace tavrin;
using tavrin::test::TestBook;

class CustomerListSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void candidates();
    void snapping_data();
    void snapping();
    void storedFontSize_data();
    void storedFontSize();
    void storingSnapsAndSetsThePixelFlag();
    void pageSize_data();
    void pageSize();
};

void CustomerListSettingsTest::candidates()
{
    QCOMPARE(fontSizeCandidates(), (QList<int>{10, 11, 12, 13, 14, 16, 18, 20}));
}

// A size moves to the nearest candidate, and a tie goes down: 17 is one away from both 16 and 18
// and becomes 16. Values outside the range end at its limits, so 25 gives 20 and -3 gives 10.
void CustomerListSettingsTest::snapping_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("snapped");
    QTest::newRow("9") << 9 << 10;
    QTest::newRow("14") << 14 << 14;
    QTest::newRow("15 tie takes smaller") << 15 << 14;
    QTest::newRow("17 tie takes smaller") << 17 << 16;
    QTest::newRow("25") << 25 << 20;
    QTest::newRow("-3") << -3 << 10;
}

void CustomerListSettingsTest::snapping()
{
    QFETCH(int, n);
    QFETCH(int, snapped);
    QCOMPARE(snapFontSize(n), snapped);
}

void CustomerListSettingsTest::storedFontSize_data()
{
    QTest::addColumn<QString>("stored"); // a null text: nothing stored
    QTest::addColumn<QString>("pxFlag"); // a null text: no flag
    QTest::addColumn<int>("px");
    QTest::newRow("nothing") << QString() << QString() << 11;
    QTest::newRow("blank") << QStringLiteral("  ") << QString() << 11;
    QTest::newRow("no number") << QStringLiteral("big") << QString() << 11;
    // Without the flag a large number is not taken as pixels: 18 loads as 12 and 16 as 11, while
    // 14 stays 14. With the flag the number is just snapped. A stored "false" acts like a missing
    // flag.
    QTest::newRow("18 without flag") << QStringLiteral("18") << QString() << 12;
    QTest::newRow("16 without flag") << QStringLiteral("16") << QString() << 11;
    QTest::newRow("14") << QStringLiteral(" 14 ") << QString() << 14;
    QTest::newRow("15 with flag") << QStringLiteral("15") << QStringLiteral("true") << 14;
    QTest::newRow("25 with flag") << QStringLiteral("25") << QStringLiteral("true") << 20;
    QTest::newRow("18 flag false") << QStringLiteral("18") << QStringLiteral("false") << 12;
}

void CustomerListSettingsTest::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, pxFlag);
    QFETCH(int, px);
    TestBook book;
    SettingsService settings(book.db());
    if (!stored.isNull())
        QVERIFY(settings.setString(QStringLiteral("home_customer_list_font_size_v1"), stored));
    if (!pxFlag.isNull())
        QVERIFY(settings.setString(QStringLiteral("home_customer_list_font_qt_px_v1"), pxFlag));
    QCOMPARE(loadListFontSize(settings), px);
}

void CustomerListSettingsTest::storingSnapsAndSetsThePixelFlag()
{
    TestBook book;
    SettingsService settings(book.db());
    // 19 lies midway between 18 and 20, so 18 is stored. The flag has to be written along with it,
    // or the 18 would load as 12.
    storeListFontSize(settings, 19);
    QCOMPARE(settings.getString(QStringLiteral("home_customer_list_font_size_v1")).value_or(QString()),
             QStringLiteral("18"));
    QVERIFY(settings.getBool(QStringLiteral("home_customer_list_font_qt_px_v1"), false));
    // With the flag a large size reads back as it was stored.
    QCOMPARE(loadListFontSize(settings), 18);
}

void CustomerListSettingsTest::pageSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("size");
    QTest::newRow("nothing") << QString() << 30;
    // Page sizes are not snapped. A number that is not offered falls back to 30, just like text
    // that is no number.
    QTest::newRow("25 is no choice") << QStringLiteral("25") << 30;
    QTest::newRow("no number") << QStringLiteral("many") << 30;
    QTest::newRow("100") << QStringLiteral("100") << 100;
    QTest::newRow("10") << QStringLiteral("10") << 10;
}

void CustomerListSettingsTest::pageSize()
{
    QFETCH(QString, stored);
    QFETCH(int, size);
    TestBook book;
    SettingsService settings(book.db());
    if (!stored.isNull())
        QVERIFY(settings.setString(QStringLiteral("home_list_page_size_v1"), stored));
    QCOMPARE(loadListPageSize(settings), size);
}

TAVRIN_TEST_MAIN(CustomerListSettingsTest)
#include "tst_customerlistsettings.moc"
