/*
 * Stores, changes, orders and lists the rows of the customers table. Reads resolve column
 * positions once per statement and build records through readCustomer, whether the row comes from
 * Qt or straight from SQLite. A keyword list asks CustomerSearchIndex first and falls back to an
 * SQL pass; exports step SQLite directly, convert blocks of rows on other threads and fall back to
 * a Qt query. Pages, lookups by id and exports share kDisplayOrder, so they agree on the order.
 * Swapping two sort values and removing a customer with its dependent rows each run in one
 * transaction.
 */
#include "storage/CustomersService.h"

#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "office/ParallelSlices.h"
#include "storage/CustomerSearchIndex.h"
#include "storage/NullToEmpty.h"
#include "storage/RecordReader.h"
#include "storage/Schema.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"
#include "storage/SqliteHandle.h"
#include "storage/SqliteRow.h"
#include "storage/StorageLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <future>

namespace tavrin {

namespace {

// Column positions of one result shape, looked up once per statement: reading a page or an
// export by name for every row and field would dominate the time of a large list.
struct CustomerColumns
{
    // A column the statement does not return gets position -1, as QSqlRecord::indexOf reports it.
    // The positions fit only rows of the same column layout, so each SELECT needs an instance
    // built from its own record.
    explicit CustomerColumns(const QSqlRecord& r)
        : id(r.indexOf(QStringLiteral("id")))
        , companyName(r.indexOf(QStringLiteral("company_name")))
        , contactName(r.indexOf(QStringLiteral("contact_name")))
        , phone(r.indexOf(QStringLiteral("phone")))
        , email(r.indexOf(QStringLiteral("email")))
        , wechatWhatsapp(r.indexOf(QStringLiteral("wechat_whatsapp")))
        , countryRegion(r.indexOf(QStringLiteral("country_region")))
        , source(r.indexOf(QStringLiteral("source")))
        , industry(r.indexOf(QStringLiteral("industry")))
        , customerQuality(r.indexOf(QStringLiteral("customer_quality")))
        , address(r.indexOf(QStringLiteral("address")))
        , notes(r.indexOf(QStringLiteral("notes")))
        , status(r.indexOf(QStringLiteral("status")))
        , followupProgress(r.indexOf(QStringLiteral("followup_progress")))
        , dealSubject(r.indexOf(QStringLiteral("deal_subject")))
        , contractNo(r.indexOf(QStringLiteral("contract_no")))
        , rowColor(r.indexOf(QStringLiteral("row_color")))
        , customFieldsJson(r.indexOf(QStringLiteral("custom_fields_json")))
        , createdAt(r.indexOf(QStringLiteral("created_at")))
        , updatedAt(r.indexOf(QStringLiteral("updated_at")))
        , rowFontSize(r.indexOf(QStringLiteral("row_font_size")))
        , sortIndex(r.indexOf(QStringLiteral("sort_index")))
        , pinGroup(r.indexOf(QStringLiteral("pin_group")))
        , firstContactDate(r.indexOf(QStringLiteral("first_contact_date")))
        , wechatAdded(r.indexOf(QStringLiteral("wechat_added")))
        , invoiceInfoText(r.indexOf(QStringLiteral("invoice_info_text")))
        , blacklistReason(r.indexOf(QStringLiteral("blacklist_reason")))
        , filesFolderPath(r.indexOf(QStringLiteral("files_folder_path")))
        , contractFolderPath(r.indexOf(QStringLiteral("contract_folder_path")))
        , lastFollowupTime(r.indexOf(QStringLiteral("last_followup_time")))
        , lastFollowupContent(r.indexOf(QStringLiteral("last_followup_content")))
    {
    }

