/*
 * Checks how a work order and its mould order come out as field lists, CSV text and an HTML page.
 * Each run starts from a new sales book whose customer and order texts hold commas, quotes and
 * angle brackets, and from the work order the service makes of them. Tests that need other values
 * save them through the service first and export afterwards, since the exports take an id and read
 * the stored rows. The last test turns to ids without a row and to a work order whose customer and
 * mould order are absent.
 */
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"
#include "workorders/WorkOrdersService.h"

#include <QStringList>

using namespace tavrin;
using tavrin::test::SalesBookFixture;

class TestWorkOrderExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void csvQuoting_data();
    void csvQuoting();
    void workOrderFieldsAndCsv();
    void moldOrderFieldsAndCsv();
    void htmlEscapesValues();
    void missingRecords();

private:
    std::unique_ptr<SalesBookFixture> book_;
    // Works on the database of book_ and is declared after it, so reverse destruction order takes
    // the service down first even without cleanup().
    std::unique_ptr<WorkOrdersService> service_;
    // The mould order calls take this sales order id, while the work order calls take workOrder_.
    qint64 order_ = 0;
    qint64 workOrder_ = 0;
};

void TestWorkOrderExport::init()
{
    book_ = std::make_unique<SalesBookFixture>();
    QVERIFY(book_->isOpen());
    service_ = std::make_unique<WorkOrdersService>(book_->db());
    const qint64 customer = book_->addCustomer(QStringLiteral("A&B <制药> \"华东\""));
    // The comma forces quotes in CSV, and the time of day shows that the copied dates keep the day
    // alone.
    order_ = book_->addOrder(customer, {{QStringLiteral("contract_no"), QStringLiteral("HT,2025")},
                                        {QStringLiteral("delivery_due_date"), QStringLiteral("2025-05-01 10:00:00")}});
    workOrder_ = service_->createWorkOrder(order_);
    QVERIFY(workOrder_ > 0);
}

void TestWorkOrderExport::cleanup()
{
    service_.reset();
    book_.reset();
}

// A comma, double quote, line feed or carriage return puts the cell in quotes, and inner quotes
// are doubled. An apostrophe changes nothing, and an empty cell stays empty instead of becoming a
// pair of quotes.
void TestWorkOrderExport::csvQuoting_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "压片机" << "压片机";
    QTest::newRow("quote") << "a\"b" << "\"a\"\"b\"";
    QTest::newRow("comma") << "1,2" << "\"1,2\"";
    QTest::newRow("line feed") << "x\ny" << "\"x\ny\"";
    QTest::newRow("carriage return") << "x\ry" << "\"x\ry\"";
    QTest::newRow("apostrophe") << "it's" << "it's";
    QTest::newRow("empty") << "" << "";
}

void TestWorkOrderExport::csvQuoting()
{
    QFETCH(QString, cell);
    QFETCH(QString, expected);
    QCOMPARE(csvQuote(cell), expected);
}

void TestWorkOrderExport::workOrderFieldsAndCsv()
{
    WorkOrder w = *service_->getWorkOrder(workOrder_);
    w.task_date = QStringLiteral("2025-04-01 08:30");
    w.notes_text = QStringLiteral("先调试,再发货\n带\"样片\"");
    QVERIFY(service_->updateWorkOrder(w));

    const FieldList fields = service_->workOrderFields(workOrder_);
    // The positions below are the layout of the export: adding or moving a field shifts them and
    // the CSV record counts too.
    QCOMPARE(fields.size(), 24);
    QCOMPARE(fields.first(), qMakePair(QStringLiteral("公司"), QStringLiteral("A&B <制药> \"华东\"")));
    QCOMPARE(fields.at(4), qMakePair(QStringLiteral("任务日"), QStringLiteral("2025-04-01 08:30")));
    QCOMPARE(fields.at(5), qMakePair(QStringLiteral("计划发货"), QStringLiteral("2025-05-01")));
    QCOMPARE(fields.at(18), qMakePair(QStringLiteral("预压"), QStringLiteral("无")));
    QCOMPARE(fields.at(22), qMakePair(QStringLiteral("设备明细JSON"), QStringLiteral("[]")));
    QCOMPARE(fields.last().first, QStringLiteral("注意事项"));

    const QString csv = service_->exportWorkOrderCsv(workOrder_);
    QVERIFY(csv.startsWith(QChar(0xFEFF)));
    QVERIFY(csv.toUtf8().startsWith("\xEF\xBB\xBF"));
    QVERIFY(csv.endsWith(QLatin1Char('\n')));
    QVERIFY(!csv.contains(QLatin1Char('\r')));
    const QStringList lines = csv.mid(1).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("字段,内容"));
    QCOMPARE(lines.at(1), QStringLiteral("公司,\"A&B <制药> \"\"华东\"\"\""));
    QCOMPARE(lines.at(2), QStringLiteral("销售合同号,\"HT,2025\""));
    QCOMPARE(lines.at(5), QStringLiteral("任务日,2025-04-01 08:30"));
    // The note's line break stays inside its quoted cell: 25 records, one more physical line.
    QVERIFY(csv.endsWith(QStringLiteral("注意事项,\"先调试,再发货\n带\"\"样片\"\"\"\n")));
    // Header and 24 fields make 25, the note's line break adds one, and the final line feed leaves
    // an empty last piece: 27.
    QCOMPARE(lines.size(), 25 + 1 + 1);
}

