/*
 * Keeps the work order and the mould order of a sales order in the database and turns them into
 * CSV and HTML. createWorkOrder finds or adds the work order and then calls createMoldOrder in the
 * same transaction; both fill new rows through insertFromOrder. Edits are saved either as a whole
 * row or, given the stored and the edited copy, as the differing columns through
 * updateChangedColumns. Columns and struct members are matched by position alone, so SQL lists,
 * pointer arrays, name arrays and bind order must change together.
 */
#include "workorders/WorkOrdersService.h"

#include "common/DatabaseErrorText.h"
#include "common/Timestamp.h"
#include "storage/NullToEmpty.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <array>

namespace tavrin {

namespace {

// Ends before any WHERE or ORDER BY so that each caller adds its own. The LEFT JOIN keeps a work
// order whose customer row is gone, and IFNULL then gives it an empty company name.
const QString kSummarySelect = QStringLiteral(
    "SELECT w.id,w.order_id,w.customer_id,IFNULL(c.company_name,''),w.sales_contract_no,w.sheet_no,"
    "w.task_date,w.plan_ship_date,w.contact_person,IFNULL(w.notes_text,''),w.updated_at,"
    "(SELECT COUNT(1) FROM mold_orders m WHERE m.order_id=w.order_id) "
    "FROM work_orders w LEFT JOIN customers c ON c.id=w.customer_id");

// The indexes 0 to 11 follow the column list of kSummarySelect, and the query must already stand
// on a row.
WorkOrderSummary readSummary(const QSqlQuery& q)
{
    WorkOrderSummary s;
    s.id = q.value(0).toLongLong();
    s.order_id = q.value(1).toLongLong();
    s.customer_id = q.value(2).toLongLong();
    s.company_name = q.value(3).toString();
    s.sales_contract_no = q.value(4).toString();
    s.sheet_no = q.value(5).toString();
    s.task_date = q.value(6).toString();
    s.plan_ship_date = q.value(7).toString();
    s.contact_person = q.value(8).toString();
    s.notes_text = q.value(9).toString();
    s.updated_at = q.value(10).toString();
    s.has_mold_order = q.value(11).toLongLong() > 0;
    return s;
}

// Adds the row a new work or mould order starts from: the sales order's id, then the given
// columns of the order (the last one, its due date, cut to the date), then the time stamp twice.
qint64 insertFromOrder(QSqlDatabase db, qint64 orderId, const QString& orderColumns, const QString& insertSql,
                       QString* error)
{
    QSqlQuery order(db);
    // orderColumns becomes part of the SQL text, so it has to be a fixed column list; only the id
    // is bound as a value.
    order.prepare(QStringLiteral("SELECT %1 FROM orders WHERE id=?").arg(orderColumns));
    order.addBindValue(orderId);
    // A failed query and an unknown order end with the same message.
    if (!order.exec() || !order.next()) {
        setErrorText(error, QStringLiteral("订单不存在"));
        return 0;
    }
    // Taken once, so created_at and updated_at of a new row are equal.
    const QString now = nowTimestampString();
    QSqlQuery insert(db);
    insert.prepare(insertSql);
    insert.addBindValue(orderId);
    // The first of orderColumns has to be customer_id, because it is bound as a number; the others
    // are bound as text.
    insert.addBindValue(order.value(0).toLongLong());
    // The loop binds what lies between the first and the last column. For the work order's four
    // columns last is 3 and indexes 1 and 2 are bound; for the mould order's three columns last is
    // 2 and only index 1 is.
    const int last = order.record().count() - 1;
    for (int i = 1; i < last; ++i)
        insert.addBindValue(nullToEmpty(order.value(i).toString()));
    // Ten characters are the date part: "2024-05-17 08:30:00" becomes "2024-05-17".
    insert.addBindValue(nullToEmpty(order.value(last).toString().left(10)));
    insert.addBindValue(now);
    insert.addBindValue(now);
    // 0 is the failure value that createWorkOrder tests for.
    if (!execStatement(insert, error))
        return 0;
    return insert.lastInsertId().toLongLong();
}

// The 23 texts of a work order in column order, as read and as written.
template <class W>
auto workOrderTexts(W& w)
{
    // W may be const or not, so one list serves both for filling a work order and for binding from
    // it. The pointers lead into w and must not outlive it. getWorkOrder and updateWorkOrder rely
    // on this order in their SQL.
    return std::array{&w.sales_contract_no, &w.customer_contract_no, &w.sheet_no, &w.task_date,
                      &w.plan_ship_date, &w.actual_ship_date, &w.contact_person, &w.doc_date,
                      &w.tablet_shape, &w.diameter, &w.thickness, &w.feed_mode, &w.turret_speed,
                      &w.punch_upper, &w.punch_lower, &w.die_middle, &w.material_name,
                      &w.has_prepress, &w.auxiliary_equip, &w.keyslot_cut, &w.main_config,
                      &w.items_json, &w.notes_text};
}

// Entry i names the column of pointer i in workOrderTexts. A member added or moved in only one of
// the two lists would make updateWorkOrderChanges write a text into the wrong column.
const char* const kWorkOrderTextColumns[] = {
    "sales_contract_no", "customer_contract_no", "sheet_no", "task_date", "plan_ship_date", "actual_ship_date",
    "contact_person", "doc_date", "tablet_shape", "diameter", "thickness", "feed_mode", "turret_speed",
    "punch_upper", "punch_lower", "die_middle", "material_name", "has_prepress", "auxiliary_equip",
    "keyslot_cut", "main_config", "items_json", "notes_text"};

// Only the change comparison uses this list. getMoldOrder and updateMoldOrder spell out their
// fields, because in their SQL the six flags stand between spec_qty and material.
template <class M>
auto moldOrderTexts(M& m)
{
    return std::array{&m.mold_order_no, &m.customer_unit, &m.sales_manager, &m.machine_model, &m.brand_name,
                      &m.factory_date,  &m.spec_qty,      &m.material,      &m.speed_mode,    &m.delivery_date,
                      &m.cap_mode,      &m.remarks};
}

// Same order as moldOrderTexts, matched by index.
const char* const kMoldOrderTextColumns[] = {"mold_order_no", "customer_unit", "sales_manager", "machine_model",
                                             "brand_name",    "factory_date",  "spec_qty",      "material",
                                             "speed_mode",    "delivery_date", "cap_mode",      "remarks"};

template <class M>
auto moldOrderFlags(M& m)
{
    return std::array{&m.has_sample_tablet, &m.has_tablet_drawing, &m.has_sample_punch,
                      &m.round_punch_keyed, &m.chrome_plated,      &m.round_punch_ul_keyed};
}

// Same order as moldOrderFlags, matched by index.
const char* const kMoldOrderFlagColumns[] = {"has_sample_tablet", "has_tablet_drawing", "has_sample_punch",
                                             "round_punch_keyed", "chrome_plated",      "round_punch_ul_keyed"};

// The column name goes into the SQL text and must come from the fixed name arrays; the value is
// bound.
struct ColumnChange
{
    QString column;
    QVariant value;
};

// One UPDATE of the named columns and the update time; no statement at all without changes,
// so every column nobody changed keeps its stored bytes (also a NULL or an odd flag value).
bool updateChangedColumns(QSqlDatabase db, const QString& table, qint64 id, const QList<ColumnChange>& changes,
                          const QString& noRowMessage, QString* error)
{
    // Success without touching the database: updated_at stays as it was, and nobody checks that
    // the row still exists.
    if (changes.isEmpty())
        return true;
    QStringList assignments;
    // Changes to sheet_no and diameter give "UPDATE work_orders SET
    // sheet_no=?,diameter=?,updated_at=? WHERE id=?".
    for (const ColumnChange& change : changes)
        assignments << change.column + QStringLiteral("=?");
    assignments << QStringLiteral("updated_at=?");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE id=?").arg(table, assignments.join(QLatin1Char(','))))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // Values are bound by position, so they follow the placeholders: the changes in list order,
    // then the time, then the id.
    for (const ColumnChange& change : changes)
        q.addBindValue(change.value);
    q.addBindValue(nowTimestampString());
    q.addBindValue(id);
    return execChange(q, noRowMessage, error);
}

} // namespace

// Returns the id of the order's work order, an existing one included, so calling it again adds no
// second row; 0 means failure.
qint64 WorkOrdersService::createWorkOrder(qint64 orderId, QString* error)
{
    // The work order and its mould order come together or not at all.
    qint64 id = 0;
    const bool created = runInTransaction(db_, [&](QString* err) {
        QSqlQuery existing(db_);
        existing.prepare(QStringLiteral("SELECT id FROM work_orders WHERE order_id=?"));
        existing.addBindValue(orderId);
        if (!execStatement(existing, err))
            return false;
        if (existing.next()) {
            id = existing.value(0).toLongLong();
        } else {
            id = insertFromOrder(
                db_, orderId, QStringLiteral("customer_id,contract_no,customer_contract_no,delivery_due_date"),
                QStringLiteral("INSERT INTO work_orders(order_id,customer_id,sales_contract_no,customer_contract_no,"
                               "plan_ship_date,created_at,updated_at) VALUES(?,?,?,?,?,?,?)"),
                err);
        }
        // Reached for an existing work order as well, so a mould order that is lacking gets added
        // then. With id 0 the && skips the mould order and the error of the failed insert stands.
        return id != 0 && createMoldOrder(orderId, err) != 0;
    }, error);
    // id may already hold the number of a new row when the mould order or the transaction fails,
    // so it counts only if created is true.
    return created ? id : 0;
}

qint64 WorkOrdersService::createMoldOrder(qint64 orderId, QString* error)
{
    // An existing mould order is returned as it is; later changes to the sales order are not
    // copied into it.
    if (const auto existing = getMoldOrder(orderId))
        return existing->id;

    // The mould order number starts as the sales contract number.
    return insertFromOrder(
        db_, orderId, QStringLiteral("customer_id,contract_no,delivery_due_date"),
        QStringLiteral("INSERT INTO mold_orders(order_id,customer_id,mold_order_no,delivery_date,created_at,"
                       "updated_at) VALUES(?,?,?,?,?,?)"),
        error);
}

std::optional<WorkOrder> WorkOrdersService::getWorkOrder(qint64 workOrderId) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "SELECT id,order_id,sales_contract_no,customer_contract_no,sheet_no,task_date,plan_ship_date,"
        "actual_ship_date,contact_person,doc_date,tablet_shape,diameter,thickness,feed_mode,turret_speed,"
        "punch_upper,punch_lower,die_middle,material_name,has_prepress,auxiliary_equip,keyslot_cut,"
        "main_config,items_json,notes_text FROM work_orders WHERE id=?"));
    q.addBindValue(workOrderId);
    // A failed query looks the same to the caller as an unknown id.
    if (!q.exec() || !q.next())
        return std::nullopt;
    WorkOrder w;
    // c walks through the SELECT list: the two ids first, then the texts in the order of
    // workOrderTexts.
    int c = 0;
    w.id = q.value(c++).toLongLong();
    w.order_id = q.value(c++).toLongLong();
    for (QString* field : workOrderTexts(w))
        *field = q.value(c++).toString();
    return w;
}

