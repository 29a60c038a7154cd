/*
 * Brings an opened SQLite database to the table layout the program works with, whether the file is
 * new or comes from an old release. ensureSchema wraps runSchemaSteps in one transaction; the
 * steps create tables, add missing columns, run what depends on those columns, try the report
 * indexes and finally correct commission figures. execOrError runs the fixed statements and builds
 * the error text, while tableColumns and ensureColumns find out what a table lacks. No version
 * number is kept: the steps test for themselves whether there is work, so the sequence can run at
 * every opening.
 */
#include "storage/Schema.h"

#include "storage/StorageLog.h"

#include "common/DatabaseErrorText.h"
#include "storage/SqlChange.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace tavrin {

namespace {

// Every statement begins and ends with a line break; error texts quote its first 120 characters.
const char* const kCreateStatements[] = {
R"SQL(
CREATE TABLE IF NOT EXISTS customers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    company_name TEXT NOT NULL DEFAULT '',
    contact_name TEXT NOT NULL DEFAULT '',
    other_company_names TEXT NOT NULL DEFAULT '',
    contacts_json TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    wechat_whatsapp TEXT NOT NULL DEFAULT '',
    country_region TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT '',
    first_contact_date TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    customer_quality TEXT NOT NULL DEFAULT '',
    industry TEXT NOT NULL DEFAULT '',
    wechat_added INTEGER NOT NULL DEFAULT 0,
    followup_progress TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'unconverted',
    deal_subject TEXT NOT NULL DEFAULT '',
    deal_time TEXT NOT NULL DEFAULT '',
    contract_no TEXT NOT NULL DEFAULT '',
    has_warranty_holdback INTEGER NOT NULL DEFAULT 0,
    warranty_due_date TEXT NOT NULL DEFAULT '',
    warranty_remind_days INTEGER NOT NULL DEFAULT 30,
    default_commission_tax_percent REAL NOT NULL DEFAULT 20.0,
    invoice_info_text TEXT NOT NULL DEFAULT '',
    blacklist_reason TEXT NOT NULL DEFAULT '',
    bell_ack_followup_id INTEGER,
    bell_ack_next_visit TEXT NOT NULL DEFAULT '',
    row_color TEXT NOT NULL DEFAULT '',
    row_font_size INTEGER NOT NULL DEFAULT 0,
    sort_index INTEGER NOT NULL DEFAULT 0,
    pin_group INTEGER NOT NULL DEFAULT 0,
    custom_fields_json TEXT NOT NULL DEFAULT '',
    files_folder_path TEXT NOT NULL DEFAULT '',
    contract_folder_path TEXT NOT NULL DEFAULT '',
    manual_next_visit_enabled INTEGER NOT NULL DEFAULT 0,
    manual_next_visit_time TEXT NOT NULL DEFAULT '',
    manual_status_set INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    contract_no TEXT NOT NULL DEFAULT '',
    customer_contract_no TEXT NOT NULL DEFAULT '',
    order_time TEXT NOT NULL DEFAULT '',
    subject TEXT NOT NULL DEFAULT '',
    order_quantity TEXT NOT NULL DEFAULT '',
    equipment_items_json TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT 'CNY',
    amount_display_unit TEXT NOT NULL DEFAULT '元',
    amount_total REAL NOT NULL DEFAULT 0,
    amount_received REAL NOT NULL DEFAULT 0,
    amount_unreceived REAL NOT NULL DEFAULT 0,
    warranty_amount REAL NOT NULL DEFAULT 0,
    payment_entries_json TEXT NOT NULL DEFAULT '',
    commission_pre_tax REAL NOT NULL DEFAULT 0,
    commission_post_tax REAL NOT NULL DEFAULT 0,
    commission_tax_percent REAL NOT NULL DEFAULT 20,
    commission_settled_amount REAL NOT NULL DEFAULT 0,
    commission_withheld_amount REAL NOT NULL DEFAULT 0,
    commission_paid INTEGER NOT NULL DEFAULT 0,
    delivery_due_date TEXT NOT NULL DEFAULT '',
    delivery_remind_days INTEGER NOT NULL DEFAULT 0,
    warranty_due_date TEXT NOT NULL DEFAULT '',
    warranty_remind_days INTEGER NOT NULL DEFAULT 30,
    invoice_issued INTEGER NOT NULL DEFAULT 0,
    invoice_exempt INTEGER NOT NULL DEFAULT 0,
    dispatch_scheduled INTEGER NOT NULL DEFAULT 0,
    generate_work_order INTEGER NOT NULL DEFAULT 1,
    generate_mold_order INTEGER NOT NULL DEFAULT 1,
    sort_index INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT '',
    FOREIGN KEY(customer_id) REFERENCES customers(id)
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS followups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    content TEXT NOT NULL DEFAULT '',
    followup_time TEXT NOT NULL DEFAULT '',
    next_visit_time TEXT NOT NULL DEFAULT '',
    method TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT '',
    FOREIGN KEY(customer_id) REFERENCES customers(id)
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS smtp_config (
    id INTEGER PRIMARY KEY CHECK(id = 1),
    from_name TEXT NOT NULL DEFAULT '',
    from_email TEXT NOT NULL DEFAULT '',
    notify_to_email TEXT NOT NULL DEFAULT '',
    smtp_host TEXT NOT NULL DEFAULT '',
    smtp_port INTEGER NOT NULL DEFAULT 465,
    username TEXT NOT NULL DEFAULT '',
    password TEXT NOT NULL DEFAULT '',
    security TEXT NOT NULL DEFAULT 'ssl',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_company ON customers(company_name)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_customer ON orders(customer_id)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_customer ON followups(customer_id)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS url_bookmark_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    parent_id INTEGER,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS url_bookmarks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER,
    title TEXT NOT NULL DEFAULT '',
    url TEXT NOT NULL DEFAULT '',
    icon_path TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_url_bookmarks_category ON url_bookmarks(category_id, sort_order, id)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS work_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL UNIQUE,
    customer_id INTEGER NOT NULL,
    sales_contract_no TEXT NOT NULL DEFAULT '',
    customer_contract_no TEXT NOT NULL DEFAULT '',
    sheet_no TEXT NOT NULL DEFAULT '',
    task_date TEXT NOT NULL DEFAULT '',
    plan_ship_date TEXT NOT NULL DEFAULT '',
    actual_ship_date TEXT NOT NULL DEFAULT '',
    contact_person TEXT NOT NULL DEFAULT '',
    doc_date TEXT NOT NULL DEFAULT '',
    tablet_shape TEXT NOT NULL DEFAULT '',
    diameter TEXT NOT NULL DEFAULT '',
    thickness TEXT NOT NULL DEFAULT '',
    feed_mode TEXT NOT NULL DEFAULT '封闭式强迫加料',
    turret_speed TEXT NOT NULL DEFAULT '',
    punch_upper TEXT NOT NULL DEFAULT '',
    punch_lower TEXT NOT NULL DEFAULT '',
    die_middle TEXT NOT NULL DEFAULT '',
    material_name TEXT NOT NULL DEFAULT '',
    has_prepress TEXT NOT NULL DEFAULT '无',
    auxiliary_equip TEXT NOT NULL DEFAULT '有',
    keyslot_cut TEXT NOT NULL DEFAULT '是',
    main_config TEXT NOT NULL DEFAULT '',
    items_json TEXT NOT NULL DEFAULT '[]',
    notes_text TEXT NOT NULL DEFAULT '',
    file_docx_path TEXT NOT NULL DEFAULT '',
    file_pdf_path TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_work_orders_customer ON work_orders(customer_id)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS mold_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL UNIQUE,
    customer_id INTEGER NOT NULL,
    mold_order_no TEXT NOT NULL DEFAULT '',
    customer_unit TEXT NOT NULL DEFAULT '',
    sales_manager TEXT NOT NULL DEFAULT '',
    machine_model TEXT NOT NULL DEFAULT '',
    brand_name TEXT NOT NULL DEFAULT '',
    factory_date TEXT NOT NULL DEFAULT '',
    spec_qty TEXT NOT NULL DEFAULT '',
    has_sample_tablet INTEGER NOT NULL DEFAULT 0,
    has_tablet_drawing INTEGER NOT NULL DEFAULT 1,
    has_sample_punch INTEGER NOT NULL DEFAULT 0,
    round_punch_keyed INTEGER NOT NULL DEFAULT 0,
    chrome_plated INTEGER NOT NULL DEFAULT 0,
    round_punch_ul_keyed INTEGER NOT NULL DEFAULT 0,
    material TEXT NOT NULL DEFAULT 'S7/D2',
    speed_mode TEXT NOT NULL DEFAULT '低速',
    delivery_date TEXT NOT NULL DEFAULT '',
    cap_mode TEXT NOT NULL DEFAULT '',
    remarks TEXT NOT NULL DEFAULT '',
    file_xlsx_path TEXT NOT NULL DEFAULT '',
    file_pdf_path TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_mold_orders_customer ON mold_orders(customer_id)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS equipment_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    sort_index INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT ''
)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS equipment_catalog (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER,
    name TEXT NOT NULL,
    model TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT '台',
    note TEXT NOT NULL DEFAULT '',
    price REAL,
    sort_index INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT '',
    updated_at TEXT NOT NULL DEFAULT '',
    FOREIGN KEY (category_id) REFERENCES equipment_categories(id) ON DELETE SET NULL
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_equipment_catalog_cat ON equipment_catalog(category_id)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS email_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER,
    to_email TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    mode TEXT NOT NULL CHECK (mode IN ('send_now', 'scheduled_placeholder')),
    scheduled_for TEXT,
    smtp_host TEXT,
    smtp_port INTEGER,
    security TEXT,
    username TEXT,
    success INTEGER NOT NULL CHECK (success IN (0,1)),
    error_message TEXT,
    created_at TEXT NOT NULL,
    FOREIGN KEY (customer_id) REFERENCES customers(id) ON DELETE SET NULL
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_email_logs_customer ON email_logs(customer_id)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_email_logs_created ON email_logs(created_at)
)SQL",
R"SQL(
CREATE TABLE IF NOT EXISTS followup_attachments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    followup_id INTEGER NOT NULL,
    stored_name TEXT NOT NULL,
    original_name TEXT NOT NULL,
    file_size INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (followup_id) REFERENCES followups(id) ON DELETE CASCADE
)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followup_attachments_followup ON followup_attachments(followup_id)
)SQL",
};

