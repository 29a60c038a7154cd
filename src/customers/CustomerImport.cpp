#include "customers/CustomerImport.h"

#include "app/AppContext.h"
#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "customers/CustomerColumns.h"
#include "customers/CustomerCsv.h"
#include "customers/ExistingCustomerUpdate.h"
#include "office/XlsxReader.h"
#include "storage/CustomersService.h"
#include "storage/SqlTransaction.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavrin {

namespace {

// Rows stored per transaction of an incremental import.
constexpr int kBatchRows = 500;
constexpr int kProgressEvery = 200;

QString normalizedHeader(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QChar(0x0020));
    s.remove(QChar(0x3000));
    return s;
}

const QList<QPair<QString, QString>>& synonyms()
{
    static const QList<QPair<QString, QString>> table = [] {
        const char* const pairs[][2] = {
            {"公司名称", "company_name"},     {"公司", "company_name"},
            {"联系人", "contact_name"},       {"联系电话", "phone"},
            {"电话", "phone"},                {"手机", "phone"},
            {"客户邮箱", "email"},            {"邮箱", "email"},
            {"微信或即时通讯", "wechat_whatsapp"}, {"微信/WhatsApp", "wechat_whatsapp"},
            {"微信", "wechat_whatsapp"},      {"国家/地区", "country_region"},
            {"国家地区", "country_region"},   {"国家", "country_region"},
            {"所属行业", "industry"},         {"行业", "industry"},
            {"客户质量", "customer_quality"}, {"客户来源", "source"},
            {"来源", "source"},               {"地址", "address"},
            {"详细地址", "address"},          {"客户地址", "address"}, // the import template's header
            {"备注", "notes"},                {"跟进进度", "followup_progress"},
            {"客户状态", "status"},           {"成交状态", "status"},
            {"状态", "status"},               {"成交标的", "deal_subject"},
            {"合同编号", "contract_no"},      {"合同号", "contract_no"},
            {"初次联系日期", "first_contact_date"}, {"首次联系日期", "first_contact_date"},
            {"资料文件夹路径", "files_folder_path"},
        };
        QList<QPair<QString, QString>> list;
        for (const auto& pair : pairs)
            list.append({normalizedHeader(QString::fromUtf8(pair[0])), QString::fromLatin1(pair[1])});
        return list;
    }();
    return table;
}

bool hasCompanyColumn(const QMap<int, QString>& columns)
{
    for (const QString& key : columns)
        if (key == QLatin1String("company_name"))
            return true;
    return false;
}

// Field key -> trimmed text of one row. Columns are visited in ascending order; an empty cell
// never replaces a text that an earlier column of the same key gave.
QHash<QString, QString> rowFields(const QMap<int, QString>& columns, const QStringList& row)
{
    QHash<QString, QString> fields;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        const QString text = it.key() < row.size() ? row.at(it.key()).trimmed() : QString();
        auto existing = fields.find(it.value());
        if (existing == fields.end())
            fields.insert(it.value(), text);
        else if (!text.isEmpty())
            existing.value() = text;
    }
    return fields;
}

Customer importedCustomer(const QHash<QString, QString>& f)
{
    auto v = [&f](const char* key) { return f.value(QString::fromLatin1(key), QStringLiteral("")); };
    Customer c;
    c.companyName = v("company_name").trimmed();
    c.contactName = v("contact_name");
    c.phone = v("phone");
    c.email = v("email");
    c.wechatWhatsapp = v("wechat_whatsapp");
    c.countryRegion = v("country_region");
    c.industry = v("industry");
    c.customerQuality = v("customer_quality");
    c.source = v("source");
    c.address = v("address");
    c.notes = v("notes");
    c.followupProgress = v("followup_progress");
    c.dealSubject = v("deal_subject");
    c.contractNo = v("contract_no");
    c.firstContactDate = v("first_contact_date");
    c.filesFolderPath = v("files_folder_path");
    c.status = normalizeCustomerStatus(v("status"));
    return c;
}

const QString kCompanyKey = QStringLiteral("company_name");
const QString kStatusKey = QStringLiteral("status");
const QString kFirstContactKey = QStringLiteral("first_contact_date");

// Every column a file can fill, in the order a stored customer is read for comparing.
const QStringList& fileColumns()
{
    static const QStringList columns{
        kCompanyKey,
        QStringLiteral("contact_name"),
        QStringLiteral("phone"),
        QStringLiteral("email"),
        QStringLiteral("wechat_whatsapp"),
        QStringLiteral("country_region"),
        QStringLiteral("industry"),
        QStringLiteral("customer_quality"),
        QStringLiteral("source"),
        QStringLiteral("address"),
        QStringLiteral("notes"),
        QStringLiteral("followup_progress"),
        QStringLiteral("deal_subject"),
        QStringLiteral("contract_no"),
        kFirstContactKey,
        QStringLiteral("files_folder_path"),
        kStatusKey,
    };
    return columns;
}