// Looks up by the sales order's id, not by the mould order's own id.
std::optional<MoldOrder> WorkOrdersService::getMoldOrder(qint64 orderId) const
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "SELECT id,order_id,customer_id,mold_order_no,customer_unit,sales_manager,machine_model,brand_name,"
        "factory_date,spec_qty,has_sample_tablet,has_tablet_drawing,has_sample_punch,round_punch_keyed,"
        "chrome_plated,round_punch_ul_keyed,material,speed_mode,delivery_date,cap_mode,remarks "
        "FROM mold_orders WHERE order_id=?"));
    q.addBindValue(orderId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    MoldOrder m;
    int c = 0;
    m.id = q.value(c++).toLongLong();
    m.order_id = q.value(c++).toLongLong();
    m.customer_id = q.value(c++).toLongLong();
    // The three loops follow the SELECT list: seven texts, six flags, five texts. c runs on
    // through them, so the loops cannot be reordered on their own.
    for (QString* field : {&m.mold_order_no, &m.customer_unit, &m.sales_manager, &m.machine_model,
                           &m.brand_name, &m.factory_date, &m.spec_qty})
        *field = q.value(c++).toString();
    // Any non-zero number counts as set, and NULL reads as 0, which is false.
    for (bool* flag : {&m.has_sample_tablet, &m.has_tablet_drawing, &m.has_sample_punch,
                       &m.round_punch_keyed, &m.chrome_plated, &m.round_punch_ul_keyed})
        *flag = q.value(c++).toLongLong() != 0;
    for (QString* field : {&m.material, &m.speed_mode, &m.delivery_date, &m.cap_mode, &m.remarks})
        *field = q.value(c++).toString();
    return m;
}