// These statements use columns such as pin_group and sort_index, which an old customers table gets
// only from ensureColumns. Run any earlier, they would fail on such a book, and a failure here
// stops the opening. The UPDATE turns a pin_group such as 5 into 0; it does not match NULL, which
// the index expressions read as 0 through IFNULL. In the display order, pin_group 1 sorts as 0, 0
// as 1 and -1 as 2. SQLite uses an expression index only when the query spells the same
// expression, so a change here needs the same change in the queries.
const char* const kAfterColumnStatements[] = {
R"SQL(
UPDATE customers SET pin_group = 0 WHERE pin_group NOT IN (-1, 0, 1)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_sort_index ON customers(sort_index)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_pin_group ON customers(pin_group)
)SQL",
// The customer list's display order, whole and within one status: a page is read in index
// order instead of sorting every customer. The terms are those of the list's ORDER BY.
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_display_order ON customers(
    (CASE WHEN IFNULL(pin_group,0)=1 THEN 0 WHEN IFNULL(pin_group,0)=-1 THEN 2 ELSE 1 END),
    IFNULL(sort_index,0) DESC, id DESC)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_status_display_order ON customers(status,
    (CASE WHEN IFNULL(pin_group,0)=1 THEN 0 WHEN IFNULL(pin_group,0)=-1 THEN 2 ELSE 1 END),
    IFNULL(sort_index,0) DESC, id DESC)
)SQL",
// A customer's latest follow-up in one seek, and the follow-ups that plan a visit by day:
// together they keep the due count and list off the follow-ups that plan nothing.
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_customer_latest ON followups(customer_id, followup_time DESC, id DESC)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_next_visit_day ON followups(substr(next_visit_time,1,10), id DESC)
    WHERE TRIM(IFNULL(next_visit_time,'')) <> ''
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_open_visits ON followups(customer_id, next_visit_time)
    WHERE TRIM(IFNULL(next_visit_time,'')) <> ''
)SQL",
};

