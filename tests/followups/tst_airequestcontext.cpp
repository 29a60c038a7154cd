/*
 * Checks the plain texts assembled for an AI request: the power amount, the customer profile, the
 * order summary and the followup history. The profile and most order tests write rows into a fresh
 * SalesBookFixture, read them back through the services and compare the whole text, so field
 * order, separators and omitted parts all count. requestReadsTheBook() runs the pieces together
 * through buildAiContextRequest(), while the commission and history tests feed structs built in
 * memory.
 */
#include "followups/AiPowerText.h"
#include "followups/AiRequestContext.h"
#include "followups/FollowupHistoryText.h"
#include "storage/CustomersService.h"
#include "storage/OrdersService.h"
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"
#include "support/TestText.h"

using namespace tavrin;
using namespace tavrin::test;

class AiRequestContextTest : public QObject
{
    Q_OBJECT
private slots:
    void formatsPower_data();
    void formatsPower();
    void profileLines_data();
    void profileLines();
    void profileOfNoCustomerIsEmpty();
    void orderLineParts();
    void ordersBeyondTwelveAreCounted();
    void commissionThreshold_data();
    void commissionThreshold();
    void requestReadsTheBook();
    void historyText();
};

void AiRequestContextTest::formatsPower_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << S("0");
    QTest::newRow("half") << 0.5 << S("0.5");
    QTest::newRow("ten") << 10.0 << S("10");
    QTest::newRow("12.5") << 12.5 << S("12.5");
    // A positive amount too small for four decimals shows as the smallest step, so it can't be
    // mistaken for an empty balance; a negative one, in the next row, reads as zero.
    QTest::newRow("tiny") << 0.00001 << S("0.0001");
    QTest::newRow("negative") << -1.0 << S("0");
    // At most four decimals are kept, with rounding: 2.34567 becomes 2.3457. Trailing zeros are
    // dropped.
    QTest::newRow("rounded") << 2.34567 << S("2.3457");
    QTest::newRow("trailing zero") << 100.10 << S("100.1");
    QTest::newRow("large") << 1234.56789 << S("1234.5679");
    QTest::newRow("no group separator") << 1234567.0 << S("1234567");
}

void AiRequestContextTest::formatsPower()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(formatPower(amount), text);
}

void AiRequestContextTest::profileLines_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("profile");

    QTest::newRow("name and status only")
        << QVariantMap{{"company_name", S("甲机械")}, {"status", "unconverted"}} << S("公司：甲机械\n状态：unconverted");
    // The company line stays even when blank, with its spaces untouched, whereas an optional field
    // holding only spaces loses its line.
    QTest::newRow("blank name kept, blank contact left out")
        << QVariantMap{{"company_name", S("  ")}, {"contact_name", S("   ")}, {"status", "converted"}}
        << S("公司：  \n状态：converted");
    // Fixes the order of the lines, which doesn't follow the alphabetical order of the map's keys.
    // The contact is stored with spaces around it and comes out trimmed.
    QTest::newRow("every field in order")
        << QVariantMap{{"company_name", S("乙")}, {"contact_name", S(" 王 ")}, {"phone", "138"}, {"email", "a@b.cn"},
                       {"wechat_whatsapp", "wx1"}, {"country_region", S("中国")}, {"address", S("苏州")},
                       {"industry", S("制药")}, {"source", S("展会")}, {"customer_quality", "A"},
                       {"followup_progress", S("报价")}, {"deal_subject", S("压片机")}, {"contract_no", "HT-1"},
                       {"first_contact_date", "2024-01-02"}, {"invoice_info_text", S("税号")}, {"notes", S("备注")},
                       {"blacklist_reason", S("倒闭")}, {"status", "blacklisted"}, {"custom_fields_json", "{\"k\":1}"}}
        << S("公司：乙\n联系人：王\n电话：138\n邮箱：a@b.cn\n微信/WhatsApp：wx1\n国家/地区：中国\n地址：苏州\n行业：制药\n"
             "来源：展会\n客户质量：A\n跟进进度：报价\n意向标的：压片机\n合同号：HT-1\n首次接触：2024-01-02\n开票信息：税号\n"
             "备注：备注\n结束原因：倒闭\n状态：blacklisted\n自定义字段：{\"k\":1}");
    // The braces are recognised as an empty object even with spaces around them.
    QTest::newRow("empty custom object left out")
        << QVariantMap{{"company_name", S("丙")}, {"status", "x"}, {"custom_fields_json", " {} "}} << S("公司：丙\n状态：x");
    // Only the long free texts are shortened here: 300 characters of invoice text come out as 200,
    // and 1000 of custom fields as 400, with no ellipsis. The custom text isn't valid JSON, so it
    // has to pass through as plain text.
    QTest::newRow("long texts cut")
        << QVariantMap{{"company_name", S("丁")}, {"status", "unconverted"}, {"invoice_info_text", QString(300, 'i')},
                       {"custom_fields_json", QString(1000, '{')}}
        << S("公司：丁\n开票信息：") + QString(200, 'i') + S("\n状态：unconverted\n自定义字段：") + QString(400, '{');
}