std::optional<WorkOrderSummary> WorkOrdersService::workOrderSummary(qint64 workOrderId) const
{
    QSqlQuery q(db_);
    q.prepare(kSummarySelect + QStringLiteral(" WHERE w.id=?"));
    q.addBindValue(workOrderId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return readSummary(q);
}

QList<WorkOrderSummary> WorkOrdersService::listSummaries(int limit) const
{
    QList<WorkOrderSummary> out;
    QSqlQuery q(db_);
    // Forward-only has to be set before the query is prepared; it lets the driver skip caching
    // rows that are read just once.
    q.setForwardOnly(true);
    q.prepare(kSummarySelect + QStringLiteral(" ORDER BY w.id DESC LIMIT ?"));
    q.addBindValue(limit);
    // A failed query gives an empty list, just like an empty table.
    if (!q.exec())
        return out;
    while (q.next())
        out.append(readSummary(q));
    return out;
}

// Writes all 23 texts, changed or not, so a column that was NULL loses its NULL.
// updateWorkOrderChanges is the variant that leaves untouched columns alone.
bool WorkOrdersService::updateWorkOrder(const WorkOrder& w, QString* error)
{
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral(
            "UPDATE work_orders SET sales_contract_no=?,customer_contract_no=?,sheet_no=?,task_date=?,"
            "plan_ship_date=?,actual_ship_date=?,contact_person=?,doc_date=?,tablet_shape=?,diameter=?,"
            "thickness=?,feed_mode=?,turret_speed=?,punch_upper=?,punch_lower=?,die_middle=?,"
            "material_name=?,has_prepress=?,auxiliary_equip=?,keyslot_cut=?,main_config=?,items_json=?,"
            "notes_text=?,updated_at=? WHERE id=?"))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // Qt binds a null QString as SQL NULL, hence nullToEmpty. The update time and the id come
    // last, as in the statement.
    for (const QString* field : workOrderTexts(w))
        q.addBindValue(nullToEmpty(*field));
    q.addBindValue(nowTimestampString());
    q.addBindValue(w.id);
    return execChange(q, QStringLiteral("工作单不存在"), error);
}

