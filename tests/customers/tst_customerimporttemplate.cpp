/*
 * Writes the customer import template into a temporary directory, runs the same file through the
 * import and reads the resulting customer back from the database. The application context has to
 * be open before the import, so initTestCase stops the run early if it or the directory is
 * unusable.
 */
#include "app/AppContext.h"
#include "customers/CustomerImport.h"
#include "customers/CustomerImportTemplate.h"
#include "support/TestMain.h"
#include "support/TestText.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace tavrin;
using tavrin::test::S;

class CustomerImportTemplateTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void templateImportsAsOneCustomer();

private:
    AppContext ctx_;
    QTemporaryDir dir_;
};

void CustomerImportTemplateTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(dir_.isValid());
}

// What the template teaches must be what the import understands.
void CustomerImportTemplateTest::templateImportsAsOneCustomer()
{
    const QString path = dir_.filePath(S("客户导入模板.csv"));
    QString error;
    QVERIFY2(writeCustomerImportTemplate(path, &error), qPrintable(error));
    const CustomerImportResult result = importCustomersFile(ctx_, path, S("incremental"), S("skip"));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.added, 1);
    QSqlQuery q(ctx_.db->handle());
    // There is no WHERE clause, so the table must hold nothing but the imported row. A leftover
    // customer would make the last next() succeed.
    QVERIFY(q.exec(S("SELECT company_name, contact_name, phone, email, address, country_region, industry, "
                     "customer_quality, source, followup_progress, notes FROM customers")));
    QVERIFY(q.next());
    QStringList values;
    // Eleven is the number of selected columns, and the expected list below follows the SELECT
    // order.
    for (int i = 0; i < 11; ++i)
        values << q.value(i).toString();
    QCOMPARE(values, QStringList({S("示例公司有限公司"), S("张三"), S("13800000000"), S("zhangsan@example.com"),
                                  S("示例地址"), S("中国"), S("包装机械"), S("A"), S("展会"),
                                  S("初次沟通，客户关注设备价格。"), S("这里填写备注")}));
    QVERIFY(!q.next());
}

TAVRIN_TEST_MAIN(CustomerImportTemplateTest)
#include "tst_customerimporttemplate.moc"