void AiRequestContextTest::profileLines()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, profile);
    SalesBookFixture book;
    QVERIFY(book.isOpen());
    // The row is written directly and read back by get(), so the columns' mapping into the
    // customer record is tested along with the text.
    const qint64 id = book.insertRow(QStringLiteral("customers"), columns);
    QVERIFY(id > 0);
    CustomersService customers(book.db());
    QCOMPARE(customerProfileText(customers.get(id)), profile);
}

void AiRequestContextTest::profileOfNoCustomerIsEmpty()
{
    QCOMPARE(customerProfileText(std::nullopt), QString());
}

void AiRequestContextTest::orderLineParts()
{
    SalesBookFixture book;
    const qint64 customer = book.addCustomer(S("甲"));
    const qint64 plain = book.addOrder(customer, {{"amount_total", 1000.0}});
    const qint64 rich = book.addOrder(
        customer, {{"amount_display_unit", S("万元")}, {"amount_total", 120000.0}, {"amount_received", 50000.0},
                   {"amount_unreceived", 70000.0}, {"commission_pre_tax", 5000.0}, {"commission_paid", 0},
                   {"invoice_issued", 1}, {"dispatch_scheduled", 1}, {"order_time", " 2024-05-06 10:20:30 "},
                   {"contract_no", " XS-1 "}, {"subject", S("压片机")}, {"order_quantity", "2"},
                   {"delivery_due_date", "2024-07-01 00:00:00"}});
    OrdersService orders(book.db());
    const QStringList lines = ordersSummaryText(orders.listForCustomer(customer)).split('\n');
    QCOMPARE(lines.size(), 2);
    // The order added second is listed first. Its amounts are stored in yuan and divided by 10000
    // for the 万元 unit, so 120000 reads 12.00 and the 5000 commission 0.50. Both times are cut to
    // their date, and the contract number is trimmed.
    QCOMPARE(lines.at(0), S("订单#%1；时间：2024-05-06；合同号：XS-1；标的：压片机；数量：2；总额：12.00 万元；"
                            "已收：5.00 万元 / 未收：7.00 万元；佣金税前：0.50 万元（未付）；交货日：2024-07-01；已开票、已安排发货")
                              .arg(rich));
    // With no unit stored the amount stays in 元. Total, received and unreceived are printed even
    // when zero, while the other parts disappear together with their labels.
    QCOMPARE(lines.at(1), S("订单#%1；总额：1000.00 元；已收：0.00 元 / 未收：0.00 元").arg(plain));
    QCOMPARE(ordersSummaryText({}), QString());
}