// A stored customer of the row's company name, with the texts of fileColumns().
struct StoredCustomer
{
    qint64 id = 0;
    QStringList values;
};

bool isXmlCharacter(char32_t c)
{
    return c == 0x09 || c == 0x0A || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// What a text reads back as from a customer file: the readers trim every cell, a line break
// may come back as LF, CR LF or CR, and a workbook cannot carry the characters XML refuses.
// Texts with the same form look the same in every file.
QString readBackForm(const QString& text)
{
    QString form;
    form.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            form += QLatin1Char('\n');
        } else if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            form += ch;
            form += text.at(++i);
        } else if (isXmlCharacter(ch.unicode()) && !ch.isSurrogate()) {
            form += ch;
        }
    }
    return form.trimmed();
}

// The text the customer export writes for a stored value.
QString exportedText(const QString& key, const QString& stored)
{
    if (key == kStatusKey)
        return customerStatusText(stored);
    if (key == kFirstContactKey)
        return stored.left(10);
    return stored;
}

// Whether a cell of a file shows the stored value as a file shows it: the value itself, or the
// text the export writes for it (a status as its Chinese text, a first contact date without
// its time of day).
bool cellShowsStored(const QString& key, const QString& cell, const QString& stored)
{
    const QString read = readBackForm(cell);
    return read == readBackForm(stored) || read == readBackForm(exportedText(key, stored));
}

// What a row changes on a stored customer: only columns that the file has, and of those only
// the cells that do not already show the stored value. An empty cell leaves the stored value
// alone unless emptyClears (a later row of a full import replaces the earlier one). The
// company name is what matched, so it is never written.
QList<CustomerColumnValue> changesOf(const QHash<QString, QString>& fields, const StoredCustomer& stored,
                                     bool emptyClears)
{
    QList<CustomerColumnValue> changes;
    const QStringList& columns = fileColumns();
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const QString& key = columns.at(i);
        const auto cell = fields.constFind(key);
        if (cell == fields.constEnd())
            continue;
        if (cell->isEmpty() && !emptyClears)
            continue;
        const QString& storedValue = stored.values.at(i);
        QString value = key == kStatusKey ? normalizeCustomerStatus(*cell) : *cell;
        if (value == storedValue || cellShowsStored(key, *cell, storedValue))
            continue;
        changes.append({key, std::move(value)});
    }
    return changes;
}

QString storedColumnsSql(const QString& where)
{
    return QStringLiteral("SELECT id,%1 FROM customers WHERE %2").arg(fileColumns().join(QLatin1Char(',')), where);
}

bool readStored(QSqlQuery& q, QList<StoredCustomer>* out, QString* error)
{
    if (!q.exec()) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    const int columns = int(fileColumns().size());
    while (q.next()) {
        StoredCustomer stored;
        stored.id = q.value(0).toLongLong();
        stored.values.reserve(columns);
        for (int i = 1; i <= columns; ++i)
            stored.values << q.value(i).toString();
        out->append(std::move(stored));
    }
    q.finish();
    return true;
}

// The stored customers a row of a company name meets: those of exactly that name, newest
// first, then those whose stored name only differs by blanks around it (older books), newest
// first. Every file trims its cells, so such a name can only be met this way.
class SameNameCustomers
{
public:
    bool prepare(QSqlDatabase db, bool lookForBlanks, QString* error)
    {
        exact_ = QSqlQuery(db);
        byId_ = QSqlQuery(db);
        if (!exact_.prepare(QStringLiteral("SELECT id FROM customers WHERE company_name=? ORDER BY id DESC"))
            || !byId_.prepare(storedColumnsSql(QStringLiteral("id=?")))) {
            setDatabaseError(error, exact_.lastError().isValid() ? exact_.lastError() : byId_.lastError());
            return false;
        }
        if (!lookForBlanks)
            return true;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The first or last character is one that QString::trimmed removes.
        const QString spaces = QStringLiteral("9,10,11,12,13,32,133,160,5760,8192,8193,8194,8195,8196,8197,8198,8199,"
                                              "8200,8201,8202,8232,8233,8239,8287,12288");
        if (!q.exec(QStringLiteral("SELECT id,company_name FROM customers WHERE unicode(company_name) IN (%1) "
                                   "OR unicode(substr(company_name,-1)) IN (%1) ORDER BY id DESC")
                        .arg(spaces))) {
            setDatabaseError(error, q.lastError());
            return false;
        }
        while (q.next()) {
            const QString name = q.value(1).toString();
            const QString trimmed = name.trimmed();
            if (trimmed != name && !trimmed.isEmpty())
                blanked_[trimmed].append(q.value(0).toLongLong());
        }
        return true;
    }