// Indexes that only speed up the reports: newest rows first, and rows counted by the day text
// the report queries compare, so a year of statistics reads index entries, not rows. A book
// from an old release may lack one of these columns; it then opens without that index.
const char* const kReportIndexStatements[] = {
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_time ON followups(followup_time, id)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_day ON followups(substr(followup_time,1,10))
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_created_day ON followups(substr(IFNULL(created_at,''),1,10))
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_customer_day ON followups(customer_id, substr(followup_time,1,10))
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_created_day ON customers(substr(created_at,1,10))
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_time ON orders(order_time, id)
)SQL",
// Each of these also holds the columns its expressions are made of: only then does the query
// read the index alone instead of looking up every row.
R"SQL(
CREATE INDEX IF NOT EXISTS idx_followups_day_time ON followups(substr(followup_time,1,10), followup_time)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_month ON orders(substr(order_time,1,7), order_time, amount_total)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_year ON orders(substr(order_time,1,4), order_time, amount_total)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_unreceived ON orders(IFNULL(amount_unreceived,0), currency, amount_unreceived)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_currency_total ON orders(currency, amount_total)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_warranty_day ON orders(substr(warranty_due_date,1,10), warranty_due_date)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_warranty_day ON customers(substr(warranty_due_date,1,10), warranty_due_date)
    WHERE IFNULL(has_warranty_holdback,0)=1
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_trend_day
    ON orders(substr(IFNULL(order_time,''),1,10), order_time, currency, amount_total, amount_received)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_stats_day ON orders(substr(IFNULL(NULLIF(TRIM(order_time),''), created_at),1,10),
    order_time, created_at, currency, amount_total, amount_received, amount_unreceived)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_orders_commission_time ON orders(order_time, id)
    WHERE (IFNULL(commission_pre_tax,0)>0.009 OR IFNULL(commission_post_tax,0)>0.009
           OR IFNULL(commission_settled_amount,0)>0.009)
)SQL",
// The editor's choice lists of countries and industries, read in order without a sort.
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_country_text ON customers(TRIM(country_region), country_region)
)SQL",
R"SQL(
CREATE INDEX IF NOT EXISTS idx_customers_industry_text ON customers(TRIM(industry), industry)
)SQL",
};