    int id, companyName, contactName, phone, email, wechatWhatsapp, countryRegion, source, industry,
        customerQuality, address, notes, status, followupProgress, dealSubject, contractNo, rowColor,
        customFieldsJson, createdAt, updatedAt, rowFontSize, sortIndex, pinGroup, firstContactDate,
        wechatAdded, invoiceInfoText, blacklistReason, filesFolderPath, contractFolderPath,
        lastFollowupTime, lastFollowupContent;
};

// One body serves three kinds of row: a QSqlRecord in customerFromRecord, a live QSqlQuery in
// readCustomers and a row of SqliteRows in the export. A new field has to be added here, to
// CustomerColumns and to the names in listedColumns, or the lists will not carry it.
template <typename Row>
Customer readCustomer(const Row& row, const CustomerColumns& col)
{
    using namespace record_reader;
    Customer c;
    c.id = int64At(row, col.id);
    c.companyName = textAt(row, col.companyName);
    c.contactName = textAt(row, col.contactName);
    c.phone = textAt(row, col.phone);
    c.email = textAt(row, col.email);
    c.wechatWhatsapp = textAt(row, col.wechatWhatsapp);
    c.countryRegion = textAt(row, col.countryRegion);
    c.source = textAt(row, col.source);
    c.industry = textAt(row, col.industry);
    c.customerQuality = textAt(row, col.customerQuality);
    c.address = textAt(row, col.address);
    c.notes = textAt(row, col.notes);
    c.status = textAt(row, col.status);
    c.followupProgress = textAt(row, col.followupProgress);
    c.dealSubject = textAt(row, col.dealSubject);
    c.contractNo = textAt(row, col.contractNo);
    c.rowColor = textAt(row, col.rowColor);
    c.customFieldsJson = textAt(row, col.customFieldsJson);
    c.createdAt = textAt(row, col.createdAt);
    c.updatedAt = textAt(row, col.updatedAt);
    c.rowFontSize = intAt(row, col.rowFontSize);
    c.sortIndex = intAt(row, col.sortIndex);
    c.pinGroup = intAt(row, col.pinGroup);
    // Columns that older books or narrower statements may lack keep the record's defaults.
    readTextIfPresent(row, col.firstContactDate, c.firstContactDate);
    readIntIfPresent(row, col.wechatAdded, c.wechatAdded);
    readTextIfPresent(row, col.invoiceInfoText, c.invoiceInfoText);
    readTextIfPresent(row, col.blacklistReason, c.blacklistReason);
    readTextIfPresent(row, col.filesFolderPath, c.filesFolderPath);
    readTextIfPresent(row, col.contractFolderPath, c.contractFolderPath);
    readTextIfPresent(row, col.lastFollowupTime, c.lastFollowupTime);
    readTextIfPresent(row, col.lastFollowupContent, c.lastFollowupContent);
    return c;
}

// Expects an executed query that still stands before its first row. The column positions come from
// the query's record, so they are known even when there are no rows, and the result is then an
// empty list.
QList<Customer> readCustomers(QSqlQuery& q)
{
    QList<Customer> items;
    const CustomerColumns columns(q.record());
    while (q.next())
        items.append(readCustomer(q, columns));
    return items;
}

// Any value other than top or bottom becomes normal. A stored 5 would be listed among the normal
// customers by the ELSE branch of kDisplayOrder, yet be missed by the statements that ask for
// pin_group 0, such as kMaxNormal and the list in move.
int storedPinGroup(int pinGroup)
{
    return (pinGroup == PinTop || pinGroup == PinBottom) ? pinGroup : PinNormal;
}

// Reads one integer of a one-row statement; nullopt when it fails or yields no row.
std::optional<int> readInt(QSqlDatabase db, const QString& sql, std::optional<qint64> id = std::nullopt)
{
    QSqlQuery q(db);
    q.prepare(sql);
    if (id)
        q.addBindValue(*id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    // MAX or MIN over no rows still yields one row holding NULL, which converts to 0. An empty pin
    // group therefore reads as 0 and not as nullopt.
    return q.value(0).toInt();
}

// The outer sort values of the three pin groups, from which a new customer's place is worked out.
// A NULL sort index or pin group counts as 0, as it does in kDisplayOrder.
const QString kMaxTop = QStringLiteral("SELECT MAX(IFNULL(sort_index,0)) FROM customers WHERE IFNULL(pin_group,0)=1");
const QString kMinBottom = QStringLiteral("SELECT MIN(IFNULL(sort_index,0)) FROM customers WHERE IFNULL(pin_group,0)=-1");
const QString kMaxNormal = QStringLiteral("SELECT MAX(IFNULL(sort_index,0)) FROM customers WHERE IFNULL(pin_group,0)=0");

// The display order of the customer list: top-pinned, normal, bottom-pinned; inside a group the
// larger sort index, then the newer id first. The schema keeps indexes on exactly these terms
// (idx_customers_display_order, idx_customers_status_display_order).
const QString kDisplayOrder = QStringLiteral(
    " ORDER BY (CASE WHEN IFNULL(c.pin_group,0)=1 THEN 0 WHEN IFNULL(c.pin_group,0)=-1 THEN 2 ELSE 1 END) ASC,"
    " IFNULL(c.sort_index,0) DESC, c.id DESC");

const QString kColumnFiles = QStringLiteral("files_folder_path");
const QString kColumnContracts = QStringLiteral("contract_folder_path");

} // namespace

Customer customerFromRecord(const QSqlRecord& record)
{
    return readCustomer(record, CustomerColumns(record));
}

// Turns a company name into a single folder name. The characters in kReplaced, path separators
// among them, become underscores, so "A/B: C" gives "A_B_ C" and cannot add a folder level. A
// blank name or one made of dots gives the id form, for example "customer_7".
QString customerFolderName(const QString& companyName, qint64 id)
{
    QString name = companyName.trimmed();
    static const QString kReplaced = QStringLiteral("\\/:*?\"<>|");
    for (QChar& ch : name) {
        if (kReplaced.contains(ch))
            ch = QLatin1Char('_');
    }
    // "." and ".." would name the parent folder itself or climb out of it.
    const bool onlyDots = !name.isEmpty() && name.count(QLatin1Char('.')) == name.size();
    if (name.isEmpty() || onlyDots)
        return QStringLiteral("customer_%1").arg(id);
    return name;
}

namespace {

// The 26 placeholders are filled by position in insertCustomer, so a column added or moved here
// needs the same change in the bindings there. row_color and row_font_size are not named and start
// with whatever the table gives them.
const QString kInsertCustomer = QStringLiteral(
    "INSERT INTO customers(company_name,contact_name,phone,email,wechat_whatsapp,country_region,source,"
    "industry,customer_quality,address,notes,first_contact_date,status,followup_progress,deal_subject,"
    "contract_no,wechat_added,invoice_info_text,blacklist_reason,pin_group,sort_index,custom_fields_json,"
    "files_folder_path,contract_folder_path,created_at,updated_at) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// Runs the prepared kInsertCustomer for one customer; the new id, or 0 on failure.
qint64 insertCustomer(QSqlQuery& q, const Customer& customer, int pinGroup, int sortIndex, QString* error)
{
    const QString now = nowTimestampString();
    // These twelve texts match the first twelve columns of kInsertCustomer, in that order. The
    // query may be reused for many customers, so every placeholder is bound again on each run.
    for (const QString* text : {&customer.companyName, &customer.contactName, &customer.phone, &customer.email,
                                &customer.wechatWhatsapp, &customer.countryRegion, &customer.source,
                                &customer.industry, &customer.customerQuality, &customer.address, &customer.notes,
                                &customer.firstContactDate})
        q.addBindValue(nullToEmpty(*text));
    // An insert without a status starts as "unconverted"; a status that is given is stored
    // unchanged.
    q.addBindValue(customer.status.isEmpty() ? QStringLiteral("unconverted") : customer.status);
    q.addBindValue(nullToEmpty(customer.followupProgress));
    q.addBindValue(nullToEmpty(customer.dealSubject));
    q.addBindValue(nullToEmpty(customer.contractNo));
    q.addBindValue(customer.wechatAdded);
    q.addBindValue(nullToEmpty(customer.invoiceInfoText));
    q.addBindValue(nullToEmpty(customer.blacklistReason));
    q.addBindValue(pinGroup);
    q.addBindValue(sortIndex);
    q.addBindValue(nullToEmpty(customer.customFieldsJson));
    q.addBindValue(nullToEmpty(customer.filesFolderPath));
    q.addBindValue(nullToEmpty(customer.contractFolderPath));
    // The creation and update times are the same moment, taken once above; the timestamps carried
    // by the passed customer are not used.
    q.addBindValue(now);
    q.addBindValue(now);
    if (!q.exec()) {
        setDatabaseError(error, q.lastError());
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// A new normal customer comes first among the normal ones.
int firstNormalSortIndex(QSqlDatabase db)
{
    // The top group counts too, because setPinGroup leaves sort_index alone. With 7 as the highest
    // value among the top customers and 4 among the normal ones the result is 8, so the new
    // customer stays ahead of the pinned one even if that is unpinned later. An empty group or a
    // failed read counts as 0.
    return qMax(readInt(db, kMaxTop).value_or(0), readInt(db, kMaxNormal).value_or(0)) + 1;
}

} // namespace

qint64 CustomersService::create(const Customer& customer, QString* error)
{
    // The sort value follows from the pin group, and customer.sortIndex is ignored. A top customer
    // goes one above the highest top value. A bottom one goes one below the lowest, so with -2 as
    // the minimum it gets -3 and is shown last; in an empty bottom group it gets -1. Any other pin
    // group is stored as normal.
    int pinGroup = customer.pinGroup;
    int sortIndex = 1;
    if (pinGroup == PinTop) {
        sortIndex = readInt(db_, kMaxTop).value_or(0) + 1;
    } else if (pinGroup == PinBottom) {
        sortIndex = readInt(db_, kMinBottom).value_or(0) - 1;
    } else {
        pinGroup = PinNormal;
        sortIndex = firstNormalSortIndex(db_);
    }
    QSqlQuery q(db_);
    q.prepare(kInsertCustomer);
    return insertCustomer(q, customer, pinGroup, sortIndex, error);
}

CustomersService::Inserter::Inserter(const CustomersService& service)
    : db_(service.handle())
    , statement_(std::make_unique<QSqlQuery>(db_))
{
    // Prepared once for the life of the Inserter; insert then only binds new values and runs it
    // again.
    statement_->prepare(kInsertCustomer);
}

CustomersService::Inserter::~Inserter() = default;

qint64 CustomersService::Inserter::insert(const Customer& customer, QString* error)
{
    // The starting sort value is read from the table at the first insert and counted on in memory
    // afterwards, which saves two MAX queries per customer. Normal customers added by other means
    // while this Inserter lives are not seen by the count.
    if (!nextSortIndex_)
        nextSortIndex_ = firstNormalSortIndex(db_);
    // The pin group of the passed customer is not used: each one goes in as normal. As sort values
    // rise, a customer inserted later is shown before the earlier ones.
    const qint64 id = insertCustomer(*statement_, customer, PinNormal, *nextSortIndex_, error);
    // A failed insert returns 0 and does not use up its sort value, so the next customer gets it.
    if (id > 0)
        ++*nextSortIndex_;
    return id;
}

// Writes every column the statement names, so the caller has to pass the complete record: a field
// left empty empties the column. sort_index, row_color, row_font_size and created_at are not in
// the statement and keep their stored values.
bool CustomersService::update(const Customer& customer, QString* error)
{
    if (!customer.id) {
        setErrorText(error, QStringLiteral("missing id"));
        return false;
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "UPDATE customers SET company_name=?,contact_name=?,phone=?,email=?,wechat_whatsapp=?,country_region=?,"
        "source=?,industry=?,customer_quality=?,address=?,notes=?,first_contact_date=?,status=?,"
        "followup_progress=?,deal_subject=?,contract_no=?,wechat_added=?,invoice_info_text=?,blacklist_reason=?,"
        "pin_group=?,custom_fields_json=?,files_folder_path=?,contract_folder_path=?,updated_at=? WHERE id=?"));
    // The sixteen texts follow the SET list from company_name to contract_no. The remaining
    // bindings continue in the statement's order and end with the id for the WHERE clause.
    for (const QString* text : {&customer.companyName, &customer.contactName, &customer.phone, &customer.email,
                                &customer.wechatWhatsapp, &customer.countryRegion, &customer.source,
                                &customer.industry, &customer.customerQuality, &customer.address, &customer.notes,
                                &customer.firstContactDate, &customer.status, &customer.followupProgress,
                                &customer.dealSubject, &customer.contractNo})
        q.addBindValue(nullToEmpty(*text));
    q.addBindValue(customer.wechatAdded);
    q.addBindValue(nullToEmpty(customer.invoiceInfoText));
    q.addBindValue(nullToEmpty(customer.blacklistReason));
    q.addBindValue(storedPinGroup(customer.pinGroup));
    q.addBindValue(nullToEmpty(customer.customFieldsJson));
    q.addBindValue(nullToEmpty(customer.filesFolderPath));
    q.addBindValue(nullToEmpty(customer.contractFolderPath));
    q.addBindValue(nowTimestampString());
    q.addBindValue(*customer.id);
    if (!q.exec()) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    return true;
}

namespace {

// One "UPDATE customers SET ... updated_at=? WHERE id=?" with the values bound before the stamp;
// a customer deleted meanwhile is a failure, not a change made.
bool updateColumns(QSqlDatabase db, const QString& sql, const QVariantList& values, qint64 id, QString* error)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.addBindValue(nowTimestampString());
    q.addBindValue(id);
    return execChange(q, QStringLiteral("客户不存在"), error);
}

} // namespace

bool CustomersService::setFolderPaths(qint64 id, const QString& filesFolderPath, const QString& contractFolderPath,
                                      QString* error)
{
    return updateColumns(db_,
                         QStringLiteral("UPDATE customers SET files_folder_path=?, contract_folder_path=?, updated_at=? WHERE id=?"),
                         {nullToEmpty(filesFolderPath), nullToEmpty(contractFolderPath)}, id, error);
}

// Changes the group but not the sort_index, so the customer's place inside the new group follows
// from the value it already had.
bool CustomersService::setPinGroup(qint64 id, int pinGroup, QString* error)
{
    return updateColumns(db_, QStringLiteral("UPDATE customers SET pin_group=?, updated_at=? WHERE id=?"),
                         {storedPinGroup(pinGroup)}, id, error);
}

bool CustomersService::setRowColor(qint64 id, const QString& color, QString* error)
{
    return updateColumns(db_, QStringLiteral("UPDATE customers SET row_color=?, updated_at=? WHERE id=?"),
                         {nullToEmpty(color.trimmed())}, id, error);
}

bool CustomersService::setRowFontSize(qint64 id, int size, QString* error)
{
    // Sizes below 1 are stored as 0 and large ones are capped, so -3 becomes 0 and 60 becomes 48.
    const int stored = size < 1 ? 0 : qMin(size, 48);
    return updateColumns(db_, QStringLiteral("UPDATE customers SET row_font_size=?, updated_at=? WHERE id=?"),
                         {stored}, id, error);
}

bool CustomersService::setStatus(qint64 id, const QString& status, QString* error)
{
    return updateColumns(db_, QStringLiteral("UPDATE customers SET status=?, updated_at=? WHERE id=?"),
                         {status}, id, error);
}

bool CustomersService::moveUp(qint64 id, QString* error)
{
    return move(id, true, error);
}

bool CustomersService::moveDown(qint64 id, QString* error)
{
    return move(id, false, error);
}

// Moves a customer one place by exchanging sort values with its neighbour. The neighbour comes
// from all normal customers, not from a filtered or paged view, so a move made while a filter is
// on may pass a customer that is not on screen.
bool CustomersService::move(qint64 id, bool up, QString* error)
{
    {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT IFNULL(sort_index,0), IFNULL(pin_group,0) FROM customers WHERE id=?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next()) {
            setErrorText(error, QStringLiteral("客户不存在"));
            return false;
        }
        // Only the normal group is read for neighbours below, so a pinned customer would not be
        // found there; it is refused here with a message that says why.
        if (q.value(1).toInt() != PinNormal) {
            setErrorText(error, QStringLiteral("置顶/置底客户请先取消固定后再上下移"));
            return false;
        }
    }