void AiRequestContextTest::ordersBeyondTwelveAreCounted()
{
    SalesBookFixture book;
    const qint64 customer = book.addCustomer(S("甲"));
    qint64 first = 0;
    for (int i = 0; i < 13; ++i) {
        const qint64 id = book.addOrder(customer, {{"amount_total", 1.0}});
        if (i == 0)
            first = id;
    }
    OrdersService orders(book.db());
    const QString text = ordersSummaryText(orders.listForCustomer(customer));
    const QStringList lines = text.split('\n');
    // Twelve order lines plus the closing line that counts the rest: 13 - 12 = 1.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.last(), S("…另有 1 笔订单未列出"));
    // The separator after the number matters: without it, a search for order 1 would also match
    // orders 10 to 13.
    QVERIFY2(!text.contains(S("订单#%1；").arg(first)), "the oldest order is the one left out");
}

void AiRequestContextTest::commissionThreshold_data()
{
    QTest::addColumn<double>("commission");
    QTest::addColumn<bool>("listed");
    // 0.009 would also print as 0.01 with two decimals, so a missing text here means the part was
    // left out, not that it was rounded differently.
    QTest::newRow("0.009") << 0.009 << false;
    QTest::newRow("0.01") << 0.01 << true;
}

void AiRequestContextTest::commissionThreshold()
{
    QFETCH(double, commission);
    QFETCH(bool, listed);
    Order o;
    o.id = 5;
    o.commissionPreTax = commission;
    o.commissionPaid = true;
    QCOMPARE(ordersSummaryText({o}).contains(S("佣金税前：0.01 元（已付）")), listed);
}

void AiRequestContextTest::requestReadsTheBook()
{
    SalesBookFixture book;
    const qint64 customer =
        book.insertRow(QStringLiteral("customers"), {{"company_name", S("甲")}, {"status", "converted"}});
    book.addOrder(customer, {{"amount_total", 10.0}});
    CustomersService customers(book.db());
    OrdersService orders(book.db());
    // The history is trimmed on its way into the request, and a customer reply made only of spaces
    // arrives empty.
    const AiAssistRequest r = buildAiContextRequest(customers, orders, customer, S("  历史\n "), S("   "));
    QCOMPARE(r.customerProfile, S("公司：甲\n状态：converted"));
    QCOMPARE(r.historyText, S("历史"));
    QVERIFY(r.ordersText.startsWith(S("订单#")));
    QCOMPARE(r.customerReply, QString());
    QVERIFY(r.styleTags.isEmpty());
    QVERIFY(r.customRequirements.isEmpty());
}

void AiRequestContextTest::historyText()
{
    // Has nothing but an id, so its time, method and content must all fall back to placeholders,
    // and the next visit line must be absent.
    Followup bare;
    bare.id = 1;
    Followup full;
    full.id = 2;
    full.followupTime = S(" 2024-06-05 14:00:00 ");
    full.method = S(" 电话 ");
    full.content = S(" 报价 ");
    full.nextVisitTime = S(" 2024-06-12 14:00:00 ");
    // Entries are separated by a rule of 16 box-drawing characters with a blank line on either
    // side; no rule follows the last entry.
    const QString rule = S("\n\n") + QString(16, QChar(0x2500)) + S("\n\n");

    QCOMPARE(followupHistoryText({}, std::nullopt), S("还没有历史跟进。"));
    QCOMPARE(followupHistoryText({full, bare}, std::nullopt),
             S("2024-06-05 14:00:00  电话\n报价\n下次回访：2024-06-12 14:00:00") + rule + S("（无时间）  —\n（无内容）"));
    // The second argument is the id of a followup to leave out. Dropping id 2 leaves one entry and
    // no rule, and dropping the sole entry in the next check gives the same text as an empty list.
    QCOMPARE(followupHistoryText({full, bare}, qint64(2)), S("（无时间）  —\n（无内容）"));
    QCOMPARE(followupHistoryText({bare}, qint64(1)), S("还没有历史跟进。"));
}

TAVRIN_TEST_MAIN(AiRequestContextTest)
#include "tst_airequestcontext.moc"
