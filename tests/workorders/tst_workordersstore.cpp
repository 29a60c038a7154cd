/*
 * Checks how work orders and mould orders are created from sales orders, updated and listed in the
 * database. Creating a work order copies values from the sales order, fills in defaults and adds
 * the mould order in the same step; asking again returns the existing row. Work orders are read by
 * their own id, mould orders by the id of the sales order. The tests work through the service and
 * use the fixture to insert rows directly, count them or set up states that the service would not
 * produce.
 */
#include "support/SalesBookFixture.h"
#include "support/TestMain.h"
#include "workorders/WorkOrdersService.h"

#include <QSqlQuery>

using namespace tavrin;
using tavrin::test::SalesBookFixture;

class TestWorkOrdersStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createsEachOrderOnce();
    void existingWorkOrderGetsItsMoldOrder();
    void newRowsCopyTheOrder_data();
    void newRowsCopyTheOrder();
    void missingOrder();
    void failedMoldOrderTakesTheWorkOrderBack();
    void moldOrderIsKeyedBySalesOrder();
    void updatesRoundTrip();
    void updatesOfMissingRowsFail();
    void summaries();

private:
    std::unique_ptr<SalesBookFixture> book_;
    // Uses the connection owned through book_, so cleanup() releases it before the book.
    std::unique_ptr<WorkOrdersService> service_;
    // Customer of most orders below, added again by init() because the book is new for each run.
    qint64 customer_ = 0;
};

void TestWorkOrdersStore::init()
{
    book_ = std::make_unique<SalesBookFixture>();
    QVERIFY(book_->isOpen());
    service_ = std::make_unique<WorkOrdersService>(book_->db());
    customer_ = book_->addCustomer(QStringLiteral("华东制药"));
    QVERIFY(customer_ > 0);
}

void TestWorkOrdersStore::cleanup()
{
    service_.reset();
    book_.reset();
}

// Both create calls can be repeated: the second call returns the id of the first and adds no row.
// The mould order already exists when createMoldOrder() is first called here, since
// createWorkOrder() has made it.
void TestWorkOrdersStore::createsEachOrderOnce()
{
    const qint64 order = book_->addOrder(customer_, {{QStringLiteral("contract_no"), QStringLiteral("HT-1")}});
    QString error;
    const qint64 first = service_->createWorkOrder(order, &error);
    QVERIFY2(first > 0, qPrintable(error));
    QCOMPARE(service_->createWorkOrder(order, &error), first);
    const qint64 mold = service_->createMoldOrder(order, &error);
    QVERIFY(mold > 0);
    QCOMPARE(service_->createMoldOrder(order, &error), mold);
    QCOMPARE(book_->count(QStringLiteral("work_orders")), 1);
    QCOMPARE(book_->count(QStringLiteral("mold_orders")), 1);
}

void TestWorkOrdersStore::existingWorkOrderGetsItsMoldOrder()
{
    const qint64 order = book_->addOrder(customer_);
    // A work order inserted without its mould order. createWorkOrder() must return this row with
    // its sheet number untouched and still add the mould order that is lacking.
    const qint64 id = book_->insertRow(QStringLiteral("work_orders"),
                                       {{QStringLiteral("order_id"), order}, {QStringLiteral("customer_id"), customer_},
                                        {QStringLiteral("sheet_no"), QStringLiteral("旧单")}});
    QVERIFY(id > 0);
    QCOMPARE(service_->createWorkOrder(order), id);
    QCOMPARE(service_->getWorkOrder(id)->sheet_no, QStringLiteral("旧单"));
    QVERIFY(service_->getMoldOrder(order).has_value());
}

// A due date with a time is reduced to its day, a plain date passes unchanged, and an empty one
// stays empty instead of becoming an error or a made-up date.
void TestWorkOrdersStore::newRowsCopyTheOrder_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("expectedDate");
    QTest::newRow("date and time") << "2025-03-08 14:00:00" << "2025-03-08";
    QTest::newRow("date") << "2025-03-08" << "2025-03-08";
    QTest::newRow("empty") << "" << "";
}

