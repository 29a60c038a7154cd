/*
 * Checks what opening a Database does to a file: a new one gets the whole expected schema, an
 * older one is brought up to date with its rows kept, and one that can't be opened is left byte
 * for byte as it was. Each test works in its own temporary directory and, where it needs a special
 * starting file, builds it first through a raw SQLite connection or plain file writes. The helpers
 * turn schema, rows and file content into string lists or digests, so that whole states can be
 * compared with one QCOMPARE. Fixture connections must be closed before Database opens the same
 * file or a digest is taken, which is why much of the code sits in inner blocks.
 */
#include "storage/AppPaths.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace tavrin;

namespace {

// table|column|declared type|not null|default|primary key, in column order.
const char* const kExpectedColumns = R"(
customers|id|INTEGER|0||1
customers|company_name|TEXT|1|''|0
customers|contact_name|TEXT|1|''|0
customers|other_company_names|TEXT|1|''|0
customers|contacts_json|TEXT|1|''|0
customers|phone|TEXT|1|''|0
customers|email|TEXT|1|''|0
customers|wechat_whatsapp|TEXT|1|''|0
customers|country_region|TEXT|1|''|0
customers|source|TEXT|1|''|0
customers|first_contact_date|TEXT|1|''|0
customers|address|TEXT|1|''|0
customers|customer_quality|TEXT|1|''|0
customers|industry|TEXT|1|''|0
customers|wechat_added|INTEGER|1|0|0
customers|followup_progress|TEXT|1|''|0
customers|notes|TEXT|1|''|0
customers|status|TEXT|1|'unconverted'|0
customers|deal_subject|TEXT|1|''|0
customers|deal_time|TEXT|1|''|0
customers|contract_no|TEXT|1|''|0
customers|has_warranty_holdback|INTEGER|1|0|0
customers|warranty_due_date|TEXT|1|''|0
customers|warranty_remind_days|INTEGER|1|30|0
customers|default_commission_tax_percent|REAL|1|20.0|0
customers|invoice_info_text|TEXT|1|''|0
customers|blacklist_reason|TEXT|1|''|0
customers|bell_ack_followup_id|INTEGER|0||0
customers|bell_ack_next_visit|TEXT|1|''|0
customers|row_color|TEXT|1|''|0
customers|row_font_size|INTEGER|1|0|0
customers|sort_index|INTEGER|1|0|0
customers|pin_group|INTEGER|1|0|0
customers|custom_fields_json|TEXT|1|''|0
customers|files_folder_path|TEXT|1|''|0
customers|contract_folder_path|TEXT|1|''|0
customers|manual_next_visit_enabled|INTEGER|1|0|0
customers|manual_next_visit_time|TEXT|1|''|0
customers|manual_status_set|INTEGER|1|0|0
customers|created_at|TEXT|1|''|0
customers|updated_at|TEXT|1|''|0
orders|id|INTEGER|0||1
orders|customer_id|INTEGER|1||0
orders|contract_no|TEXT|1|''|0
orders|customer_contract_no|TEXT|1|''|0
orders|order_time|TEXT|1|''|0
orders|subject|TEXT|1|''|0
orders|order_quantity|TEXT|1|''|0
orders|equipment_items_json|TEXT|1|''|0
orders|currency|TEXT|1|'CNY'|0
orders|amount_display_unit|TEXT|1|'元'|0
orders|amount_total|REAL|1|0|0
orders|amount_received|REAL|1|0|0
orders|amount_unreceived|REAL|1|0|0
orders|warranty_amount|REAL|1|0|0
orders|payment_entries_json|TEXT|1|''|0
orders|commission_pre_tax|REAL|1|0|0
orders|commission_post_tax|REAL|1|0|0
orders|commission_tax_percent|REAL|1|20|0
orders|commission_settled_amount|REAL|1|0|0
orders|commission_withheld_amount|REAL|1|0|0
orders|commission_paid|INTEGER|1|0|0
orders|delivery_due_date|TEXT|1|''|0
orders|delivery_remind_days|INTEGER|1|0|0
orders|warranty_due_date|TEXT|1|''|0
orders|warranty_remind_days|INTEGER|1|30|0
orders|invoice_issued|INTEGER|1|0|0
orders|invoice_exempt|INTEGER|1|0|0
orders|dispatch_scheduled|INTEGER|1|0|0
orders|generate_work_order|INTEGER|1|1|0
orders|generate_mold_order|INTEGER|1|1|0
orders|sort_index|INTEGER|1|0|0
orders|created_at|TEXT|1|''|0
orders|updated_at|TEXT|1|''|0
followups|id|INTEGER|0||1
followups|customer_id|INTEGER|1||0
followups|content|TEXT|1|''|0
followups|followup_time|TEXT|1|''|0
followups|next_visit_time|TEXT|1|''|0
followups|method|TEXT|1|''|0
followups|created_at|TEXT|1|''|0
followups|updated_at|TEXT|1|''|0
app_settings|key|TEXT|0||1
app_settings|value|TEXT|1|''|0
smtp_config|id|INTEGER|0||1
smtp_config|from_name|TEXT|1|''|0
smtp_config|from_email|TEXT|1|''|0
smtp_config|notify_to_email|TEXT|1|''|0
smtp_config|smtp_host|TEXT|1|''|0
smtp_config|smtp_port|INTEGER|1|465|0
smtp_config|username|TEXT|1|''|0
smtp_config|password|TEXT|1|''|0
smtp_config|security|TEXT|1|'ssl'|0
smtp_config|created_at|TEXT|1|''|0
smtp_config|updated_at|TEXT|1|''|0
url_bookmark_categories|id|INTEGER|0||1
url_bookmark_categories|name|TEXT|1||0
url_bookmark_categories|parent_id|INTEGER|0||0
url_bookmark_categories|sort_order|INTEGER|1|0|0
url_bookmark_categories|created_at|TEXT|1|''|0
url_bookmarks|id|INTEGER|0||1
url_bookmarks|category_id|INTEGER|0||0
url_bookmarks|title|TEXT|1|''|0
url_bookmarks|url|TEXT|1|''|0
url_bookmarks|icon_path|TEXT|1|''|0
url_bookmarks|description|TEXT|1|''|0
url_bookmarks|sort_order|INTEGER|1|0|0
url_bookmarks|created_at|TEXT|1|''|0
url_bookmarks|updated_at|TEXT|1|''|0
work_orders|id|INTEGER|0||1
work_orders|order_id|INTEGER|1||0
work_orders|customer_id|INTEGER|1||0
work_orders|sales_contract_no|TEXT|1|''|0
work_orders|customer_contract_no|TEXT|1|''|0
work_orders|sheet_no|TEXT|1|''|0
work_orders|task_date|TEXT|1|''|0
work_orders|plan_ship_date|TEXT|1|''|0
work_orders|actual_ship_date|TEXT|1|''|0
work_orders|contact_person|TEXT|1|''|0
work_orders|doc_date|TEXT|1|''|0
work_orders|tablet_shape|TEXT|1|''|0
work_orders|diameter|TEXT|1|''|0
work_orders|thickness|TEXT|1|''|0
work_orders|feed_mode|TEXT|1|'封闭式强迫加料'|0
work_orders|turret_speed|TEXT|1|''|0
work_orders|punch_upper|TEXT|1|''|0
work_orders|punch_lower|TEXT|1|''|0
work_orders|die_middle|TEXT|1|''|0
work_orders|material_name|TEXT|1|''|0
work_orders|has_prepress|TEXT|1|'无'|0
work_orders|auxiliary_equip|TEXT|1|'有'|0
work_orders|keyslot_cut|TEXT|1|'是'|0
work_orders|main_config|TEXT|1|''|0
work_orders|items_json|TEXT|1|'[]'|0
work_orders|notes_text|TEXT|1|''|0
work_orders|file_docx_path|TEXT|1|''|0
work_orders|file_pdf_path|TEXT|1|''|0
work_orders|created_at|TEXT|1|''|0
work_orders|updated_at|TEXT|1|''|0
mold_orders|id|INTEGER|0||1
mold_orders|order_id|INTEGER|1||0
mold_orders|customer_id|INTEGER|1||0
mold_orders|mold_order_no|TEXT|1|''|0
mold_orders|customer_unit|TEXT|1|''|0
mold_orders|sales_manager|TEXT|1|''|0
mold_orders|machine_model|TEXT|1|''|0
mold_orders|brand_name|TEXT|1|''|0
mold_orders|factory_date|TEXT|1|''|0
mold_orders|spec_qty|TEXT|1|''|0
mold_orders|has_sample_tablet|INTEGER|1|0|0
mold_orders|has_tablet_drawing|INTEGER|1|1|0
mold_orders|has_sample_punch|INTEGER|1|0|0
mold_orders|round_punch_keyed|INTEGER|1|0|0
mold_orders|chrome_plated|INTEGER|1|0|0
mold_orders|round_punch_ul_keyed|INTEGER|1|0|0
mold_orders|material|TEXT|1|'S7/D2'|0
mold_orders|speed_mode|TEXT|1|'低速'|0
mold_orders|delivery_date|TEXT|1|''|0
mold_orders|cap_mode|TEXT|1|''|0
mold_orders|remarks|TEXT|1|''|0
mold_orders|file_xlsx_path|TEXT|1|''|0
mold_orders|file_pdf_path|TEXT|1|''|0
mold_orders|created_at|TEXT|1|''|0
mold_orders|updated_at|TEXT|1|''|0
equipment_categories|id|INTEGER|0||1
equipment_categories|name|TEXT|1||0
equipment_categories|sort_index|INTEGER|1|0|0
equipment_categories|created_at|TEXT|1|''|0
equipment_categories|updated_at|TEXT|1|''|0
equipment_catalog|id|INTEGER|0||1
equipment_catalog|category_id|INTEGER|0||0
equipment_catalog|name|TEXT|1||0
equipment_catalog|model|TEXT|1|''|0
equipment_catalog|unit|TEXT|1|'台'|0
equipment_catalog|note|TEXT|1|''|0
equipment_catalog|price|REAL|0||0
equipment_catalog|sort_index|INTEGER|1|0|0
equipment_catalog|created_at|TEXT|1|''|0
equipment_catalog|updated_at|TEXT|1|''|0
email_logs|id|INTEGER|0||1
email_logs|customer_id|INTEGER|0||0
email_logs|to_email|TEXT|1||0
email_logs|subject|TEXT|1||0
email_logs|body|TEXT|1||0
email_logs|mode|TEXT|1||0
email_logs|scheduled_for|TEXT|0||0
email_logs|smtp_host|TEXT|0||0
email_logs|smtp_port|INTEGER|0||0
email_logs|security|TEXT|0||0
email_logs|username|TEXT|0||0
email_logs|success|INTEGER|1||0
email_logs|error_message|TEXT|0||0
email_logs|created_at|TEXT|1||0
followup_attachments|id|INTEGER|0||1
followup_attachments|followup_id|INTEGER|1||0
followup_attachments|stored_name|TEXT|1||0
followup_attachments|original_name|TEXT|1||0
followup_attachments|file_size|INTEGER|1|0|0
followup_attachments|created_at|TEXT|1||0
)";

