#include "storage/CompanyNames.h"
#include "storage/SqliteHandle.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"

#include <QTest>

#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QString nameOf(qint64 id)
{
    return QStringLiteral("公司%1").arg(id);
}

// `count` customers with ids first, first + step, …; each named after its id.
bool addCustomers(SalesBookFixture& book, int count, qint64 first, qint64 step)
{
    if (!book.exec(QStringLiteral("BEGIN")))
        return false;
    for (int i = 0; i < count; ++i) {
        const qint64 id = first + i * step;
        if (book.insertRow(QStringLiteral("customers"), {{"id", id}, {"company_name", nameOf(id)}}) != id)
            return false;
    }
    return book.exec(QStringLiteral("COMMIT"));
}

} // namespace

class CompanyNamesTest : public QObject
{
    Q_OBJECT
private slots:
    void namesOfWantedCustomers_data();
    void namesOfWantedCustomers();
};

void CompanyNamesTest::namesOfWantedCustomers_data()
{
    QTest::addColumn<int>("customers");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<int>("wanted");
    // Few are looked up one by one; many come from one pass, over ids close together or far apart.
    QTest::newRow("few") << 50 << qint64(1) << 20;
    QTest::newRow("many, ids close") << 3000 << qint64(1) << 2500;
    QTest::newRow("many, ids far apart") << 3000 << qint64(1000003) << 2500;
}

void CompanyNamesTest::namesOfWantedCustomers()
{
    QFETCH(int, customers);
    QFETCH(qint64, step);
    QFETCH(int, wanted);
    SalesBookFixture book;
    QVERIFY(book.isOpen());
    QVERIFY(addCustomers(book, customers, 7, step));
    std::vector<qint64> ids;
    for (int i = wanted - 1; i >= 0; --i) // out of order, every other one twice
        for (int k = 0; k < 1 + i % 2; ++k)
            ids.push_back(7 + i * step);
    const qint64 missing = 7 + customers * step;
    ids.push_back(missing);

    CompanyNames names;
    QVERIFY(names.read(sqliteHandle(book.db()), ids));
    for (int i = 0; i < wanted; ++i)
        QCOMPARE(names.of(7 + i * step), nameOf(7 + i * step));
    QCOMPARE(names.of(missing), QString());
    // A customer that was not asked for has no name here.
    QCOMPARE(names.of(7 + (customers - 1) * step), QString());
    QCOMPARE(names.of(-1), QString());
}

TAVRIN_TEST_MAIN(CompanyNamesTest)
#include "tst_companynames.moc"