    // The ids in the same order in which kDisplayOrder shows the normal group, so the positions
    // before and after a customer are its neighbours in the unfiltered list.
    QList<qint64> ids;
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                "SELECT id FROM customers WHERE IFNULL(pin_group,0)=0 ORDER BY IFNULL(sort_index,0) DESC, id DESC"))) {
            setDatabaseError(error, q.lastError());
            return false;
        }
        while (q.next())
            ids.append(q.value(0).toLongLong());
    }
    const qsizetype pos = ids.indexOf(id);
    if (pos < 0) {
        setErrorText(error, QStringLiteral("客户不在可排序列表中"));
        return false;
    }
    // Up means a smaller position. The first customer moved up gives -1 and the last one moved
    // down gives the list size; both are refused without a write.
    const qsizetype neighbourPos = up ? pos - 1 : pos + 1;
    if (neighbourPos < 0 || neighbourPos >= ids.size()) {
        setErrorText(error, up ? QStringLiteral("已经无法再上移") : QStringLiteral("已经无法再下移"));
        return false;
    }
    const qint64 neighbour = ids.at(neighbourPos);

    // A sort index of 0 or less stands for the customer's own id.
    auto sortValue = [this](qint64 customerId) -> qint64 {
        const std::optional<int> v =
            readInt(db_, QStringLiteral("SELECT IFNULL(sort_index,0) FROM customers WHERE id=?"), customerId);
        return (v && *v > 0) ? *v : customerId;
    };
    // Both values are read before the first update, since that update overwrites one of them. With
    // 5 for this customer and 6 for the one above, moving up stores 6 here and 5 there.
    const qint64 ownValue = sortValue(id);
    const qint64 neighbourValue = sortValue(neighbour);

    // Both updates or neither: one alone would leave two customers with the same sort index.
    return runInTransaction(db_, [&](QString* err) {
        const QString now = nowTimestampString();
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("UPDATE customers SET sort_index=?, updated_at=? WHERE id=?"));
        for (const auto& [target, value] : {std::pair{id, neighbourValue}, std::pair{neighbour, ownValue}}) {
            q.addBindValue(value);
            q.addBindValue(now);
            q.addBindValue(target);
            if (!q.exec()) {
                setDatabaseError(err, q.lastError());
                return false;
            }
        }
        return true;
    }, error);
}