    // The ids of the customers the name meets.
    bool find(const QString& company, QList<qint64>* ids, QString* error)
    {
        ids->clear();
        exact_.addBindValue(company);
        if (!exact_.exec()) {
            setDatabaseError(error, exact_.lastError());
            return false;
        }
        while (exact_.next())
            ids->append(exact_.value(0).toLongLong());
        exact_.finish();
        ids->append(blanked_.value(company));
        return true;
    }

    // The file's columns of the customers of these ids, in this order.
    bool read(const QList<qint64>& ids, QList<StoredCustomer>* out, QString* error)
    {
        out->clear();
        for (const qint64 id : ids) {
            byId_.addBindValue(id);
            if (!readStored(byId_, out, error))
                return false;
        }
        return true;
    }

private:
    QSqlQuery exact_;
    QSqlQuery byId_;
    QHash<QString, QList<qint64>> blanked_;
};

} // namespace

QString customerImportColumnFor(const QString& header)
{
    const QString normalized = normalizedHeader(header);
    for (const auto& [text, key] : synonyms())
        if (text == normalized)
            return key;
    return QString();
}

QMap<int, QString> mapImportHeader(const QStringList& headers)
{
    QMap<int, QString> map;
    for (int i = 0; i < headers.size(); ++i) {
        const QString key = customerImportColumnFor(headers.at(i));
        if (!key.isEmpty())
            map.insert(i, key);
    }
    return map;
}

QString normalizeCustomerStatus(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("unconverted");
    if (s == QLatin1String("converted") || s == QLatin1String("unconverted") || s == QLatin1String("blacklisted"))
        return s;
    if (s.contains(QStringLiteral("拉黑")) || s.contains(QStringLiteral("黑名单")) || s.contains(QStringLiteral("已结束")))
        return QStringLiteral("blacklisted");
    if (s.contains(QStringLiteral("已成交")))
        return QStringLiteral("converted");
    if (s.contains(QStringLiteral("成交")) && !s.contains(QStringLiteral("未")))
        return QStringLiteral("converted");
    return QStringLiteral("unconverted");
}

bool deleteAllCustomerRows(QSqlDatabase db, int* deleted, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(1) FROM customers")) || !q.next()) {
        setDatabaseError(error, q.lastError());
        return false;
    }
    const int count = q.value(0).toInt();
    q.finish();
    for (const char* sql : {"DELETE FROM mold_orders WHERE customer_id IN (SELECT id FROM customers)",
                            "DELETE FROM work_orders WHERE customer_id IN (SELECT id FROM customers)",
                            "DELETE FROM followups WHERE customer_id IN (SELECT id FROM customers)",
                            "DELETE FROM orders WHERE customer_id IN (SELECT id FROM customers)",
                            "UPDATE email_logs SET customer_id=NULL WHERE customer_id IN (SELECT id FROM customers)",
                            "DELETE FROM customers"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            setDatabaseError(error, q.lastError());
            return false;
        }
    }
    if (deleted)
        *deleted = count;
    return true;
}

int deleteAllCustomers(AppContext& context)
{
    if (!context.db)
        return 0;
    int deleted = 0;
    const bool ok = runInTransaction(context.db->handle(),
                                     [&](QString* err) { return deleteAllCustomerRows(context.db->handle(), &deleted, err); },
                                     nullptr);
    return ok ? deleted : 0;
}

