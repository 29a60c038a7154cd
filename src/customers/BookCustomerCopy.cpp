/*
 * Lists the customers of another book and copies one of them, with follow-ups, orders, work orders
 * and mold orders, into the target book. The source is read through a separate read-only
 * connection. importCustomerFromBook() writes in one transaction: the customer first, because the
 * other rows need its new id, then the orders, whose old-to-new id map the work and mold orders
 * need. A failed customer or order insert undoes the copy, while a follow-up, work order or mold
 * order that cannot be stored is left out.
 */
#include "customers/BookCustomerCopy.h"

#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/CustomersService.h"
#include "storage/SqlTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace tavrin {

namespace {

// Shared by the list and the import. bookCustomerFromRecord() looks columns up by name, so their
// order is free, but a source table lacking one of them fails the query. A column added here needs
// a line there too.
const QString kCustomerColumns = QStringLiteral(
    "SELECT id,company_name,contact_name,phone,email,wechat_whatsapp,country_region,source,industry,customer_quality,"
    "address,notes,first_contact_date,status,followup_progress,deal_subject,contract_no,wechat_added,"
    "invoice_info_text,blacklist_reason,custom_fields_json FROM customers");

// Closes and removes a read-only connection when the call that opened it ends.
class ReadOnlyConnection
{
public:
    explicit ReadOnlyConnection(QString name) : name_(std::move(name)) {}
    ~ReadOnlyConnection()
    {
        if (name_.isEmpty())
            return;
        {
            // The handle has its own block because removeDatabase() needs the handles and queries
            // on the connection gone first. Callers keep to this by declaring the guard before
            // theirs, which are then destroyed earlier.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

    bool isValid() const { return !name_.isEmpty(); }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// The fallback also replaces a NULL or an empty stored text; a text of blanks is kept.
QString textOr(const QSqlRecord& r, const char* column, const QString& fallback)
{
    const QString text = recordText(r, column);
    return text.isEmpty() ? fallback : text;
}

// Here the fallback stands in only for a missing column. A NULL in a column that exists becomes 0:
// commission_tax_percent gives 20 when the source table has no such column, but 0 when the cell is
// NULL. intOr() follows the same rule.
QVariant doubleOr(const QSqlRecord& r, const char* column, double fallback)
{
    const int i = r.indexOf(QLatin1String(column));
    return i < 0 ? fallback : r.value(i).toDouble();
}

QVariant intOr(const QSqlRecord& r, const char* column, int fallback)
{
    const int i = r.indexOf(QLatin1String(column));
    return i < 0 ? fallback : r.value(i).toInt();
}

// 0 means a missing column or NULL. copyOrders() does not map it, so a work or mold order without
// an order_id finds no match later.
qint64 int64Of(const QSqlRecord& r, const char* column)
{
    const int i = r.indexOf(QLatin1String(column));
    return i < 0 ? 0 : r.value(i).toLongLong();
}

// Values go to the placeholders by position, so the list must follow the column order of the
// INSERT it serves; one name too many or too few shifts the values after it.
void bindTexts(QSqlQuery& q, const QSqlRecord& r, std::initializer_list<const char*> columns)
{
    for (const char* column : columns)
        q.addBindValue(recordText(r, column));
}

// The INSERTs here end with the two stamps, so this comes last for a row. Source times are kept;
// the given timestamp fills only empty ones.
void bindStamps(QSqlQuery& q, const QSqlRecord& r, const QString& timestamp)
{
    q.addBindValue(textOr(r, "created_at", timestamp));
    q.addBindValue(textOr(r, "updated_at", timestamp));
}

int copyFollowups(QSqlDatabase source, QSqlDatabase target, qint64 sourceId, qint64 newId, const QString& timestamp)
{
    if (!sqliteTableExists(source, QStringLiteral("followups")))
        return 0;
    QSqlQuery read(source);
    read.setForwardOnly(true);
    read.prepare(QStringLiteral("SELECT content,followup_time,next_visit_time,method,created_at,updated_at FROM followups "
                                "WHERE customer_id=? ORDER BY id ASC"));
    read.addBindValue(sourceId);
    if (!read.exec())
        return 0;
    QSqlQuery write(target);
    // Prepared once and run per row: exec() restarts positional binding, so each pass binds a full
    // set of seven values from the first placeholder.
    write.prepare(QStringLiteral("INSERT INTO followups(customer_id,content,followup_time,next_visit_time,method,"
                                 "created_at,updated_at) VALUES(?,?,?,?,?,?,?)"));
    int copied = 0;
    while (read.next()) {
        const QSqlRecord r = read.record();
        write.addBindValue(newId);
        bindTexts(write, r, {"content", "followup_time", "next_visit_time", "method"});
        bindStamps(write, r, timestamp);
        if (write.exec())
            ++copied;
    }
    return copied;
}

// Settled and withheld commission of a copied order.
std::pair<double, double> commissionSplit(const QSqlRecord& r)
{
    const double settled = doubleOr(r, "commission_settled_amount", 0).toDouble();
    const double withheld = doubleOr(r, "commission_withheld_amount", 0).toDouble();
    const double postTax = doubleOr(r, "commission_post_tax", 0).toDouble();
    // An order with post-tax commission but no split counts as settled in full: 0, 0 and 800 give
    // {800, 0}. The 0.0001 margin treats rounding remains as zero.
    if (settled <= 0.0001 && withheld <= 0.0001 && postTax > 0.0001)
        return {postTax, 0.0};
    // Withheld is worked out anew as the rest of the post-tax amount, whatever the source stored,
    // and not below zero: 300 settled of 800 gives 500, 900 settled of 800 gives 0.
    return {settled, qMax(0.0, postTax - settled)};
}

// False with the error when an order could not be stored.
bool copyOrders(QSqlDatabase source, QSqlDatabase target, qint64 sourceId, qint64 newId, const QString& timestamp,
                QHash<qint64, qint64>* orderIds, int* copied, QString* error)
{
    // No orders table, or one that cannot be read, counts as nothing to copy; only a failed insert
    // makes the result false.
    if (!sqliteTableExists(source, QStringLiteral("orders")))
        return true;
    QSqlQuery read(source);
    read.setForwardOnly(true);
    // SELECT * with lookup by name lets a table without some of the columns be copied, where a
    // named list would fail. Ascending ids keep the copies in the source's order.
    read.prepare(QStringLiteral("SELECT * FROM orders WHERE customer_id=? ORDER BY id ASC"));
    read.addBindValue(sourceId);
    if (!read.exec())
        return true;
    QSqlQuery write(target);
    write.prepare(QStringLiteral(
        "INSERT INTO orders(customer_id,contract_no,customer_contract_no,order_time,subject,order_quantity,"
        "equipment_items_json,currency,amount_display_unit,amount_total,amount_received,amount_unreceived,"
        "warranty_amount,payment_entries_json,commission_pre_tax,commission_post_tax,commission_tax_percent,"
        "commission_paid,commission_settled_amount,commission_withheld_amount,delivery_due_date,warranty_due_date,"
        "invoice_issued,invoice_exempt,dispatch_scheduled,created_at,updated_at) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    while (read.next()) {
        const QSqlRecord r = read.record();
        const qint64 oldId = int64Of(r, "id");
        const auto [settled, withheld] = commissionSplit(r);
        write.addBindValue(newId);
        bindTexts(write, r, {"contract_no", "customer_contract_no", "order_time", "subject", "order_quantity",
                             "equipment_items_json"});
        write.addBindValue(textOr(r, "currency", QStringLiteral("CNY")));
        write.addBindValue(textOr(r, "amount_display_unit", QStringLiteral("元")));
        for (const char* column : {"amount_total", "amount_received", "amount_unreceived", "warranty_amount"})
            write.addBindValue(doubleOr(r, column, 0));
        write.addBindValue(recordText(r, "payment_entries_json"));
        write.addBindValue(doubleOr(r, "commission_pre_tax", 0));
        write.addBindValue(doubleOr(r, "commission_post_tax", 0));
        write.addBindValue(doubleOr(r, "commission_tax_percent", 20));
        write.addBindValue(intOr(r, "commission_paid", 0));
        write.addBindValue(settled);
        write.addBindValue(withheld);
        bindTexts(write, r, {"delivery_due_date", "warranty_due_date"});
        for (const char* column : {"invoice_issued", "invoice_exempt", "dispatch_scheduled"})
            write.addBindValue(intOr(r, column, 0));
        bindStamps(write, r, timestamp);
        if (!write.exec()) {
            setErrorText(error, QStringLiteral("导入订单失败：%1").arg(databaseErrorText(write.lastError())));
            return false;
        }
        // The map leads from source id to new id, such as 12 to 57. Work and mold orders find
        // their copied order through it, so those of an order missing from it are left out.
        const qint64 newOrderId = write.lastInsertId().toLongLong();
        if (oldId > 0 && newOrderId > 0)
            orderIds->insert(oldId, newOrderId);
        ++*copied;
    }
    return true;
}

// Binds 25 values, the third to the twenty-seventh placeholder of the work_orders INSERT; the
// caller binds the two ids before and the stamps after.
void bindWorkOrder(QSqlQuery& q, const QSqlRecord& r)
{
    bindTexts(q, r, {"sales_contract_no", "customer_contract_no", "sheet_no", "task_date", "plan_ship_date",
                     "actual_ship_date", "contact_person", "doc_date", "tablet_shape", "diameter", "thickness"});
    q.addBindValue(textOr(r, "feed_mode", QStringLiteral("封闭式强迫加料")));
    bindTexts(q, r, {"turret_speed", "punch_upper", "punch_lower", "die_middle", "material_name"});
    q.addBindValue(textOr(r, "has_prepress", QStringLiteral("无")));
    q.addBindValue(textOr(r, "auxiliary_equip", QStringLiteral("有")));
    q.addBindValue(textOr(r, "keyslot_cut", QStringLiteral("是")));
    bindTexts(q, r, {"main_config"});
    q.addBindValue(textOr(r, "items_json", QStringLiteral("[]")));
    bindTexts(q, r, {"notes_text"});
    q.addBindValue(QStringLiteral("")); // document files stay on the source machine
    q.addBindValue(QStringLiteral(""));
}

// The mold_orders counterpart with 20 values, again between the two ids and the stamps.
// has_tablet_drawing is the one flag taken as 1 when the source has no such column.
void bindMoldOrder(QSqlQuery& q, const QSqlRecord& r)
{
    bindTexts(q, r, {"mold_order_no", "customer_unit", "sales_manager", "machine_model", "brand_name", "factory_date",
                     "spec_qty"});
    q.addBindValue(intOr(r, "has_sample_tablet", 0));
    q.addBindValue(intOr(r, "has_tablet_drawing", 1));
    for (const char* column : {"has_sample_punch", "round_punch_keyed", "chrome_plated", "round_punch_ul_keyed"})
        q.addBindValue(intOr(r, column, 0));
    q.addBindValue(textOr(r, "material", QStringLiteral("S7/D2")));
    q.addBindValue(textOr(r, "speed_mode", QStringLiteral("低速")));
    bindTexts(q, r, {"delivery_date", "cap_mode", "remarks"});
    q.addBindValue(QStringLiteral(""));
    q.addBindValue(QStringLiteral(""));
}

} // namespace

QList<BookInfo> otherBooks(const QString& dataDir, const QString& excludedId)
{
    QList<BookInfo> books;
    for (const BookInfo& book : loadBooks(dataDir).books)
        if (book.id != excludedId)
            books << book;
    return books;
}

QString openBookReadOnly(const QString& path, QString* error, QString* connectionName)
{
    if (path.trimmed().isEmpty()) {
        setErrorText(error, QStringLiteral("帐套数据库路径无效"));
        return QString();
    }
    // The random part keeps the name unique: addDatabase() replaces a connection that already
    // bears the name, which would break another book still open under it.
    const QString name = QStringLiteral("tavrin_book_ro_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool opened = false;
    QString failure;
    {
        // The handle must be gone before removeDatabase() below, so the error text is taken inside
        // the block. On success the named connection stays open and the caller has to remove it,
        // as ReadOnlyConnection does.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Without this option SQLite would create an empty database for a file that does not exist
        // and report success.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        opened = db.open();
        if (!opened)
            failure = databaseErrorText(db.lastError());
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        setErrorText(error, failure.trimmed().isEmpty() ? QStringLiteral("无法打开帐套数据库") : failure);
        return QString();
    }
    if (connectionName)
        *connectionName = name;
    return name;
}

bool sqliteTableExists(QSqlDatabase db, const QString& table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? LIMIT 1"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

QList<Customer> listBookCustomers(const QString& path, const QString& keyword, QString* error)
{
    const ReadOnlyConnection connection(openBookReadOnly(path, error));
    if (!connection.isValid())
        return {};
    QList<Customer> customers;
    {
        QString sql = kCustomerColumns + QStringLiteral(" WHERE 1=1");
        const QString word = keyword.trimmed();
        if (!word.isEmpty())
            sql += QStringLiteral(" AND (company_name LIKE ? OR contact_name LIKE ? OR phone LIKE ? OR country_region LIKE ? "
                                  "OR industry LIKE ?)");
        // Newest ids come first, so the limit cuts off the oldest: of 2,500 matches the 500 lowest
        // ids are left out, and a narrower keyword is needed to reach them.
        sql += QStringLiteral(" ORDER BY id DESC LIMIT 2000");
        QSqlQuery q(connection.db());
        q.setForwardOnly(true);
        q.prepare(sql);
        if (!word.isEmpty())
            for (int i = 0; i < 5; ++i)
                q.addBindValue(QStringLiteral("%") + word + QStringLiteral("%"));
        if (!q.exec()) {
            setDatabaseError(error, q.lastError());
            return {};
        }
        while (q.next())
            customers << bookCustomerFromRecord(q);
    }
    return customers;
}

QString recordText(const QSqlRecord& record, const char* column)
{
    // A non-null empty string matters for the inserts: a null QString is bound as SQL NULL, a
    // non-null one as empty text, which a NOT NULL column accepts.
    const int i = record.indexOf(QLatin1String(column));
    if (i < 0 || record.isNull(i))
        return QStringLiteral("");
    const QString text = record.value(i).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// The query must stand on a row, after a next() that returned true.
Customer bookCustomerFromRecord(const QSqlQuery& query)
{
    const QSqlRecord r = query.record();
    Customer c;
    c.id = int64Of(r, "id");
    c.companyName = recordText(r, "company_name");
    c.contactName = recordText(r, "contact_name");
    c.phone = recordText(r, "phone");
    c.email = recordText(r, "email");
    c.wechatWhatsapp = recordText(r, "wechat_whatsapp");
    c.countryRegion = recordText(r, "country_region");
    c.source = recordText(r, "source");
    c.industry = recordText(r, "industry");
    c.customerQuality = recordText(r, "customer_quality");
    c.address = recordText(r, "address");
    c.notes = recordText(r, "notes");
    c.firstContactDate = recordText(r, "first_contact_date");
    c.status = recordText(r, "status");
    if (c.status.trimmed().isEmpty())
        c.status = QStringLiteral("unconverted");
    c.followupProgress = recordText(r, "followup_progress");
    c.dealSubject = recordText(r, "deal_subject");
    c.contractNo = recordText(r, "contract_no");
    c.wechatAdded = intOr(r, "wechat_added", 1).toInt();
    c.invoiceInfoText = recordText(r, "invoice_info_text");
    c.blacklistReason = recordText(r, "blacklist_reason");
    c.customFieldsJson = recordText(r, "custom_fields_json");
    // What only makes sense in the source book's own list stays behind.
    c.sortIndex = 0;
    c.pinGroup = PinNormal;
    c.rowColor = QStringLiteral("");
    c.rowFontSize = 0;
    c.filesFolderPath = QStringLiteral("");
    c.contractFolderPath = QStringLiteral("");
    return c;
}

// The source's id means nothing in the target book, so it is cleared before create(). The list
// fields are reset here as well, which covers a Customer not built by bookCustomerFromRecord().
qint64 insertCopiedCustomer(CustomersService& customers, Customer customer, QString* error)
{
    customer.id.reset();
    customer.rowColor = QStringLiteral("");
    customer.rowFontSize = 0;
    customer.sortIndex = 0;
    customer.pinGroup = PinNormal;
    customer.filesFolderPath = QStringLiteral("");
    customer.contractFolderPath = QStringLiteral("");
    customer.createdAt = QStringLiteral("");
    customer.updatedAt = QStringLiteral("");
    return customers.create(customer, error);
}

void copyCustomerWorkAndMoldOrders(QSqlDatabase source, QSqlDatabase target, const QString& table,
                                   const QHash<qint64, qint64>& orderIds, qint64 sourceCustomerId,
                                   qint64 newCustomerId, const QString& timestamp)
{
    // The table name goes into the SQL text because a placeholder cannot stand for a name, so only
    // the two known tables get past this check.
    const bool work = table == QLatin1String("work_orders");
    if (!work && table != QLatin1String("mold_orders"))
        return;
    if (orderIds.isEmpty() || !sqliteTableExists(source, table))
        return;
    QSqlQuery read(source);
    read.setForwardOnly(true);
    read.prepare(QStringLiteral("SELECT * FROM %1 WHERE customer_id=?").arg(table));
    read.addBindValue(sourceCustomerId);
    if (!read.exec())
        return;
    QSqlQuery write(target);
    write.prepare(work ? QStringLiteral(
                      "INSERT INTO work_orders(order_id,customer_id,sales_contract_no,customer_contract_no,sheet_no,"
                      "task_date,plan_ship_date,actual_ship_date,contact_person,doc_date,tablet_shape,diameter,"
                      "thickness,feed_mode,turret_speed,punch_upper,punch_lower,die_middle,material_name,has_prepress,"
                      "auxiliary_equip,keyslot_cut,main_config,items_json,notes_text,file_docx_path,file_pdf_path,"
                      "created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                       : QStringLiteral(
                      "INSERT INTO mold_orders(order_id,customer_id,mold_order_no,customer_unit,sales_manager,"
                      "machine_model,brand_name,factory_date,spec_qty,has_sample_tablet,has_tablet_drawing,"
                      "has_sample_punch,round_punch_keyed,chrome_plated,round_punch_ul_keyed,material,speed_mode,"
                      "delivery_date,cap_mode,remarks,file_xlsx_path,file_pdf_path,created_at,updated_at) "
                      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    while (read.next()) {
        const QSqlRecord r = read.record();
        // With 12 mapped to 57, a row with order_id 12 is stored under 57; a row whose order was
        // not copied is passed over.
        const auto mapped = orderIds.constFind(int64Of(r, "order_id"));
        if (mapped == orderIds.constEnd())
            continue;
        write.addBindValue(mapped.value());
        write.addBindValue(newCustomerId);
        if (work)
            bindWorkOrder(write, r);
        else
            bindMoldOrder(write, r);
        bindStamps(write, r, timestamp);
        write.exec(); // a row that cannot be stored is left out; the rest of the copy stands
    }
}

BookImportResult importCustomerFromBook(QSqlDatabase db, CustomersService& customers, const QString& bookPath,
                                        qint64 sourceCustomerId, QString* error)
{
    if (sourceCustomerId <= 0) {
        setErrorText(error, QStringLiteral("来源客户无效"));
        return {};
    }
    // Opened before the transaction, so a path that fails leaves the target untouched. Declared
    // before source, it is also destroyed after it.
    const ReadOnlyConnection connection(openBookReadOnly(bookPath, error));
    if (!connection.isValid())
        return {};
    const QSqlDatabase source = connection.db();

    if (!db.transaction()) {
        setErrorText(error, beginFailedText(db.lastError()));
        return {};
    }
    // Callers build the text, lastError() included, before fail() runs, so the rollback cannot
    // overwrite the reason. The empty result drops the id and counts gathered so far, since the
    // rows behind them are gone.
    auto fail = [&](const QString& text) {
        db.rollback();
        setErrorText(error, text);
        return BookImportResult{};
    };

    BookImportResult result;
    QString timestamp;
    {
        QSqlQuery q(source);
        q.setForwardOnly(true);
        q.prepare(kCustomerColumns + QStringLiteral(" WHERE id=? LIMIT 1"));
        q.addBindValue(sourceCustomerId);
        if (!q.exec() || !q.next())
            return fail(QStringLiteral("来源帐套中找不到该客户"));
        QString insertError;
        // customers has to write on the same connection as db, or its insert stands outside this
        // transaction.
        result.newCustomerId = insertCopiedCustomer(customers, bookCustomerFromRecord(q), &insertError);
        if (result.newCustomerId <= 0)
            return fail(insertError.isEmpty() ? QStringLiteral("创建客户失败") : insertError);
        timestamp = nowTimestampString();
    }

    result.followupsCopied = copyFollowups(source, db, sourceCustomerId, result.newCustomerId, timestamp);
    QHash<qint64, qint64> orderIds;
    QString orderError;
    if (!copyOrders(source, db, sourceCustomerId, result.newCustomerId, timestamp, &orderIds, &result.ordersCopied,
                    &orderError))
        return fail(orderError);
    copyCustomerWorkAndMoldOrders(source, db, QStringLiteral("work_orders"), orderIds, sourceCustomerId,
                                  result.newCustomerId, timestamp);
    copyCustomerWorkAndMoldOrders(source, db, QStringLiteral("mold_orders"), orderIds, sourceCustomerId,
                                  result.newCustomerId, timestamp);
    // A refused commit can leave SQLite's transaction open, so fail() rolls it back.
    if (!db.commit())
        return fail(commitFailedText(db.lastError()));
    return result;
}

} // namespace tavrin