// Removes the customer together with its orders, work orders, mold orders and follow-ups. Email
// logs are kept and only lose their link to the customer.
bool CustomersService::remove(qint64 id, QString* error)
{
    return runInTransaction(db_, [&](QString* err) {
        QSqlQuery q(db_);
        // The customer's own row goes last, so no step leaves dependent rows pointing at a
        // customer that is already gone. Each statement has the id as its one placeholder, which
        // lets the loop bind them all alike. Returning false reports the failure to the
        // transaction.
        for (const char* sql : {"DELETE FROM mold_orders WHERE customer_id=?", "DELETE FROM work_orders WHERE customer_id=?",
                                "DELETE FROM followups WHERE customer_id=?", "DELETE FROM orders WHERE customer_id=?",
                                "UPDATE email_logs SET customer_id=NULL WHERE customer_id=?",
                                "DELETE FROM customers WHERE id=?"}) {
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(id);
            if (!q.exec()) {
                setDatabaseError(err, q.lastError());
                return false;
            }
        }
        return true;
    }, error);
}

namespace {

struct CustomerFilter
{
    // A condition that is true for every row, so each later one can be appended with AND whether
    // or not another came before it.
    QString where = QStringLiteral("WHERE 1=1");
    QVariantList values;
};

// Builds the condition text and its values side by side; the values must stay in the order of
// their placeholders. The column names carry no table alias, and walkExportRows may join followups
// to the same condition, so a column used here must not have a name that both tables share.
CustomerFilter customerFilter(const CustomerQuery& query)
{
    CustomerFilter f;
    if (!query.status.isEmpty() && query.status != QLatin1String("all")) {
        f.where += QStringLiteral(" AND status = ?");
        f.values.append(query.status);
    }
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // Not escaped: "%" and "_" typed by the user act as wildcards.
        f.where += QStringLiteral(" AND (company_name LIKE ? OR contact_name LIKE ? OR phone LIKE ? OR contract_no LIKE ?)");
        // A keyword of "abc" becomes "%abc%", which finds it anywhere in the text. The same
        // pattern is added once for each of the four LIKE placeholders.
        const QString pattern = QStringLiteral("%") + keyword + QStringLiteral("%");
        for (int i = 0; i < 4; ++i)
            f.values.append(pattern);
    }
    return f;
}