bool WorkOrdersService::updateMoldOrder(const MoldOrder& m, QString* error)
{
    // Ids below 1 are turned away before any SQL is run.
    if (m.id < 1) {
        setErrorText(error, QStringLiteral("模具单无效"));
        return false;
    }
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral(
            "UPDATE mold_orders SET mold_order_no=?,customer_unit=?,sales_manager=?,machine_model=?,"
            "brand_name=?,factory_date=?,spec_qty=?,has_sample_tablet=?,has_tablet_drawing=?,"
            "has_sample_punch=?,round_punch_keyed=?,chrome_plated=?,round_punch_ul_keyed=?,material=?,"
            "speed_mode=?,delivery_date=?,cap_mode=?,remarks=?,updated_at=? WHERE id=?"))) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    // Bound in the three groups of the SET list: seven texts, six flags, five texts. Moving a
    // field means moving its column in the statement too.
    for (const QString* field : {&m.mold_order_no, &m.customer_unit, &m.sales_manager, &m.machine_model,
                                 &m.brand_name, &m.factory_date, &m.spec_qty})
        q.addBindValue(nullToEmpty(*field));
    // Flags are stored as 1 or 0, whatever non-zero number the column held before.
    for (bool flag : {m.has_sample_tablet, m.has_tablet_drawing, m.has_sample_punch, m.round_punch_keyed,
                      m.chrome_plated, m.round_punch_ul_keyed})
        q.addBindValue(flag ? 1 : 0);
    for (const QString* field : {&m.material, &m.speed_mode, &m.delivery_date, &m.cap_mode, &m.remarks})
        q.addBindValue(nullToEmpty(*field));
    q.addBindValue(nowTimestampString());
    q.addBindValue(m.id);
    return execChange(q, QStringLiteral("模具单不存在"), error);
}