CustomerImportResult importCustomerRows(AppContext& context, const QMap<int, QString>& columns,
                                        const QList<QStringList>& rows, const QString& mode, const QString& policy,
                                        const ImportProgress& progress)
{
    CustomerImportResult result;
    const bool full = mode.trimmed().toLower() == QLatin1String("full");
    bool overwrite = policy.trimmed().toLower() == QLatin1String("overwrite");

    if (!hasCompanyColumn(columns)) {
        result.error = QStringLiteral("未能识别表头：需要「公司名称」或「公司」列。");
        return result;
    }
    if (!context.db || !context.customers) {
        result.error = QStringLiteral("帐套未打开");
        return result;
    }
    QSqlDatabase db = context.db->handle();
    CustomersService& customers = *context.customers;

    if (!db.transaction()) {
        result.error = beginFailedText(db.lastError());
        return result;
    }
    // A full import is one transaction: clearing and every row, or nothing at all.
    auto failFull = [&](const QString& error) {
        db.rollback();
        CustomerImportResult failed;
        failed.error = error;
        return failed;
    };

    if (full) {
        QString error;
        if (!deleteAllCustomerRows(db, &result.cleared, &error))
            return failFull(error.isEmpty() ? QStringLiteral("清空客户失败") : error);
        overwrite = true; // a name that occurs twice ends as one customer holding the later row
    }

    CustomersService::Inserter writer(customers);
    SameNameCustomers sameName;
    {
        QString error;
        // After clearing, every stored name is one this import wrote, trimmed.
        if (!sameName.prepare(db, !full, &error)) {
            if (full)
                return failFull(error);
            db.rollback();
            result.error = error;
            return result;
        }
    }
    QList<qint64> matches;
    QList<StoredCustomer> candidates;

    const int total = static_cast<int>(rows.size());
    int inBatch = 0;
    for (int i = 0; i < total; ++i) {
        if (progress && i % kProgressEvery == 0)
            progress(i, total);
        const QHash<QString, QString> fields = rowFields(columns, rows.at(i));
        bool allEmpty = true;
        for (const QString& text : fields)
            if (!text.isEmpty()) {
                allEmpty = false;
                break;
            }
        if (allEmpty)
            continue;
        const QString company = fields.value(kCompanyKey).trimmed();
        if (company.isEmpty()) {
            ++result.skippedEmptyCompany;
            continue;
        }
        QString error;
        bool stored = sameName.find(company, &matches, &error);
        if (stored && !matches.isEmpty() && !overwrite) {
            ++result.skippedSameName;
            continue;
        }
        candidates.clear();
        if (stored && !matches.isEmpty())
            stored = sameName.read(matches, &candidates, &error);
        if (stored && !candidates.isEmpty()) {
            // A row that shows one of the customers of its name as it is stored (the program's
            // own export read back) changes nothing, not even the update time; any other row
            // changes the newest customer of the name, in the columns it changes.
            const QList<CustomerColumnValue> changes = changesOf(fields, candidates.first(), full);
            bool unchanged = changes.isEmpty();
            for (qsizetype c = 1; c < candidates.size() && !unchanged; ++c)
                unchanged = changesOf(fields, candidates.at(c), full).isEmpty();
            if (!unchanged) {
                stored = updateCustomerColumns(db, candidates.first().id, changes, &error);
                if (stored)
                    ++result.overwritten;
            }
        } else if (stored) {
            const qint64 id = writer.insert(importedCustomer(fields), &error);
            stored = id > 0;
            if (stored)
                ++result.added;
            else if (error.isEmpty())
                error = QStringLiteral("创建失败");
        }
        if (!stored) {
            if (full)
                return failFull(error);
            // Rows already stored stay stored.
            result.error = error;
            if (!db.commit()) {
                result.error = commitFailedText(db.lastError());
                db.rollback();
            }
            return result;
        }
        if (!full && ++inBatch >= kBatchRows) {
            inBatch = 0;
            if (!db.commit()) {
                result.error = commitFailedText(db.lastError());
                db.rollback();
                return result;
            }
            if (!db.transaction()) {
                result.error = beginFailedText(db.lastError());
                return result;
            }
        }
    }
    if (!db.commit()) {
        const QString error = commitFailedText(db.lastError());
        db.rollback();
        if (full) {
            CustomerImportResult failed;
            failed.error = error;
            return failed;
        }
        result.error = error;
        return result;
    }
    if (progress)
        progress(total, total);
    result.ok = true;
    return result;
}

CustomerImportResult importCustomersFile(AppContext& context, const QString& path, const QString& mode,
                                         const QString& policy, const ImportProgress& progress)
{
    QStringList headers;
    QList<QStringList> rows;
    if (path.toLower().endsWith(QLatin1String(".xlsx"))) {
        SheetTable table;
        QString error;
        if (!XlsxReader::readRows(path, &table, &error)) {
            CustomerImportResult result;
            result.error = error;
            return result;
        }
        // Importing the first part of a sheet would say "done" over customers never read, and a
        // full import would replace the whole book with them.
        if (table.cutShort) {
            CustomerImportResult result;
            result.error = QStringLiteral("工作表过大，只能读出前 %1 行，未导入任何客户。请把表格拆分成几个文件后再导入。")
                               .arg(table.rows.size());
            return result;
        }
        headers = table.headers;
        rows = std::move(table.rows);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            CustomerImportResult result;
            result.error = QStringLiteral("无法读取文件");
            return result;
        }
        CsvTable table = readCsvTable(decodeCsvBytes(file.readAll()));
        headers = table.headers;
        rows = std::move(table.rows);
    }
    return importCustomerRows(context, mapImportHeader(headers), rows, mode, policy, progress);
}

} // namespace tavrin