void TestWorkOrderExport::moldOrderFieldsAndCsv()
{
    // No mould order is created here: createWorkOrder() in init() has already added it.
    const FieldList fields = service_->moldOrderFields(order_);
    QCOMPARE(fields.size(), 18);
    QCOMPARE(fields.at(0), qMakePair(QStringLiteral("模具单号"), QStringLiteral("HT,2025")));
    QStringList flags;
    // Fields 7 to 12 are the yes/no flags. Joining name and value catches a swapped position as
    // well as a wrong default.
    for (int i = 7; i < 13; ++i)
        flags << fields.at(i).first + '=' + fields.at(i).second;
    QCOMPARE(flags, (QStringList{"样片=否", "片型图=是", "样冲=否", "圆冲带键=否", "表面镀铬=否", "圆冲上下带键=否"}));
    QCOMPARE(fields.at(15), qMakePair(QStringLiteral("交期"), QStringLiteral("2025-05-01")));
    QCOMPARE(fields.last().first, QStringLiteral("备注"));

    const QString csv = service_->exportMoldOrderCsv(order_);
    QVERIFY(csv.startsWith(QChar(0xFEFF)));
    const QStringList lines = csv.mid(1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the piece after the last line feed, which leaves the header and 18
    // fields.
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines.at(1), QStringLiteral("模具单号,\"HT,2025\""));
    QCOMPARE(lines.at(9), QStringLiteral("片型图,是"));
}

void TestWorkOrderExport::htmlEscapesValues()
{
    WorkOrder w = *service_->getWorkOrder(workOrder_);
    w.task_date = QStringLiteral("2025-04-01 08:30");
    w.notes_text = QStringLiteral("a<b>&c 'ok'");
    // A literal %1 must survive: with chained QString::arg calls, a later call would replace it.
    w.contact_person = QStringLiteral("%1 王工");
    QVERIFY(service_->updateWorkOrder(w));
    MoldOrder m = *service_->getMoldOrder(order_);
    m.remarks = QStringLiteral("<script>alert(1)</script>");
    m.cap_mode = QStringLiteral("不显示的帽型");
    QVERIFY(service_->updateMoldOrder(m));

    const QString html = service_->workOrderHtml(workOrder_);
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'><title>工作单</title><style>")));
    QVERIFY(html.endsWith(QStringLiteral("</table><p style='color:#6B7280;margin-top:16px;'>由沐衡AI生成 · 可打印或另存为 PDF</p></body></html>")));
    QVERIFY(!html.contains(QLatin1Char('\n')));
    QVERIFY(html.contains(QStringLiteral("<h1>工作单 · A&amp;B &lt;制药&gt; &quot;华东&quot;</h1>")));
    QVERIFY(html.contains(QStringLiteral("<tr><th>注意事项</th><td>a&lt;b&gt;&amp;c 'ok'</td></tr>")));
    // The page cuts the task date to the day, while the field list keeps 08:30.
    QVERIFY(html.contains(QStringLiteral("<tr><th>任务日</th><td>2025-04-01</td></tr>")));
    QVERIFY(html.contains(QStringLiteral("<tr><th>联系人</th><td>%1 王工</td></tr>")));
    QVERIFY(html.contains(QStringLiteral("<tr><th>模具备注</th><td>&lt;script&gt;alert(1)&lt;/script&gt;</td></tr>")));
    QVERIFY(html.contains(QStringLiteral("<tr><th>交期</th><td>2025-05-01</td></tr>")));
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    QVERIFY(!html.contains(QStringLiteral("不显示的帽型")));
    // Six rows come from the work order and nine from the mould order.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 6 + 9);
}

void TestWorkOrderExport::missingRecords()
{
    // One work order exists, so this id has no row. The result is wholly empty, without a CSV
    // header or page frame.
    QVERIFY(service_->workOrderFields(workOrder_ + 100).isEmpty());
    QVERIFY(service_->exportWorkOrderCsv(workOrder_ + 100).isEmpty());
    QVERIFY(service_->workOrderHtml(workOrder_ + 100).isEmpty());

    // A work order without mould order, whose customer is gone.
    QVERIFY(book_->allowMissingCustomers());
    const qint64 order = book_->addOrder(4242);
    // Inserted directly, because createWorkOrder() would add a mould order as well.
    const qint64 bare = book_->insertRow(QStringLiteral("work_orders"),
                                         {{QStringLiteral("order_id"), order}, {QStringLiteral("customer_id"), 4242}});
    QVERIFY(bare > 0);
    QVERIFY(service_->moldOrderFields(order).isEmpty());
    QVERIFY(service_->exportMoldOrderCsv(order).isEmpty());
    QCOMPARE(service_->workOrderFields(bare).first(), qMakePair(QStringLiteral("公司"), QString()));
    const QString html = service_->workOrderHtml(bare);
    QVERIFY(html.contains(QStringLiteral("<h1>工作单 · </h1>")));
    QCOMPARE(html.count(QStringLiteral("<tr>")), 6);
}

TAVRIN_TEST_MAIN(TestWorkOrderExport)
#include "tst_workorderexport.moc"
