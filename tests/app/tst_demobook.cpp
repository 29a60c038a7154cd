#include "app/AppContext.h"
#include "support/DemoBook.h"
#include "support/TestMain.h"

#include <QSqlQuery>

using namespace tavrin;

// The demo book of the README's screenshots must keep building as the services change.
class DemoBookTest : public QObject
{
    Q_OBJECT
private slots:
    void fillsAFreshBookWithEveryKindOfRecord();
};

namespace {
int count(AppContext& ctx, const QString& sql)
{
    QSqlQuery q(ctx.db->handle());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

void DemoBookTest::fillsAFreshBookWithEveryKindOfRecord()
{
    AppContext ctx;
    QString error;
    QVERIFY2(ctx.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx, &error), qPrintable(error));
    QCOMPARE(count(ctx, QStringLiteral("SELECT COUNT(*) FROM customers")), 36);
    QVERIFY(count(ctx, QStringLiteral("SELECT COUNT(*) FROM followups")) > 36);
    QVERIFY(count(ctx, QStringLiteral("SELECT COUNT(*) FROM orders")) > 10);
    QVERIFY(count(ctx, QStringLiteral("SELECT COUNT(*) FROM work_orders")) > 0);
    QVERIFY(count(ctx, QStringLiteral("SELECT COUNT(DISTINCT status) FROM customers")) == 3);
}

TAVRIN_TEST_MAIN(DemoBookTest)
#include "tst_demobook.moc"