// Both lookups take the follow-up with the highest id, so the time and the content belong to the
// same entry. A customer without follow-ups gets NULL in both columns.
const QString kLatestFollowupColumns = QStringLiteral(
    " (SELECT f.followup_time FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) AS last_followup_time,"
    " (SELECT f.content FROM followups f WHERE f.customer_id = c.id  ORDER BY f.id DESC LIMIT 1) AS last_followup_content");

// The columns a Customer is read from, of those the table has. Qt converts every selected
// column of every row, so an export of the whole archive reads only these instead of c.*.
QString listedColumns(QSqlDatabase db)
{
    // These names have to match the ones CustomerColumns looks up. The two last_followup columns
    // are missing here because they are aliases added by the statements that want them.
    static const char* const kRead[] = {
        "id", "company_name", "contact_name", "phone", "email", "wechat_whatsapp", "country_region", "source",
        "industry", "customer_quality", "address", "notes", "status", "followup_progress", "deal_subject",
        "contract_no", "row_color", "custom_fields_json", "created_at", "updated_at", "row_font_size",
        "sort_index", "pin_group", "first_contact_date", "wechat_added", "invoice_info_text", "blacklist_reason",
        "files_folder_path", "contract_folder_path"};
    // Naming a column the table lacks would make the whole SELECT fail. Leaving it out gives it
    // position -1 in CustomerColumns instead.
    const QSet<QString> present = tableColumns(db, QStringLiteral("customers"));
    QStringList columns;
    for (const char* name : kRead) {
        const QString column = QString::fromLatin1(name);
        if (present.contains(column))
            columns << QStringLiteral("c.") + column;
    }
    return columns.join(QLatin1Char(','));
}

int countCustomers(QSqlDatabase db, const CustomerFilter& filter)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(1) AS c FROM customers c ") + filter.where);
    for (const QVariant& v : filter.values)
        q.addBindValue(v);
    if (q.exec() && q.next())
        return q.value(0).toInt();
    // A failed count reads as 0, the same as no matches.
    return 0;
}

// One page in display order with each customer's latest follow-up (the one entered last).
// Walked in the order of idx_customers_display_order, so the page costs limit + offset index
// steps and the follow-up lookups run for the page's rows only.
QList<Customer> customerPage(QSqlDatabase db, const CustomerFilter& filter, int limit, int offset)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + listedColumns(db) + QLatin1Char(',') + kLatestFollowupColumns
              + QStringLiteral(" FROM customers c ")
              + filter.where + kDisplayOrder + QStringLiteral(" LIMIT ? OFFSET ?"));
    // The filter's values are bound first because its placeholders stand before LIMIT and OFFSET
    // in the text.
    for (const QVariant& v : filter.values)
        q.addBindValue(v);
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec())
        return {};
    return readCustomers(q);
}

// A keyword has to be tried on every customer, which is the whole cost of the list; the count
// and the page would each pay it. One pass reads the matching ids instead and counts them.
// When few match, the page is read by those ids (same order, same paging); when many match,
// the walk in display order finds a page quickly, so the list's own page statement is used.
constexpr int kMaxPagedByIds = 1000;