// Flattens the live schema into the line format of kExpectedColumns, so the two lists compare
// directly. The order counts too: tables come in creation order and columns in declaration order,
// so moving a table or column in the schema means moving its lines in the expected list.
QStringList actualColumns(QSqlDatabase db)
{
    QStringList rows;
    QSqlQuery tables(db);
    // Tables that SQLite keeps for itself, such as sqlite_sequence for AUTOINCREMENT keys, are
    // filtered out. Sorting by rowid gives the order of creation, since each new table adds a row
    // to sqlite_master.
    tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery info(db);
        info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info.next()) {
            // Value 0 is the column's position and is skipped. A missing default is NULL and turns
            // into empty text, while an empty-string default shows as two quotes: the id of
            // customers gives "customers|id|INTEGER|0||1", its company_name
            // "customers|company_name|TEXT|1|''|0". The last field is a column's place within the
            // primary key, counted from 1, so it is reduced to 1 or 0.
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(table, info.value(1).toString(), info.value(2).toString(), info.value(3).toString(),
                             info.value(4).toString(), info.value(5).toInt() > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return rows;
}

// Lists the indexes made by an explicit CREATE INDEX. Those SQLite builds by itself for UNIQUE or
// PRIMARY KEY constraints have a NULL sql and are left out.
QStringList indexNames(QSqlDatabase db)
{
    QStringList names;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// SHA-256 over the whole content, read into memory at once. A file that can't be opened gives an
// empty array instead of a digest.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A raw connection for building fixtures, without the book's schema.
struct RawDb
{
    // The connection lives in Qt's registry under this name, and the struct keeps only the name.
    // Two RawDb objects alive at once therefore need different names, as adding a name again
    // replaces the earlier connection. The result of opening isn't kept; a failure shows in the
    // first exec, which then returns false.
    explicit RawDb(const QString& path, const QString& name = QStringLiteral("raw"))
        : name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    // Closes the connection at the end of the block that holds the fixture, so that later steps
    // find a finished file.
    ~RawDb()
    {
        {
            // The local handle has to be gone before removeDatabase runs, hence the inner block;
            // otherwise Qt warns that the connection is still in use. The false keeps the lookup
            // from opening a closed connection again.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase handle() const { return QSqlDatabase::database(name, false); }
    // Logs the SQLite error with the statement, because the QVERIFY around the call would only
    // report that it was false.
    bool exec(const QString& sql) const
    {
        QSqlQuery q(handle());
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning() << q.lastError().text() << sql;
        return ok;
    }
    QString name;
};

// Sets the database path alone; the other members of AppPaths keep their defaults.
AppPaths pathsFor(const QString& dbPath)
{
    AppPaths p;
    p.databasePath = dbPath;
    return p;
}

// Turns a table into one line per row, for comparing content before and after. Sorting by the
// first column, the id or key of the tables dumped here, makes the order repeatable. NULL and
// empty text look the same in the result.
QStringList dumpRows(QSqlDatabase db, const QString& table)
{
    QStringList rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    while (q.next()) {
        QStringList cells;
        // The column count comes from the result itself, so columns added by a migration are
        // dumped as well.
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, apart from the one ending in _data, which supplies the
// rows for the slot of the same name.
class SchemaTest : public QObject
{
    Q_OBJECT
private slots:
    void newFileGetsTheWholeSchema();
    void olderShapeIsMigratedAndKeepsItsData();
    void unopenableFilesStayByteIdentical_data();
    void unopenableFilesStayByteIdentical();
    void commissionFixRunsOncePerBook();
    void connectionsAreNamedApartAndCloseIsHarmless();
};

void SchemaTest::newFileGetsTheWholeSchema()
{
    // Declared before the database so that it is destroyed after it: the directory is removed only
    // once the Database object is gone.
    QTemporaryDir dir;
    Database database(pathsFor(dir.filePath(QStringLiteral("book.sqlite3"))));
    QString error;
    QVERIFY2(database.open(&error), qPrintable(error));
    QSqlDatabase db = database.handle();

    // Trimming drops the line breaks next to the raw string's delimiters, which would otherwise
    // give an empty first and last entry. The lists must match exactly, so an extra, missing,
    // moved or redefined column fails the test.
    const QStringList expected = QString::fromUtf8(kExpectedColumns).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(actualColumns(db), expected);

    const QStringList indexes = {
        QStringLiteral("idx_customers_company"), QStringLiteral("idx_customers_pin_group"),
        QStringLiteral("idx_customers_sort_index"), QStringLiteral("idx_email_logs_created"),
        QStringLiteral("idx_email_logs_customer"), QStringLiteral("idx_equipment_catalog_cat"),
        QStringLiteral("idx_followup_attachments_followup"), QStringLiteral("idx_followups_customer"),
        QStringLiteral("idx_mold_orders_customer"), QStringLiteral("idx_orders_customer"),
        QStringLiteral("idx_url_bookmarks_category"), QStringLiteral("idx_work_orders_customer"),
    };
    // Only presence is checked here, unlike for the columns, so a further index doesn't fail the
    // test.
    for (const QString& index : indexes)
        QVERIFY2(indexNames(db).contains(index), qPrintable(index));

    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // A new book already carries the flag of the commission fix, although it has no orders to
    // correct. commissionFixRunsOncePerBook relies on this when it clears the settings.
    QVERIFY(q.exec(QStringLiteral("SELECT value FROM app_settings WHERE key='fix_commission_withheld_post_minus_settled_v1'")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
}

// Builds a book with three tables that lack many current columns, opens it twice, and checks that
// old values survive, new columns get their defaults and the second open changes nothing.
void SchemaTest::olderShapeIsMigratedAndKeepsItsData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
    {
        RawDb raw(path);
        // legacy_extra isn't part of the current schema; it stands for a column that migration
        // must leave in place along with its content.
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT NOT NULL DEFAULT '', "
                                        "contact_name TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'unconverted', legacy_extra TEXT)")));
        // There is a commission_amount here but no commission_pre_tax, so opening has to add the
        // new column and fill it from the old one.
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL, "
                                        "contract_no TEXT NOT NULL DEFAULT '', amount_total REAL NOT NULL DEFAULT 0, "
                                        "amount_received REAL NOT NULL DEFAULT 0, commission_amount REAL NOT NULL DEFAULT 0)")));
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', updated_at TEXT NOT NULL DEFAULT '')")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO customers(company_name, contact_name, legacy_extra) VALUES('甲公司','张三','keep')")));
        // Customer id 1 is the row inserted just before, the first in a new table. The two orders
        // cover both cases of the copy: 88.5 has to be carried over, and 0 has to stay 0.
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no, amount_total, commission_amount) VALUES(1,'HT-1',1000,88.5)")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO orders(customer_id, contract_no, amount_total, commission_amount) VALUES(1,'HT-2',500,0)")));
    }

    QStringList afterFirst;
    {
        Database database(pathsFor(path));
        QString error;
        QVERIFY2(database.open(&error), qPrintable(error));
        QSqlDatabase db = database.handle();
        const QSet<QString> customerCols = tableColumns(db, QStringLiteral("customers"));
        QVERIFY(customerCols.contains(QStringLiteral("pin_group")));
        QVERIFY(customerCols.contains(QStringLiteral("sort_index")));
        QVERIFY(customerCols.contains(QStringLiteral("legacy_extra")));
        QVERIFY(tableColumns(db, QStringLiteral("orders")).contains(QStringLiteral("commission_amount")));
        QVERIFY(indexNames(db).contains(QStringLiteral("idx_customers_pin_group")));

        QSqlQuery q(db);
        // The row was written before pin_group and warranty_remind_days existed, so their values,
        // 0 and 30, can only come from the defaults of the added columns.
        QVERIFY(q.exec(QStringLiteral("SELECT company_name, legacy_extra, pin_group, sort_index, warranty_remind_days FROM customers")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("甲公司"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("keep"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(4).toInt(), 30);
        // Sorting by id returns the orders as they were inserted: first HT-1, whose 88.5 must now
        // be in commission_pre_tax, then HT-2 with 0.
        QVERIFY(q.exec(QStringLiteral("SELECT commission_pre_tax, generate_work_order, amount_display_unit FROM orders ORDER BY id")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 88.5);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toString(), QStringLiteral("元"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 0.0);
        // The snapshot is taken after migration, so it includes the added columns and whatever the
        // first open wrote to app_settings.
        for (const QString& t : {QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("app_settings")})
            afterFirst << dumpRows(db, t);
    }

    // A second open converges to the same content.
    Database again(pathsFor(path));
    QString error;
    QVERIFY2(again.open(&error), qPrintable(error));
    QStringList afterSecond;
    for (const QString& t : {QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("app_settings")})
        afterSecond << dumpRows(again.handle(), t);
    // A migration step that ran again and altered, added or removed a row in one of these tables
    // would show up as a difference here.
    QCOMPARE(afterSecond, afterFirst);
}

// Each row picks one way for opening to fail: at once, because the content isn't SQLite, or
// partway through, while the schema is being built.
void SchemaTest::unopenableFilesStayByteIdentical_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a database") << QStringLiteral("garbage");
    QTest::newRow("schema cannot be brought up to date") << QStringLiteral("broken");
}

void SchemaTest::unopenableFilesStayByteIdentical()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.sqlite3"));
    if (kind == QLatin1String("garbage")) {
        // The QFile is local to this branch, so it is flushed and closed before the digest is
        // taken.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content is 57 bytes repeated 200 times, 11400 in all, so it is far longer than
        // SQLite's 100-byte header and fails for what it contains. An empty file wouldn't do,
        // since SQLite accepts that as a new database.
        f.write(QByteArray("This is a customer list written by hand, not a database.\n").repeated(200));
    } else {
        // A customers table without company_name: the company index cannot be created,
        // after several tables would already have been added.
        RawDb raw(path);
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, notes TEXT)")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO customers(notes) VALUES('precious')")));
    }
    // Taken once the fixture's writer is closed, so later differences can only stem from the
    // attempt to open the book.
    const QByteArray before = fileDigest(path);

    {
        Database database(pathsFor(path));
        QString error;
        QVERIFY(!database.open(&error));
        QVERIFY(!error.isEmpty());
        // For the half-built schema the message must also quote the statement that failed, so that
        // it tells which step stopped.
        if (kind == QLatin1String("broken"))
            QVERIFY2(error.contains(QStringLiteral(" | \nCREATE INDEX IF NOT EXISTS idx_customers_company")), qPrintable(error));
    }
    // Compared after the block has ended, so anything written while the Database object is
    // destroyed counts too. For the broken book this means the tables added before the failing
    // index must have left no trace.
    QCOMPARE(fileDigest(path), before);
    // In WAL mode changes can sit in the side file while the main file still looks untouched, so
    // that file has to be absent or empty as well.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || QFileInfo(path + QStringLiteral("-wal")).size() == 0);
}

