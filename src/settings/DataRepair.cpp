/*
 * Repairs deal data in two ways: blank deal fields of customers are filled from their latest
 * order, and orders are copied in from other SQLite files. runDataRepair fills first, then calls
 * recoverOrdersFrom for each accepted source, then fills again. One set of contract numbers is
 * passed by reference through all sources and grows with each copied order, so a later source does
 * not bring the same contract again. A query that fails counts as no rows and does not stop the
 * run.
 */
#include "settings/DataRepair.h"

#include "common/Timestamp.h"
#include "settings/RegisteredBooks.h"
#include "storage/LegacyData.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace tavrin {

namespace {

// Leaves the report as it was when the query fails. COALESCE is there because SUM over no rows is
// NULL.
void readTotals(QSqlDatabase db, DataRepairReport& report)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT COUNT(1), COALESCE(SUM(amount_total),0) FROM orders")) && q.next()) {
        report.currentOrders = q.value(0).toInt();
        report.currentOrderSum = q.value(1).toDouble();
    }
}

// An order without a contract number is known by its customer, time, subject and amount,
// so a repeated run does not copy it twice.
QString looseKey(qint64 customerId, const QString& time, const QString& subject, double amount)
{
    // The \x1f separators keep neighbouring fields from running together, and the fixed two
    // decimals make equal amounts equal text: 99.5 becomes "99.50".
    return QStringLiteral("%1\x1f%2\x1f%3\x1f%4").arg(customerId).arg(time.trimmed(), subject.trimmed()).arg(amount, 0, 'f', 2);
}

// Holds only orders with a blank contract number; the others are recognised through
// loadContractKeys.
QSet<QString> loadLooseKeys(QSqlDatabase db)
{
    QSet<QString> keys;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT customer_id, IFNULL(order_time,''), IFNULL(subject,''), IFNULL(amount_total,0) "
                               "FROM orders WHERE TRIM(IFNULL(contract_no,''))=''")))
        return keys;
    while (q.next())
        keys.insert(looseKey(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()));
    return keys;
}