// The total comes from a full pass over the matches, while the items are one page. If that pass
// cannot be run, the result is empty with a total of 0; if only the later page statement fails,
// the total stays and the items are empty.
CustomerListResult keywordPage(QSqlDatabase db, const CustomerFilter& filter, int limit, int offset)
{
    CustomerListResult result;
    QVariantList ids;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT c.id FROM customers c ") + filter.where);
        for (const QVariant& v : filter.values)
            q.addBindValue(v);
        if (!q.exec())
            return result;
        while (q.next()) {
            // Counting goes on past the cap but collecting stops. With 1500 matches the total is
            // 1500 and the 1000 ids held are not used, because the page then comes from
            // customerPage. With exactly 1000 matches every id is present and the page is read by
            // id.
            if (++result.total <= kMaxPagedByIds)
                ids.append(q.value(0).toLongLong());
        }
    }
    if (result.total > kMaxPagedByIds) {
        result.items = customerPage(db, filter, limit, offset);
        return result;
    }
    if (ids.isEmpty())
        return result;

    QStringList marks;
    marks.fill(QStringLiteral("?"), ids.size());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + listedColumns(db) + QLatin1Char(',') + kLatestFollowupColumns
              + QStringLiteral(" FROM customers c WHERE c.id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')
              + kDisplayOrder + QStringLiteral(" LIMIT ? OFFSET ?"));
    // Every match is bound, not just those of the page, because LIMIT and OFFSET pick the page
    // after SQLite has sorted the whole set.
    for (const QVariant& id : ids)
        q.addBindValue(id);
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (q.exec())
        result.items = readCustomers(q);
    return result;
}

// The rows of the given customers with their latest follow-up, in display order. The ids come
// in display order already, so slices of them read one after the other keep it.
QList<Customer> customersByIds(QSqlDatabase db, const QList<qint64>& ids)
{
    // Bounds the number of placeholders in one statement: 1200 ids are read as 500, 500 and 200.
    // An id whose row no longer exists simply adds nothing, so the result can be shorter than the
    // list of ids.
    constexpr qsizetype kSlice = 500;
    QList<Customer> items;
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        const qsizetype n = qMin(kSlice, ids.size() - from);
        QStringList marks;
        marks.fill(QStringLiteral("?"), n);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ") + listedColumns(db) + QLatin1Char(',') + kLatestFollowupColumns
                  + QStringLiteral(" FROM customers c WHERE c.id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')
                  + kDisplayOrder);
        for (qsizetype i = from; i < from + n; ++i)
            q.addBindValue(ids.at(i));
        // One failed slice drops the rows read so far, so the caller gets no page with a gap in
        // it.
        if (!q.exec())
            return {};
        items += readCustomers(q);
    }
    return items;
}

// Stopped means that visit returned false. Failed means that stepping broke off, possibly after
// some blocks had been visited. Unavailable is returned only before the first row is read, so a
// caller can then start over by another route without showing a block twice.
enum class Walk { Done, Stopped, Failed, Unavailable };