// Declarations for ALTER TABLE ADD COLUMN. SQLite accepts NOT NULL there only together with a
// default that is not NULL, and rows already stored then read as that default. The defaults repeat
// those of the CREATE TABLE statements, so a column means the same whether it was created with the
// table or added later; change both together.
const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kInt0 = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString kInt1 = QStringLiteral("INTEGER NOT NULL DEFAULT 1");
const QString kInt30 = QStringLiteral("INTEGER NOT NULL DEFAULT 30");
const QString kReal0 = QStringLiteral("REAL NOT NULL DEFAULT 0");

// Columns an older customers table may lack, as pairs of name and declaration. CREATE TABLE IF NOT
// EXISTS leaves an existing table as it is, so a new column written only in the create statement
// would never reach an old book. List it in both places. bell_ack_followup_id is the one entry
// that allows NULL: it has no default, so existing customers start with NULL rather than 0.
QList<ColumnDecl> customerColumns()
{
    return {
        {QStringLiteral("first_contact_date"), kText},
        {QStringLiteral("address"), kText},
        {QStringLiteral("customer_quality"), kText},
        {QStringLiteral("industry"), kText},
        {QStringLiteral("other_company_names"), kText},
        {QStringLiteral("contacts_json"), kText},
        {QStringLiteral("wechat_added"), kInt0},
        {QStringLiteral("followup_progress"), kText},
        {QStringLiteral("notes"), kText},
        {QStringLiteral("bell_ack_followup_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("bell_ack_next_visit"), kText},
        {QStringLiteral("row_color"), kText},
        {QStringLiteral("row_font_size"), kInt0},
        {QStringLiteral("pin_group"), kInt0},
        {QStringLiteral("sort_index"), kInt0},
        {QStringLiteral("custom_fields_json"), kText},
        {QStringLiteral("has_warranty_holdback"), kInt0},
        {QStringLiteral("warranty_due_date"), kText},
        {QStringLiteral("warranty_remind_days"), kInt30},
        {QStringLiteral("default_commission_tax_percent"), QStringLiteral("REAL NOT NULL DEFAULT 20.0")},
        {QStringLiteral("invoice_info_text"), kText},
        {QStringLiteral("files_folder_path"), kText},
        {QStringLiteral("contract_folder_path"), kText},
        {QStringLiteral("manual_next_visit_enabled"), kInt0},
        {QStringLiteral("manual_next_visit_time"), kText},
        {QStringLiteral("manual_status_set"), kInt0},
    };
}

// The same kind of list for orders, and some defaults matter to the migrations that follow.
// commission_pre_tax starts at 0, which migration 1 takes as not filled yet, and
// commission_withheld_amount starts at 0 until migration 2 works it out. generate_work_order and
// generate_mold_order start at 1, so orders stored before these columns existed count as switched
// on.
QList<ColumnDecl> orderColumns()
{
    return {
        {QStringLiteral("amount_unreceived"), kReal0},
        {QStringLiteral("warranty_amount"), kReal0},
        {QStringLiteral("payment_entries_json"), kText},
        {QStringLiteral("amount_display_unit"), QStringLiteral("TEXT NOT NULL DEFAULT '元'")},
        {QStringLiteral("commission_pre_tax"), kReal0},
        {QStringLiteral("commission_post_tax"), kReal0},
        {QStringLiteral("commission_tax_percent"), QStringLiteral("REAL NOT NULL DEFAULT 20")},
        {QStringLiteral("commission_settled_amount"), kReal0},
        {QStringLiteral("commission_withheld_amount"), kReal0},
        {QStringLiteral("commission_paid"), kInt0},
        {QStringLiteral("sort_index"), kInt0},
        {QStringLiteral("delivery_due_date"), kText},
        {QStringLiteral("delivery_remind_days"), kInt0},
        {QStringLiteral("warranty_due_date"), kText},
        {QStringLiteral("warranty_remind_days"), kInt30},
        {QStringLiteral("dispatch_scheduled"), kInt0},
        {QStringLiteral("invoice_exempt"), kInt0},
        {QStringLiteral("customer_contract_no"), kText},
        {QStringLiteral("order_quantity"), kText},
        {QStringLiteral("equipment_items_json"), kText},
        {QStringLiteral("generate_work_order"), kInt1},
        {QStringLiteral("generate_mold_order"), kInt1},
    };
}

// Key of the app_settings row that marks migration 2 as done. The text is stored in the books
// themselves: changing it would make the migration run once more and overwrite the withheld
// amounts saved since.
const QString kCommissionFixFlag = QStringLiteral("fix_commission_withheld_post_minus_settled_v1");

// Runs inside the transaction of ensureSchema and stops at the first required step that fails,
// leaving the rollback to its caller. The order matters: columns can be added only to tables that
// exist, the later indexes need those columns, and the commission updates read and write columns
// an old book has just received.
bool runSchemaSteps(QSqlDatabase db, QString* error)
{
    // The array runs from front to back, and each index in it stands behind the table it belongs
    // to. On a book that already has everything these statements change nothing, even where an
    // existing table has fewer columns than the text lists.
    for (const char* statement : kCreateStatements) {
        // The literals contain Chinese default values such as '元', so they have to be decoded as
        // UTF-8; read as Latin-1, the wrong characters would become the stored defaults.
        if (!execOrError(db, QString::fromUtf8(statement), error))
            return false;
    }
    // The chain stops at the first table that fails, so the error text belongs to that table. For
    // smtp_config one column is checked; a configuration saved without it reads as having an empty
    // notify_to_email.
    if (!ensureColumns(db, QStringLiteral("customers"), customerColumns(), error)
        || !ensureColumns(db, QStringLiteral("orders"), orderColumns(), error)
        || !ensureColumns(db, QStringLiteral("smtp_config"), {{QStringLiteral("notify_to_email"), kText}}, error))
        return false;
    for (const char* statement : kAfterColumnStatements) {
        if (!execOrError(db, QString::fromUtf8(statement), error))
            return false;
    }
    // A report index may fail without stopping the opening. A missing column fails only its own
    // statement and leaves the surrounding transaction usable, so the loop goes on with the next
    // one. The message goes into a local string because the caller's error must not be filled by a
    // run that succeeds.
    for (const char* statement : kReportIndexStatements) {
        QString indexError;
        if (!execOrError(db, QString::fromUtf8(statement), &indexError))
            qCWarning(lcStorage) << "report index skipped:" << indexError;
    }

    // Commission migration 1: runs at every open while the old column is there.
    if (tableColumns(db, QStringLiteral("orders")).contains(QStringLiteral("commission_amount"))) {
        // Copies the old amount only where the new column is still 0. With commission_amount 500,
        // a pre-tax value of 0 becomes 500, while 300 stays 300; rows whose old amount is 0 are
        // not touched. That makes the repetition harmless for filled rows. The create statement
        // has no commission_amount, so a new book does not get here.
        if (!execOrError(db, QStringLiteral(
                "UPDATE orders SET commission_pre_tax = CASE WHEN IFNULL(commission_pre_tax,0)=0 "
                "THEN IFNULL(commission_amount,0) ELSE commission_pre_tax END "
                "WHERE IFNULL(commission_amount,0)<>0"), error))
            return false;
    }

    // Commission migration 2: once per book, remembered by a flag row.
    const QSet<QString> orderCols = tableColumns(db, QStringLiteral("orders"));
    // The column set was read after ensureColumns, so columns added in this same run are found and
    // an old book is corrected at once, not at its next opening.
    if (orderCols.contains(QStringLiteral("commission_withheld_amount"))
        && orderCols.contains(QStringLiteral("commission_post_tax"))) {
        QSqlQuery check(db);
        check.prepare(QStringLiteral("SELECT 1 FROM app_settings WHERE key=? LIMIT 1"));
        check.addBindValue(kCommissionFixFlag);
        // Only the presence of the key counts, not its value. A query that fails also reads as not
        // done. A new book has no flag yet: the update then finds no orders, the flag is written,
        // and orders entered later are left alone.
        const bool done = check.exec() && check.next();
        // Releases the SELECT, so that no read cursor stays open while the orders are updated and
        // the transaction is ended.
        check.finish();
        if (!done) {
            // Withheld is the post-tax commission minus what was settled, never below 0 and
            // rounded to two decimals. Post-tax 800 with 500 settled gives 300; with 900 settled,
            // -100 is raised to 0. With nothing settled the CASE subtracts the post-tax amount
            // from itself, so an open commission withholds 0, not 800. The 0.0001 and 0.009 limits
            // keep floating-point remains from counting as amounts. Orders without any commission
            // figure above 0.009 keep their stored value. It follows migration 1, so pre-tax
            // amounts copied there already count in the WHERE.
            if (!execOrError(db, QStringLiteral(
                    "UPDATE orders SET commission_withheld_amount = ROUND(MAX(0, IFNULL(commission_post_tax,0) - "
                    "CASE WHEN IFNULL(commission_settled_amount,0)>0.0001 THEN commission_settled_amount "
                    "ELSE IFNULL(commission_post_tax,0) END), 2) "
                    "WHERE IFNULL(commission_pre_tax,0)>0.009 OR IFNULL(commission_post_tax,0)>0.009 "
                    "OR IFNULL(commission_settled_amount,0)>0.009"), error))
                return false;
            // The flag is written in the same transaction as the update: either both are kept or
            // neither is, and after a rollback the next opening tries again. OR IGNORE accepts a
            // row that is already there.
            QSqlQuery flag(db);
            flag.prepare(QStringLiteral("INSERT OR IGNORE INTO app_settings(key,value) VALUES(?,?)"));
            flag.addBindValue(kCommissionFixFlag);
            flag.addBindValue(QStringLiteral("1"));
            if (!flag.exec()) {
                if (error)
                    *error = databaseErrorText(flag.lastError());
                return false;
            }
        }
    }
    return true;
}

} // namespace

// For statements complete in their text, without bound values. The error is written only on
// failure, so a success leaves the caller's string as it was.
bool execOrError(QSqlDatabase db, const QString& statement, QString* error)
{
    // A failed schema step names its statement, so the start-up message says which one.
    QString driverText;
    if (execBound(db, statement, {}, &driverText))
        return true;
    // The driver's message comes first, then " | " and the start of the statement. The ALTER TABLE
    // texts built here fit whole into 120 characters; a long CREATE TABLE is cut among its first
    // columns, with the table name still visible.
    setErrorText(error, driverText + QStringLiteral(" | ") + statement.left(120));
    return false;
}

// Names of the columns a table has now. A table that does not exist and a query that fails both
// give an empty set, so a caller who must tell a missing table apart has to ask separately, as
// ensureColumns does.
QSet<QString> tableColumns(QSqlDatabase db, const QString& table)
{
    QSet<QString> names;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return names;
    while (q.next())
        names.insert(q.value(1).toString());
    return names;
}

// SQLite's ADD COLUMN has no IF NOT EXISTS, so the present columns are compared first and only the
// missing ones are added, in list order at the end of the table. A table lacking just pin_group
// gets one ALTER TABLE, and a second run gets none. Columns added before a failure are not removed
// here; that is left to the caller's transaction.
bool ensureColumns(QSqlDatabase db, const QString& table, const QList<ColumnDecl>& columns, QString* error)
{
    {
        // The enclosing block ends this query before any ALTER TABLE runs, so no read of
        // sqlite_master is still open while the schema changes.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? LIMIT 1"));
        q.addBindValue(table);
        // A missing table is no error: there is nothing to extend. Without this exit tableColumns
        // would return an empty set and the first ALTER TABLE would fail. A lookup that itself
        // fails leaves the same way.
        if (!q.exec() || !q.next())
            return true;
    }
    // Read once and not refreshed in the loop, so a list must not name a column twice; the second
    // ALTER TABLE would fail on the duplicate.
    const QSet<QString> existing = tableColumns(db, table);
    for (const ColumnDecl& column : columns) {
        if (existing.contains(column.first))
            continue;
        // All three parts are filled in by one arg call, so a percent sign inside a declaration
        // would not be taken for a placeholder.
        if (!execOrError(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column.first, column.second), error))
            return false;
    }
    return true;
}

// Expects an open connection with no transaction running, because SQLite does not nest them. The
// database object is passed by value but stands for the same connection, so the work of the
// helpers falls inside the transaction begun here. This works for the schema too: SQLite rolls
// back CREATE and ALTER TABLE like any other change.
bool ensureSchema(QSqlDatabase db, QString* error)
{
    // One transaction around every step: a database that cannot be brought up to date
    // is left exactly as it was instead of half migrated.
    if (!db.transaction()) {
        if (error)
            *error = databaseErrorText(db.lastError());
        return false;
    }
    // The failing step has already filled the error text, so only the undoing is left. Columns
    // added and amounts updated before it are taken back as well.
    if (!runSchemaSteps(db, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // Read before the rollback, which can replace the connection's last error. A commit that
        // fails, for example because another connection holds a lock, can leave the transaction
        // open, so it has to be ended explicitly for the connection to be usable again.
        if (error)
            *error = databaseErrorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

} // namespace tavrin