void TestWorkOrdersStore::newRowsCopyTheOrder()
{
    QFETCH(QString, due);
    QFETCH(QString, expectedDate);
    const qint64 order = book_->addOrder(customer_, {{QStringLiteral("contract_no"), QStringLiteral("HT-8")},
                                                     {QStringLiteral("customer_contract_no"), QStringLiteral("KH-8")},
                                                     {QStringLiteral("delivery_due_date"), due}});
    const qint64 id = service_->createWorkOrder(order);
    QVERIFY(id > 0);

    const auto w = service_->getWorkOrder(id);
    QVERIFY(w);
    QCOMPARE(w->order_id, order);
    QCOMPARE(w->sales_contract_no, QStringLiteral("HT-8"));
    QCOMPARE(w->customer_contract_no, QStringLiteral("KH-8"));
    QCOMPARE(w->plan_ship_date, expectedDate);
    // The sales order has been given no values for these fields, so they show the defaults of a
    // new work order.
    QCOMPARE(w->feed_mode, QStringLiteral("封闭式强迫加料"));
    QCOMPARE(w->has_prepress, QStringLiteral("无"));
    QCOMPARE(w->auxiliary_equip, QStringLiteral("有"));
    QCOMPARE(w->keyslot_cut, QStringLiteral("是"));
    // An empty item list is stored as a JSON array, not as empty text.
    QCOMPARE(w->items_json, QStringLiteral("[]"));

    const auto m = service_->getMoldOrder(order);
    QVERIFY(m);
    QCOMPARE(m->customer_id, customer_);
    QCOMPARE(m->mold_order_no, QStringLiteral("HT-8"));
    QCOMPARE(m->delivery_date, expectedDate);
    // The tablet drawing is the one flag that starts as true; the five others start as false.
    QVERIFY(m->has_tablet_drawing);
    QVERIFY(!m->has_sample_tablet && !m->has_sample_punch && !m->round_punch_keyed && !m->chrome_plated
            && !m->round_punch_ul_keyed);
    QCOMPARE(m->material, QStringLiteral("S7/D2"));
    QCOMPARE(m->speed_mode, QStringLiteral("低速"));

    // Copied once: later changes of the sales order do not reach the work order.
    QVERIFY(book_->exec(QStringLiteral("UPDATE orders SET contract_no='HT-9'")));
    QCOMPARE(service_->createWorkOrder(order), id);
    QCOMPARE(service_->getWorkOrder(id)->sales_contract_no, QStringLiteral("HT-8"));
}