// The rows of an export: the list's rows in display order, with each customer's latest
// follow-up (found by one lookup, its id, then that row) when asked for. The values are
// copied out of SQLite as they are and turned into records on several threads, a block of
// rows at a time, without a QVariant per cell; visit gets the blocks in order on the calling
// thread. limit < 0 reads every row. Unavailable when the connection is no bare SQLite one.
Walk walkExportRows(QSqlDatabase db, const CustomerFilter& filter, bool withLatest, int limit,
                    const std::function<bool(QList<Customer>& block)>& visit)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return Walk::Unavailable;
    // The LEFT JOIN keeps customers that have no follow-up. Its subquery finds the highest
    // follow-up id once, and both values are taken from that row, where kLatestFollowupColumns
    // searches once per value.
    const QString latest = withLatest ? QStringLiteral(",lf.followup_time AS last_followup_time,lf.content AS last_followup_content"
                                                       " FROM customers c LEFT JOIN followups lf ON lf.id = (SELECT f.id FROM"
                                                       " followups f WHERE f.customer_id = c.id ORDER BY f.id DESC LIMIT 1) ")
                                      : QStringLiteral(" FROM customers c ");
    const QByteArray sql = (QStringLiteral("SELECT ") + listedColumns(db) + latest + filter.where + kDisplayOrder
                            + QStringLiteral(" LIMIT ?"))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return Walk::Unavailable;
    }
    int position = 1;
    for (const QVariant& v : filter.values) {
        const QByteArray text = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which it needs to do because text is
        // destroyed at the end of each turn of the loop.
        sqlite3_bind_text(stmt, position++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // position now stands just past the filter's values, at the LIMIT placeholder. SQLite reads a
    // negative limit as no limit.
    sqlite3_bind_int(stmt, position, limit);

    const int columnCount = sqlite3_column_count(stmt);
    // A record with names and no values, built only so that CustomerColumns can look up positions
    // for a statement that did not come from Qt.
    QSqlRecord names;
    for (int i = 0; i < columnCount; ++i)
        names.append(QSqlField(QString::fromUtf8(sqlite3_column_name(stmt, i))));
    const CustomerColumns columns(names);

    // While one block is turned into records, SQLite steps through the next.
    constexpr qsizetype kBlock = 4096;
    constexpr qsizetype kRowsPerSlice = 1024;
    QList<Customer> block;
    // Two buffers take turns. The calling thread appends to filling, while converting belongs to
    // the background task from its start until pending.get() returns. block is likewise written by
    // the task and must not be touched in between.
    SqliteRows filling(columnCount);
    SqliteRows converting(columnCount);
    std::future<void> pending;
    bool stopped = false;
    // Hands the block converted last to visit, then starts on the rows filled since.
    auto nextBlock = [&](bool last) {
        // Waiting has to come before anything else here, because visit reads block and the swap
        // below reuses converting. get() also rethrows an exception thrown in the task.
        if (pending.valid()) {
            pending.get();
            if (!stopped && !block.isEmpty() && !visit(block))
                stopped = true;
        }
        if (last || stopped)
            return;
        // The finished buffer is swapped in and cleared to take the next rows. block is replaced
        // by a new list of the final size, so visit may have moved records out of the old one and
        // the slices can each write their own elements without appending.
        std::swap(filling, converting);
        filling.clear();
        block = QList<Customer>(converting.size());
        // The task refers to local variables, so it must end before they do. The final
        // nextBlock(true) waits for it; if an exception leaves the function earlier, pending is
        // destroyed first as the last declared of them, and a future from std::async waits in its
        // destructor.
        pending = std::async(std::launch::async, [&block, &converting, &columns] {
            const qsizetype n = converting.size();
            const int slices = sliceCount(n, kRowsPerSlice);
            runSlices(slices, [&](int slice) {
                // Integer division splits the rows without gaps or overlap: 10 rows in 3 slices
                // give 0 to 2, 3 to 5 and 6 to 9.
                for (qsizetype i = n * slice / slices; i < n * (slice + 1) / slices; ++i)
                    block[i] = readCustomer(converting.row(i), columns);
            });
        });
    };
    int rc = SQLITE_OK;
    // With 10000 rows, the call after row 4096 starts converting block one. The call after row
    // 8192 visits block one and starts block two. After the loop, block two is visited and the
    // last 1808 rows are converted, and the final call visits those.
    while (!stopped && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        filling.append(stmt);
        if (filling.size() == kBlock)
            nextBlock(false);
    }
    sqlite3_finalize(stmt);
    // Hands over the rows left in a partly filled buffer. After a step error they are dropped,
    // though a block already being converted is still visited by the next call.
    if (!stopped && rc == SQLITE_DONE)
        nextBlock(false);
    nextBlock(true);
    if (stopped)
        return Walk::Stopped;
    return rc == SQLITE_DONE ? Walk::Done : Walk::Failed;
}

// Collects the whole export in one list, or returns nullopt if the walk did not reach its end, so
// a partial list is not passed off as complete. limit is also used as the size to reserve and must
// not be negative here.
std::optional<QList<Customer>> exportRows(QSqlDatabase db, const CustomerFilter& filter, int limit)
{
    QList<Customer> items;
    const Walk walk = walkExportRows(db, filter, true, limit, [&](QList<Customer>& block) {
        if (items.isEmpty())
            items.reserve(limit);
        // The block is not used again after the visit, so its records can be moved instead of
        // copied.
        for (Customer& c : block)
            items.append(std::move(c));
        return true;
    });
    if (walk != Walk::Done)
        return std::nullopt;
    return items;
}

} // namespace

CustomerListResult CustomersService::list(const CustomerQuery& query) const
{
    const CustomerFilter filter = customerFilter(query);
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // The matches come from the texts held in memory; SQLite's own pass is the fallback.
        if (!search_)
            search_ = std::make_shared<CustomerSearchIndex>();
        // Has to treat an empty status and "all" as customerFilter does, or the index and the SQL
        // fallback would return different customers.
        std::optional<QString> status;
        if (!query.status.isEmpty() && query.status != QLatin1String("all"))
            status = query.status;
        // The index does the paging itself: found->ids holds one page, while found->total counts
        // all matches. Only the rows of that page are then read from the table.
        if (const auto found = search_->find(db_, keyword, status, query.limit, query.offset)) {
            CustomerListResult result;
            result.total = found->total;
            result.items = customersByIds(db_, found->ids);
            return result;
        }
        return keywordPage(db_, filter, query.limit, query.offset);
    }
    CustomerListResult result;
    result.total = countCustomers(db_, filter);
    result.items = customerPage(db_, filter, query.limit, query.offset);
    return result;
}

QList<Customer> CustomersService::listAll(const CustomerQuery& query) const
{
    // The export reads the items only, so the count of list() is skipped.
    constexpr int kExportCap = 100000;
    // Only the keyword and the status of the query matter here; its limit and offset are ignored
    // in favour of the cap.
    const CustomerFilter filter = customerFilter(query);
    if (std::optional<QList<Customer>> rows = exportRows(db_, filter, kExportCap))
        return *std::move(rows);
    // Reached when the direct walk is unavailable or broke off. The rows are then read again from
    // the start under the same filter, order and cap.
    return customerPage(db_, filter, kExportCap, 0);
}

bool CustomersService::forEachListed(const CustomerQuery& query, const PageVisitor& visit) const
{
    const CustomerFilter filter = customerFilter(query);
    // Counted before the walk so that every call of visit gets the same total. It comes from a
    // separate statement and is not adjusted to the rows actually read.
    const int total = countCustomers(db_, filter);
    // The walk runs without a row limit and without the latest follow-up, so those two fields keep
    // the record's defaults in the visited customers.
    const Walk walk = walkExportRows(db_, filter, false, -1, [&](QList<Customer>& block) { return visit(block, total); });
    // Only Unavailable goes on to the Qt query, since no block has been visited by then. Starting
    // over after Failed could hand the same customers to visit twice.
    if (walk != Walk::Unavailable)
        return walk == Walk::Done;

    constexpr qsizetype kPage = 4096;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + listedColumns(db_) + QStringLiteral(" FROM customers c ") + filter.where
              + kDisplayOrder);
    for (const QVariant& v : filter.values)
        q.addBindValue(v);
    if (!q.exec())
        return false;
    const CustomerColumns columns(q.record());
    QList<Customer> page;
    while (q.next()) {
        page.append(readCustomer(q, columns));
        if (page.size() == kPage) {
            if (!visit(page, total))
                return false;
            page.clear();
        }
    }
    // next() returns false both at the end of the rows and on an error, and only the error state
    // tells them apart. After an error the last partial page is not visited.
    if (q.lastError().isValid())
        return false;
    // The remaining rows form a shorter last page, and its visit decides the result. When nothing
    // matched, visit is not called and the result is true.
    return page.isEmpty() || visit(page, total);
}

