#include "customers/CustomerImport.h"

#include "app/AppContext.h"
#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "customers/CustomerCsv.h"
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

std::optional<qint64> newestWithName(QSqlQuery& q, const QString& company)
{
    q.addBindValue(company);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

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
        setErrorText(error, q.lastError().text());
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
            setErrorText(error, q.lastError().text());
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
        result.error = QStringLiteral("无法开启事务");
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
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT id FROM customers WHERE company_name=? ORDER BY id DESC LIMIT 1"));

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
        const QString company = fields.value(QStringLiteral("company_name")).trimmed();
        if (company.isEmpty()) {
            ++result.skippedEmptyCompany;
            continue;
        }
        Customer customer = importedCustomer(fields);
        QString error;
        bool stored = false;
        const std::optional<qint64> match = newestWithName(lookup, company);
        lookup.finish();
        if (match && !overwrite) {
            ++result.skippedSameName;
            continue;
        }
        if (match) {
            customer.id = *match;
            if (const std::optional<Customer> old = customers.get(*match)) {
                customer.pinGroup = old->pinGroup;
                customer.sortIndex = old->sortIndex;
                customer.rowColor = old->rowColor;
                customer.rowFontSize = old->rowFontSize;
                customer.customFieldsJson = old->customFieldsJson;
            }
            stored = customers.update(customer, &error);
            if (stored)
                ++result.overwritten;
        } else {
            const qint64 id = writer.insert(customer, &error);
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
                db.rollback();
                result.error = QStringLiteral("提交失败");
            }
            return result;
        }
        if (!full && ++inBatch >= kBatchRows) {
            inBatch = 0;
            if (!db.commit()) {
                db.rollback();
                result.error = QStringLiteral("提交失败");
                return result;
            }
            if (!db.transaction()) {
                result.error = QStringLiteral("无法开启事务");
                return result;
            }
        }
    }
    if (!db.commit()) {
        db.rollback();
        if (full) {
            CustomerImportResult failed;
            failed.error = QStringLiteral("提交失败");
            return failed;
        }
        result.error = QStringLiteral("提交失败");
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