// The row is chosen by stored.id; the id in edited is not looked at. stored should be the copy the
// editing began from, since a column that differs only in the database is not noticed.
bool WorkOrdersService::updateWorkOrderChanges(const WorkOrder& stored, const WorkOrder& edited, QString* error)
{
    QList<ColumnChange> changes;
    const auto before = workOrderTexts(stored);
    const auto after = workOrderTexts(edited);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // QString treats null and empty as equal, so a NULL column read as empty text and left
        // empty is no change. Added spaces are one, as nothing is trimmed.
        if (*before[i] != *after[i])
            changes.append({QLatin1String(kWorkOrderTextColumns[i]), nullToEmpty(*after[i])});
    }
    return updateChangedColumns(db_, QStringLiteral("work_orders"), stored.id, changes,
                                QStringLiteral("工作单不存在"), error);
}

bool WorkOrdersService::updateMoldOrderChanges(const MoldOrder& stored, const MoldOrder& edited, QString* error)
{
    if (stored.id < 1) {
        setErrorText(error, QStringLiteral("模具单无效"));
        return false;
    }
    QList<ColumnChange> changes;
    const auto before = moldOrderTexts(stored);
    const auto after = moldOrderTexts(edited);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (*before[i] != *after[i])
            changes.append({QLatin1String(kMoldOrderTextColumns[i]), nullToEmpty(*after[i])});
    }
    // Flags are compared as bool: a column holding 2 was read as true and is not rewritten while
    // the flag stays set.
    const auto flagsBefore = moldOrderFlags(stored);
    const auto flagsAfter = moldOrderFlags(edited);
    for (std::size_t i = 0; i < flagsBefore.size(); ++i) {
        if (*flagsBefore[i] != *flagsAfter[i])
            changes.append({QLatin1String(kMoldOrderFlagColumns[i]), *flagsAfter[i] ? 1 : 0});
    }
    // Texts and flags share one list, so they are saved by a single UPDATE.
    return updateChangedColumns(db_, QStringLiteral("mold_orders"), stored.id, changes,
                                QStringLiteral("模具单不存在"), error);
}

// Reads the row twice because the company name comes only with the summary and most other texts
// only with getWorkOrder. If either read finds nothing, the list is empty.
FieldList WorkOrdersService::workOrderFields(qint64 workOrderId) const
{
    const auto summary = workOrderSummary(workOrderId);
    const auto w = getWorkOrder(workOrderId);
    if (!summary || !w)
        return {};
    // The order here is the line order of the CSV. The items go out as raw JSON in one cell, where
    // csvQuote turns [{"seq":"1"}] into "[{""seq"":""1""}]".
    return {
        {QStringLiteral("公司"), summary->company_name},
        {QStringLiteral("销售合同号"), w->sales_contract_no},
        {QStringLiteral("客户合同号"), w->customer_contract_no},
        {QStringLiteral("工作单号"), w->sheet_no},
        {QStringLiteral("任务日"), w->task_date},
        {QStringLiteral("计划发货"), w->plan_ship_date},
        {QStringLiteral("实际发货"), w->actual_ship_date},
        {QStringLiteral("联系人"), w->contact_person},
        {QStringLiteral("制单日"), w->doc_date},
        {QStringLiteral("片型"), w->tablet_shape},
        {QStringLiteral("直径"), w->diameter},
        {QStringLiteral("厚度"), w->thickness},
        {QStringLiteral("加料模式"), w->feed_mode},
        {QStringLiteral("转盘转速"), w->turret_speed},
        {QStringLiteral("上冲"), w->punch_upper},
        {QStringLiteral("下冲"), w->punch_lower},
        {QStringLiteral("中模"), w->die_middle},
        {QStringLiteral("物料名称"), w->material_name},
        {QStringLiteral("预压"), w->has_prepress},
        {QStringLiteral("辅机"), w->auxiliary_equip},
        {QStringLiteral("键槽切削"), w->keyslot_cut},
        {QStringLiteral("主机配置"), w->main_config},
        {QStringLiteral("设备明细JSON"), w->items_json},
        {QStringLiteral("注意事项"), w->notes_text},
    };
}