// Opens one book three times: to prepare orders with wrong withheld amounts, to see them
// corrected, and to see that a later edit is kept.
void SchemaTest::commissionFixRunsOncePerBook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.sqlite3"));
    {
        Database database(pathsFor(path));
        QVERIFY(database.open(nullptr));
        QSqlQuery q(database.handle());
        // The first open has already recorded the fix as done. Without this delete the next open
        // would skip it and the amounts below would stay 5, 5 and 7.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings")));
        // The first customer of a new book gets id 1, which the orders below refer to.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('乙')")));
        // post-tax 100, settled 30 -> withheld 70; settled 0 -> withheld 0; no commission -> untouched.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO orders(customer_id, commission_post_tax, commission_settled_amount, commission_withheld_amount) VALUES(1,100,30,5)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO orders(customer_id, commission_post_tax, commission_settled_amount, commission_withheld_amount) VALUES(1,100,0,5)")));
        // Leaves commission_post_tax at its default of 0, which makes this the order without
        // commission.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO orders(customer_id, commission_withheld_amount) VALUES(1,7)")));
    }
    {
        Database database(pathsFor(path));
        QVERIFY(database.open(nullptr));
        QSqlQuery q(database.handle());
        QVERIFY(q.exec(QStringLiteral("SELECT commission_withheld_amount FROM orders ORDER BY id")));
        QList<double> withheld;
        while (q.next())
            withheld << q.value(0).toDouble();
        QCOMPARE(withheld, (QList<double>{70.0, 0.0, 7.0}));
        // With the flag recorded, a later change is left alone at the next open.
        QVERIFY(q.exec(QStringLiteral("UPDATE orders SET commission_withheld_amount = 12 WHERE id = 1")));
    }
    Database database(pathsFor(path));
    QVERIFY(database.open(nullptr));
    QSqlQuery q(database.handle());
    QVERIFY(q.exec(QStringLiteral("SELECT commission_withheld_amount FROM orders WHERE id = 1")) && q.next());
    // Had the fix run again, it would have put back 100 - 30 = 70 in place of the edited 12.
    QCOMPARE(q.value(0).toDouble(), 12.0);
}

// Two Database objects on the same file must not share a connection, and close has to be harmless
// before any open and when repeated.
void SchemaTest::connectionsAreNamedApartAndCloseIsHarmless()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.sqlite3"));
    Database a(pathsFor(path));
    Database b(pathsFor(path));
    // Qt replaces a connection when its name is added again, so with equal names opening b would
    // pull the connection away from a.
    QVERIFY(a.connectionName() != b.connectionName());
    QVERIFY(a.connectionName().startsWith(QStringLiteral("tavrin_")));
    b.close(); // never opened
    QVERIFY(a.open(nullptr));
    QVERIFY(b.open(nullptr));
    QVERIFY(QSqlDatabase::contains(a.connectionName()));
    a.close();
    a.close();
    // The name must be gone from Qt's registry, which asks for more than a closed connection:
    // removeDatabase has to have run.
    QVERIFY(!QSqlDatabase::contains(a.connectionName()));
    // Closing a leaves b usable, even though both work on the same file.
    QVERIFY(b.handle().isOpen());
}

TAVRIN_TEST_MAIN(SchemaTest)
#include "tst_schema.moc"