// Never a null string: a null binds as SQL NULL.
QString plainText(const QSqlQuery& q, int column)
{
    const QString text = q.value(column).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

QString trimmedText(const QSqlQuery& q, int column)
{
    const QString text = plainText(q, column).trimmed();
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QString DataRepairReport::summaryText() const
{
    QStringList lines;
    lines << QStringLiteral("当前订单：%1 笔，成交合计 %2").arg(currentOrders).arg(QString::number(currentOrderSum, 'f', 2));
    lines << QStringLiteral("已补客户概况成交字段：%1 家").arg(backfilledCustomers);
    lines << QStringLiteral("从其它库找回订单：%1 笔（扫描 %2 个来源）").arg(copiedOrders).arg(sourcesScanned);
    lines << messages;
    return lines.join(QLatin1Char('\n'));
}

DataRepairReport runDataRepair(QSqlDatabase db, const QString& currentDatabasePath, const QStringList& excludedPaths,
                               const std::function<void(const QString&)>& progress)
{
    DataRepairReport report;
    // Read again at the end; these first figures remain only if that later query fails.
    readTotals(db, report);
    report.backfilledCustomers = backfillDealFields(db);
    QSet<QString> keys = loadContractKeys(db);
    const QString current = QDir::cleanPath(currentDatabasePath).toLower();
    for (const LegacyDbCandidate& candidate : scanLegacyDatabases()) {
        // The open book is itself among the possible scan results and must not serve as its own
        // source.
        if (QDir::cleanPath(candidate.databasePath).toLower() == current)
            continue;
        if (pathListed(excludedPaths, candidate.databasePath))
            continue;
        if (candidate.orderCount <= 0)
            continue;
        if (progress)
            progress(candidate.databasePath);
        // Counted before the attempt, so a source that cannot be opened still counts as scanned.
        ++report.sourcesScanned;
        const int n = recoverOrdersFrom(db, candidate.databasePath, keys);
        if (n > 0) {
            report.copiedOrders += n;
            report.messages << QStringLiteral("从 %1 找回 %2 笔订单").arg(QDir::toNativeSeparators(candidate.databasePath)).arg(n);
        }
    }
    // Copied orders can supply fields that had no source in the first pass. A customer changed in
    // both passes is counted twice.
    report.backfilledCustomers += backfillDealFields(db);
    readTotals(db, report);
    if (report.copiedOrders == 0 && report.backfilledCustomers == 0) {
        report.messages << QStringLiteral("未发现可补数据：当前库订单与单条概况已一致，或本机其它库没有更多成交。若统计仍偏少，请在「统计」点「本年/全部」。");
    }
    return report;
}

// The subquery picks one order per customer: the greatest order_time compared as text, with a
// missing time last and the higher id deciding ties. Customers without orders drop out through the
// inner join. Returns the number of rows updated, or 0 when the query fails.
int backfillDealFields(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT c.id, TRIM(IFNULL(c.deal_subject,'')), TRIM(IFNULL(c.deal_time,'')), TRIM(IFNULL(c.contract_no,'')), "
            "IFNULL(o.subject,''), IFNULL(o.order_time,''), IFNULL(o.contract_no,'') "
            "FROM customers c JOIN orders o ON o.id = (  SELECT o2.id FROM orders o2 WHERE o2.customer_id=c.id "
            "  ORDER BY IFNULL(o2.order_time,'') DESC, o2.id DESC LIMIT 1) "
            "WHERE TRIM(IFNULL(c.deal_subject,''))=''    OR TRIM(IFNULL(c.deal_time,''))=''    OR TRIM(IFNULL(c.contract_no,''))=''")))
        return 0;
    struct Row { qint64 id; QString subject, time, contract; bool changes; };
    QList<Row> rows;
    while (q.next()) {
        const QString subject = trimmedText(q, 1);
        const QString time = trimmedText(q, 2);
        const QString contract = trimmedText(q, 3);
        Row row;
        row.id = q.value(0).toLongLong();
        row.subject = subject.isEmpty() ? trimmedText(q, 4) : subject;
        row.time = time.isEmpty() ? trimmedText(q, 5) : time;
        row.contract = contract.isEmpty() ? trimmedText(q, 6) : contract;
        // When the order's own fields are blank too, there is nothing to fill, and the row is
        // skipped so that its status and updated_at stay as they are.
        row.changes = row.subject != subject || row.time != time || row.contract != contract;
        if (row.changes)
            rows << row;
    }
    // Ends the read on customers before the same table is updated; this is why the rows were
    // collected first.
    q.finish();
    int updated = 0;
    const QString now = nowTimestampString();
    for (const Row& row : rows) {
        QSqlQuery u(db);
        // Blankness is tested again per column, so a filled field keeps its stored text and not
        // the trimmed copy held in the row. Blacklisted and ended customers keep their status; any
        // other status, NULL included, becomes 'converted'.
        u.prepare(QStringLiteral(
            "UPDATE customers SET deal_subject=CASE WHEN TRIM(IFNULL(deal_subject,''))='' THEN ? ELSE deal_subject END, "
            "deal_time=CASE WHEN TRIM(IFNULL(deal_time,''))='' THEN ? ELSE deal_time END, "
            "contract_no=CASE WHEN TRIM(IFNULL(contract_no,''))='' THEN ? ELSE contract_no END, "
            "status=CASE WHEN status IN ('blacklisted','已结束','结束') THEN status ELSE 'converted' END, "
            "updated_at=? WHERE id=?"));
        u.addBindValue(row.subject);
        u.addBindValue(row.time);
        u.addBindValue(row.contract);
        u.addBindValue(now);
        u.addBindValue(row.id);
        if (u.exec())
            ++updated;
    }
    return updated;
}