// An unknown sales order gives id 0 and a message, and leaves no row in either table.
void TestWorkOrdersStore::missingOrder()
{
    QString error;
    QCOMPARE(service_->createWorkOrder(404, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("订单不存在"));
    // Cleared so that the second check cannot pass on the text left by the first call.
    error.clear();
    QCOMPARE(service_->createMoldOrder(404, &error), qint64(0));
    QCOMPARE(error, QStringLiteral("订单不存在"));
    QCOMPARE(book_->count(QStringLiteral("work_orders")), 0);
    QCOMPARE(book_->count(QStringLiteral("mold_orders")), 0);
}

// The work order and its mould order are stored together or not at all. Otherwise a failure
// halfway would leave a work order without its mould order.
void TestWorkOrdersStore::failedMoldOrderTakesTheWorkOrderBack()
{
    const qint64 order = book_->addOrder(customer_, {{QStringLiteral("contract_no"), QStringLiteral("HT-9")}});
    // The trigger makes SQLite refuse any new mould order, and its text 'held' must reach the
    // caller through the error argument.
    QVERIFY(book_->exec(QStringLiteral("CREATE TRIGGER hold BEFORE INSERT ON mold_orders "
                                       "BEGIN SELECT RAISE(ABORT, 'held'); END")));
    QString error;
    QCOMPARE(service_->createWorkOrder(order, &error), qint64(0));
    QVERIFY2(error.contains(QLatin1String("held")), qPrintable(error));
    QCOMPARE(book_->count(QStringLiteral("work_orders")), 0);

    QVERIFY(book_->exec(QStringLiteral("DROP TRIGGER hold")));
    // The same call succeeds once the trigger is gone, so the failure has left nothing behind that
    // blocks a retry.
    QVERIFY(service_->createWorkOrder(order, &error) > 0);
    QCOMPARE(book_->count(QStringLiteral("work_orders")), 1);
    QCOMPARE(book_->count(QStringLiteral("mold_orders")), 1);
}

void TestWorkOrdersStore::moldOrderIsKeyedBySalesOrder()
{
    // Sales order ids far from the mould order ids, so the two cannot be mixed up by chance.
    const qint64 order = book_->insertRow(QStringLiteral("orders"),
                                          {{QStringLiteral("id"), 500}, {QStringLiteral("customer_id"), customer_}});
    // The first mould order in the new book gets id 1, while its sales order has id 500. A lookup
    // by the mould order's own id would find a row for 1 and none for 500, the reverse of what is
    // checked here.
    const qint64 mold = service_->createMoldOrder(order);
    QCOMPARE(mold, qint64(1));
    QVERIFY(service_->getMoldOrder(500).has_value());
    QVERIFY(!service_->getMoldOrder(mold).has_value());
}

void TestWorkOrdersStore::updatesRoundTrip()
{
    const qint64 order = book_->addOrder(customer_);
    const qint64 id = service_->createWorkOrder(order);
    // The whole record is read, changed and written back, so fields not touched here go back with
    // the values just read.
    WorkOrder w = *service_->getWorkOrder(id);
    w.sheet_no = QStringLiteral("GD-01");
    w.notes_text = QStringLiteral("第一行\n第二行");
    w.items_json = QStringLiteral("[{\"name\":\"压片机\"}]");
    w.has_prepress = QStringLiteral("有");
    w.material_name = QString(); // a null text is stored as ''
    QString error;
    QVERIFY2(service_->updateWorkOrder(w, &error), qPrintable(error));
    const auto back = service_->getWorkOrder(id);
    QCOMPARE(back->sheet_no, QStringLiteral("GD-01"));
    QCOMPARE(back->notes_text, QStringLiteral("第一行\n第二行"));
    QCOMPARE(back->items_json, w.items_json);
    QCOMPARE(back->has_prepress, QStringLiteral("有"));
    QCOMPARE(back->order_id, order);

    MoldOrder m = *service_->getMoldOrder(order);
    m.chrome_plated = true;
    m.has_tablet_drawing = false;
    m.remarks = QStringLiteral("加急");
    m.order_id = 999; // never written
    QVERIFY2(service_->updateMoldOrder(m, &error), qPrintable(error));
    // Finding the row under the old sales order id shows that the 999 set above was not stored.
    // Had it been, this lookup would come back empty.
    const auto mb = service_->getMoldOrder(order);
    QVERIFY(mb);
    QVERIFY(mb->chrome_plated);
    QVERIFY(!mb->has_tablet_drawing);
    QCOMPARE(mb->remarks, QStringLiteral("加急"));
}

// An update never turns into an insert: an id without a row is reported as a failure, and both
// tables stay empty.
void TestWorkOrdersStore::updatesOfMissingRowsFail()
{
    WorkOrder w;
    w.id = 77;
    w.sheet_no = QStringLiteral("丢失");
    QString error;
    QVERIFY(!service_->updateWorkOrder(w, &error));
    QCOMPARE(error, QStringLiteral("工作单不存在"));

    // An id left at its default is refused as invalid, with a different message from the one for
    // id 77, which is well formed but has no row.
    MoldOrder m;
    QVERIFY(!service_->updateMoldOrder(m, &error));
    QCOMPARE(error, QStringLiteral("模具单无效"));
    m.id = 77;
    QVERIFY(!service_->updateMoldOrder(m, &error));
    QCOMPARE(error, QStringLiteral("模具单不存在"));
    QCOMPARE(book_->count(QStringLiteral("work_orders")), 0);
    QCOMPARE(book_->count(QStringLiteral("mold_orders")), 0);
}

void TestWorkOrdersStore::summaries()
{
    // One transaction around the loop saves a commit for every single insert.
    QVERIFY(book_->db().transaction());
    for (int i = 0; i < 600; ++i) {
        const qint64 order = book_->addOrder(customer_, {{QStringLiteral("contract_no"), QStringLiteral("HT-%1").arg(i)}});
        // Work orders without the mould order the service would add, to see the flag both ways.
        book_->insertRow(QStringLiteral("work_orders"),
                         {{QStringLiteral("order_id"), order}, {QStringLiteral("customer_id"), customer_},
                          {QStringLiteral("sales_contract_no"), QStringLiteral("HT-%1").arg(i)}});
    }
    QVERIFY(book_->db().commit());
    // Added after the loop, so its work order has the highest id and must head the list, which
    // runs from new to old.
    const qint64 gone = book_->addCustomer(QStringLiteral("已删除客户"));
    const qint64 orphanOrder = book_->addOrder(gone, {{QStringLiteral("contract_no"), QStringLiteral("HT-X")}});
    const qint64 orphan = service_->createWorkOrder(orphanOrder);
    // The customer is deleted while its order and work order still refer to it, so missing
    // customers have to be allowed first.
    QVERIFY(book_->allowMissingCustomers());
    QVERIFY(book_->exec(QStringLiteral("DELETE FROM customers WHERE id=%1").arg(gone)));

    // There are 601 work orders and the limit is 500. The list runs from orphan down to orphan -
    // 499, and the oldest 101 are cut off.
    const QList<WorkOrderSummary> list = service_->listSummaries(500);
    QCOMPARE(list.size(), 500);
    QCOMPARE(list.first().id, orphan);
    // A deleted customer leaves the company name empty but does not remove the work order from the
    // list.
    QCOMPARE(list.first().company_name, QString());
    QVERIFY(list.first().has_mold_order);
    QCOMPARE(list.at(1).id, orphan - 1);
    QCOMPARE(list.at(1).company_name, QStringLiteral("华东制药"));
    // The last round of the loop had i = 599, so its work order comes directly after the orphan.
    QCOMPARE(list.at(1).sales_contract_no, QStringLiteral("HT-599"));
    QVERIFY(!list.at(1).has_mold_order);
    QCOMPARE(list.last().id, orphan - 499);

    const auto one = service_->workOrderSummary(orphan);
    QVERIFY(one);
    QCOMPARE(one->order_id, orphanOrder);
    // The summary keeps the stored customer id even though that customer no longer exists.
    QCOMPARE(one->customer_id, gone);
    // The orphan was created last, so the next id has no row and the result holds no value.
    QVERIFY(!service_->workOrderSummary(orphan + 1));
}

TAVRIN_TEST_MAIN(TestWorkOrdersStore)
#include "tst_workordersstore.moc"