std::optional<Customer> CustomersService::get(qint64 id) const
{
    QSqlQuery q(db_);
    // Reads the customers table alone, so the latest follow-up fields keep their defaults. A
    // failed query and an unknown id both give nullopt.
    q.prepare(QStringLiteral("SELECT * FROM customers WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return customerFromRecord(q.record());
}

// Compares the trimmed name for equality with the stored one and returns at most 20 customers in
// no fixed order. A blank name finds nothing instead of matching customers without a name.
// excludeId leaves out one customer, such as the one being edited.
QList<Customer> CustomersService::findByCompanyName(const QString& companyName, std::optional<qint64> excludeId) const
{
    const QString name = companyName.trimmed();
    if (name.isEmpty())
        return {};
    QSqlQuery q(db_);
    if (excludeId) {
        q.prepare(QStringLiteral("SELECT * FROM customers WHERE company_name = ? AND id <> ? LIMIT 20"));
        q.addBindValue(name);
        q.addBindValue(*excludeId);
    } else {
        q.prepare(QStringLiteral("SELECT * FROM customers WHERE company_name = ? LIMIT 20"));
        q.addBindValue(name);
    }
    if (!q.exec())
        return {};
    return readCustomers(q);
}

namespace {

// The statement must have exactly one placeholder, for the limit. A failed statement gives an
// empty list.
QStringList distinctValues(QSqlDatabase db, const QString& sql, int limit)
{
    QStringList values;
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(limit);
    if (!q.exec())
        return values;
    while (q.next())
        values.append(q.value(0).toString());
    return values;
}

} // namespace

QStringList CustomersService::distinctCountries(int limit) const
{
    // Trimming inside the DISTINCT merges values that differ only in the spaces around them, and
    // the WHERE clause leaves out NULL and blank ones.
    return distinctValues(db_, QStringLiteral(
        "SELECT DISTINCT TRIM(country_region) AS v FROM customers WHERE TRIM(IFNULL(country_region,''))<>'' ORDER BY v LIMIT ?"),
        limit);
}

QStringList CustomersService::distinctIndustries(int limit) const
{
    return distinctValues(db_, QStringLiteral(
        "SELECT DISTINCT TRIM(industry) AS v FROM customers WHERE TRIM(IFNULL(industry,''))<>'' ORDER BY v LIMIT ?"),
        limit);
}

QString CustomersService::ensureFilesFolder(qint64 id, const QString& rootFolder, QString* error)
{
    return ensureFolder(id, rootFolder, kColumnFiles, QStringLiteral("files"), error);
}

QString CustomersService::ensureContractFolder(qint64 id, const QString& rootFolder, QString* error)
{
    return ensureFolder(id, rootFolder, kColumnContracts, QStringLiteral("contracts"), error);
}

// Returns the customer's folder, creating it when needed, or an empty text with the error set. A
// stored path that exists wins over the computed one, so a later change of company name or root
// folder does not move a customer away from its files.
QString CustomersService::ensureFolder(qint64 id, const QString& rootFolder, const QString& column,
                                       const QString& subfolder, QString* error)
{
    // The column name goes into the statement text: only the two folder columns are accepted.
    if (column != kColumnFiles && column != kColumnContracts) {
        setErrorText(error, QStringLiteral("无效的目录字段"));
        return {};
    }
    QString companyName;
    QString stored;
    {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT company_name, %1 FROM customers WHERE id=?").arg(column));
        q.addBindValue(id);
        if (!q.exec() || !q.next()) {
            setErrorText(error, QStringLiteral("客户不存在"));
            return {};
        }
        companyName = q.value(0).toString();
        stored = q.value(1).toString().trimmed();
    }
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return QDir::toNativeSeparators(stored);

    // For the root "D:/data", the subfolder "files" and the company "A/B" this gives
    // "D:/data/files/A_B". mkpath also succeeds when the folder is already there.
    const QString path = QDir(rootFolder).filePath(subfolder + QLatin1Char('/') + customerFolderName(companyName, id));
    if (!QDir().mkpath(path)) {
        setErrorText(error, QStringLiteral("无法创建目录"));
        return {};
    }
    // A stored path that is not a folder right now, on a drive that is not connected for example,
    // is left in the table. The computed folder is returned for this call, and the stored one is
    // used again once it is back.
    if (stored.isEmpty()) {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("UPDATE customers SET %1=?, updated_at=? WHERE id=?").arg(column));
        // The path is stored with Qt's forward slashes and converted to the platform's separators
        // only for the caller.
        q.addBindValue(path);
        q.addBindValue(nowTimestampString());
        q.addBindValue(id);
        if (!q.exec()) // not remembering the path only means it is built again next time
            qCWarning(lcStorage) << "customer folder not remembered:" << q.lastError().text();
    }
    return QDir::toNativeSeparators(path);
}

} // namespace tavrin