// Keys are trimmed and lower-cased, so " HT-01" and "ht-01" are the same contract. Blank numbers
// are left out, as they identify no order.
QSet<QString> loadContractKeys(QSqlDatabase db)
{
    QSet<QString> keys;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT TRIM(IFNULL(contract_no,'')) FROM orders")))
        return keys;
    while (q.next()) {
        const QString key = q.value(0).toString().toLower();
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

// Maps the lower-cased company name to a customer id. When names repeat, the first row read wins,
// and the query sets no order for that.
QHash<QString, qint64> loadCompanyIndex(QSqlDatabase db)
{
    QHash<QString, qint64> index;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, TRIM(IFNULL(company_name,'')) FROM customers")))
        return index;
    while (q.next()) {
        const QString name = q.value(1).toString().trimmed().toLower();
        if (!name.isEmpty() && !index.contains(name))
            index.insert(name, q.value(0).toLongLong());
    }
    return index;
}

int recoverOrdersFrom(QSqlDatabase db, const QString& sourcePath, QSet<QString>& contractKeys)
{
    if (sourcePath.isEmpty() || !QFileInfo::exists(sourcePath))
        return 0;
    // The fixed seed gives the same connection name for the same path each time, so a connection
    // left under that name is found and removed before a new one is added.
    const QString name = QStringLiteral("deal_align_%1").arg(quint64(qHash(sourcePath, 0)));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    int copied = 0;
    {
        // The enclosing block ends the life of this handle and its queries before removeDatabase
        // is called below; Qt warns about a connection that is still in use.
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(sourcePath);
        // Opened read-only, so a source cannot be changed by the repair.
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (source.open()) {
            // Customer ids of the source mean nothing in this book, so orders are attached by
            // company name.
            const QHash<QString, qint64> companies = loadCompanyIndex(db);
            // Loaded anew for each source, so orders copied from earlier sources are already in
            // it.
            QSet<QString> looseKeys = loadLooseKeys(db);
            const QString now = nowTimestampString();
            QSqlQuery q(source);
            if (q.exec(QStringLiteral(
                    "SELECT o.contract_no, o.order_time, o.subject, o.currency, o.amount_total, o.amount_received, "
                    "o.amount_unreceived, o.warranty_amount, IFNULL(c.company_name,''), IFNULL(o.created_at,''), "
                    "IFNULL(o.customer_contract_no,'') FROM orders o LEFT JOIN customers c ON c.id=o.customer_id"))) {
                while (q.next()) {
                    const QString contract = trimmedText(q, 0);
                    const QString company = trimmedText(q, 8).toLower();
                    const QString key = contract.toLower();
                    if (!key.isEmpty() && contractKeys.contains(key))
                        continue;
                    // An order whose company is blank or not a customer here is skipped; no
                    // customer is created for it.
                    const auto customer = companies.constFind(company);
                    if (company.isEmpty() || customer == companies.constEnd())
                        continue;
                    const QString time = plainText(q, 1);
                    const QString subject = plainText(q, 2);
                    const double amount = q.value(4).toDouble();
                    // Built with this book's customer id, not the source's, to match the keys from
                    // loadLooseKeys. It decides only when the contract number is blank.
                    const QString loose = looseKey(*customer, time, subject, amount);
                    if (key.isEmpty() && looseKeys.contains(loose))
                        continue;
                    const QString currency = trimmedText(q, 3);
                    const QString created = trimmedText(q, 9);
                    QSqlQuery insert(db);
                    // The literals fill columns that are not read from the source: commissions 0
                    // with a tax percent of 20, empty due dates with 30 remind days, and all flags
                    // off.
                    insert.prepare(QStringLiteral(
                        "INSERT INTO orders(customer_id,contract_no,customer_contract_no,order_time,subject,currency,"
                        "amount_total,amount_received,amount_unreceived,warranty_amount,commission_pre_tax,"
                        "commission_post_tax,commission_tax_percent,commission_paid,sort_index,delivery_due_date,"
                        "delivery_remind_days,warranty_due_date,warranty_remind_days,invoice_issued,invoice_exempt,"
                        "dispatch_scheduled,created_at,updated_at) "
                        "VALUES(?,?,?,?,?,?,?,?,?,?,0,0,20,0,0,'',30,'',30,0,0,0,?,?)"));
                    insert.addBindValue(*customer);
                    insert.addBindValue(contract);
                    insert.addBindValue(plainText(q, 10));
                    insert.addBindValue(time);
                    insert.addBindValue(subject);
                    insert.addBindValue(currency.isEmpty() ? QStringLiteral("CNY") : currency);
                    insert.addBindValue(amount);
                    insert.addBindValue(q.value(5).toDouble());
                    insert.addBindValue(q.value(6).toDouble());
                    insert.addBindValue(q.value(7).toDouble());
                    insert.addBindValue(created.isEmpty() ? now : created);
                    insert.addBindValue(now);
                    if (!insert.exec())
                        continue;
                    // Only a successful insert is counted and remembered, so a failed row does not
                    // block an equal one later. The key also stops duplicates within this same
                    // source.
                    ++copied;
                    if (key.isEmpty())
                        looseKeys.insert(loose);
                    else
                        contractKeys.insert(key);
                }
            }
            source.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return copied;
}

} // namespace tavrin