// Takes the sales order's id, like getMoldOrder. The flags are printed through yesNo, and without
// a mould order the list is empty.
FieldList WorkOrdersService::moldOrderFields(qint64 orderId) const
{
    const auto m = getMoldOrder(orderId);
    if (!m)
        return {};
    return {
        {QStringLiteral("模具单号"), m->mold_order_no},
        {QStringLiteral("客户单位"), m->customer_unit},
        {QStringLiteral("销售经理"), m->sales_manager},
        {QStringLiteral("机型"), m->machine_model},
        {QStringLiteral("品牌"), m->brand_name},
        {QStringLiteral("出厂日期"), m->factory_date},
        {QStringLiteral("规格数量"), m->spec_qty},
        {QStringLiteral("样片"), yesNo(m->has_sample_tablet)},
        {QStringLiteral("片型图"), yesNo(m->has_tablet_drawing)},
        {QStringLiteral("样冲"), yesNo(m->has_sample_punch)},
        {QStringLiteral("圆冲带键"), yesNo(m->round_punch_keyed)},
        {QStringLiteral("表面镀铬"), yesNo(m->chrome_plated)},
        {QStringLiteral("圆冲上下带键"), yesNo(m->round_punch_ul_keyed)},
        {QStringLiteral("材料"), m->material},
        {QStringLiteral("速度模式"), m->speed_mode},
        {QStringLiteral("交期"), m->delivery_date},
        {QStringLiteral("帽型"), m->cap_mode},
        {QStringLiteral("备注"), m->remarks},
    };
}

// An unknown id gives an empty string and not a lone header line, because fieldListCsv stops at an
// empty list.
QString WorkOrdersService::exportWorkOrderCsv(qint64 workOrderId) const
{
    return fieldListCsv(workOrderFields(workOrderId));
}

QString WorkOrdersService::exportMoldOrderCsv(qint64 orderId) const
{
    return fieldListCsv(moldOrderFields(orderId));
}

QString WorkOrdersService::workOrderHtml(qint64 workOrderId) const
{
    const auto s = workOrderSummary(workOrderId);
    if (!s)
        return QString();
    // The mould order is found through the sales order both belong to. If there is none, the page
    // simply ends after the work order's rows.
    const auto m = getMoldOrder(s->order_id);

    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>工作单</title>"
        "<style>body{font-family:'Microsoft YaHei',sans-serif;padding:24px;color:#0F172A;}h1{font-size:20px;}"
        "table{border-collapse:collapse;width:100%;margin-top:12px;}td,th{border:1px solid #E6EAF0;"
        "padding:8px;text-align:left;}th{background:#F8FAFC;width:28%;}</style></head><body>");
    // The heading does not pass through htmlRow, so the company name has to be escaped here.
    html += QStringLiteral("<h1>工作单 · ") + s->company_name.toHtmlEscaped() + QStringLiteral("</h1>");
    html += QStringLiteral("<table>");
    htmlRow(html, QStringLiteral("销售合同号"), s->sales_contract_no);
    htmlRow(html, QStringLiteral("工作单号"), s->sheet_no);
    // Dates are cut to ten characters for the page only; the CSV prints them as stored.
    htmlRow(html, QStringLiteral("任务日"), s->task_date.left(10));
    htmlRow(html, QStringLiteral("计划发货"), s->plan_ship_date.left(10));
    htmlRow(html, QStringLiteral("联系人"), s->contact_person);
    htmlRow(html, QStringLiteral("注意事项"), s->notes_text);
    if (m) {
        htmlRow(html, QStringLiteral("模具单号"), m->mold_order_no);
        htmlRow(html, QStringLiteral("客户单位"), m->customer_unit);
        htmlRow(html, QStringLiteral("销售经理"), m->sales_manager);
        htmlRow(html, QStringLiteral("机型"), m->machine_model);
        htmlRow(html, QStringLiteral("品牌"), m->brand_name);
        htmlRow(html, QStringLiteral("规格数量"), m->spec_qty);
        htmlRow(html, QStringLiteral("材料"), m->material);
        htmlRow(html, QStringLiteral("交期"), m->delivery_date.left(10));
        htmlRow(html, QStringLiteral("模具备注"), m->remarks);
    }
    html += QStringLiteral("</table><p style='color:#6B7280;margin-top:16px;'>由沐衡AI生成 · 可打印或另存为 PDF</p>");
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace tavrin
