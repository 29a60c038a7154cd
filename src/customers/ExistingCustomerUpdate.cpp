/*
 * Writes edits to stored customers in three ways: the whole record, only the columns that differ
 * between two records, or a given list of text columns. editorColumns is the shared table behind
 * the comparison, the digest and the set of names writeColumns accepts. The two functions that
 * take a CustomersService look for the row first, inside the same transaction as the write.
 * updateCustomerColumns goes straight to writeColumns, without that lookup and without opening a
 * transaction.
 */
#include "customers/ExistingCustomerUpdate.h"

#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/CustomersService.h"
#include "storage/NullToEmpty.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace tavrin {

namespace {

// Any number other than the two pinned groups counts as PinNormal, so two records that differ only
// in such numbers compare as equal.
int storedPinGroup(int pinGroup)
{
    return (pinGroup == PinTop || pinGroup == PinBottom) ? pinGroup : PinNormal;
}

// The columns the editor writes, each with the value a record gives it, as the full update binds it.
QList<std::pair<QString, QVariant>> editorColumns(const Customer& c)
{
    // A column added here is at once compared, hashed and accepted for writing. The order matters
    // too: changedCustomerColumns pairs the entries by index, and editorColumnsStamp hashes them
    // in sequence, so moving one changes the digests.
    return {
        {QStringLiteral("company_name"), nullToEmpty(c.companyName)},
        {QStringLiteral("contact_name"), nullToEmpty(c.contactName)},
        {QStringLiteral("phone"), nullToEmpty(c.phone)},
        {QStringLiteral("email"), nullToEmpty(c.email)},
        {QStringLiteral("wechat_whatsapp"), nullToEmpty(c.wechatWhatsapp)},
        {QStringLiteral("country_region"), nullToEmpty(c.countryRegion)},
        {QStringLiteral("source"), nullToEmpty(c.source)},
        {QStringLiteral("industry"), nullToEmpty(c.industry)},
        {QStringLiteral("customer_quality"), nullToEmpty(c.customerQuality)},
        {QStringLiteral("address"), nullToEmpty(c.address)},
        {QStringLiteral("notes"), nullToEmpty(c.notes)},
        {QStringLiteral("first_contact_date"), nullToEmpty(c.firstContactDate)},
        {QStringLiteral("status"), nullToEmpty(c.status)},
        {QStringLiteral("followup_progress"), nullToEmpty(c.followupProgress)},
        {QStringLiteral("deal_subject"), nullToEmpty(c.dealSubject)},
        {QStringLiteral("contract_no"), nullToEmpty(c.contractNo)},
        {QStringLiteral("wechat_added"), c.wechatAdded},
        {QStringLiteral("invoice_info_text"), nullToEmpty(c.invoiceInfoText)},
        {QStringLiteral("blacklist_reason"), nullToEmpty(c.blacklistReason)},
        {QStringLiteral("pin_group"), storedPinGroup(c.pinGroup)},
        {QStringLiteral("custom_fields_json"), nullToEmpty(c.customFieldsJson)},
        {QStringLiteral("files_folder_path"), nullToEmpty(c.filesFolderPath)},
        {QStringLiteral("contract_folder_path"), nullToEmpty(c.contractFolderPath)},
    };
}

bool rowExists(QSqlDatabase db, qint64 id, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM customers WHERE id = ?"));
    q.addBindValue(id);
    // A failed statement and an absent row both give false, but "客户不存在" is set only for the absent
    // row.
    if (!execStatement(q, error))
        return false;
    if (!q.next()) {
        setErrorText(error, QStringLiteral("客户不存在"));
        return false;
    }
    return true;
}

// The column names go into the statement's text, so only the editor's columns are accepted.
const QSet<QString>& writableColumns()
{
    // Built once, on the first call. A default Customer will do, because only the names are taken
    // from the table.
    static const QSet<QString> columns = [] {
        QSet<QString> names;
        for (const auto& column : editorColumns(Customer{}))
            names.insert(column.first);
        return names;
    }();
    return columns;
}

// Sets the given columns of one customer and stamps its update time; every other column stays
// as stored. Nothing given, nothing written, not even the update time.
bool writeColumns(QSqlDatabase db, qint64 id, const QList<std::pair<QString, QVariant>>& values, QString* error)
{
    if (values.isEmpty())
        return true;
    QStringList assignments;
    QVariantList bound;
    for (const auto& [column, value] : values) {
        // One unknown name refuses the whole call: the statement runs only after the loop has
        // accepted every column, so no part of the list is written.
        if (!writableColumns().contains(column)) {
            setErrorText(error, QStringLiteral("unknown column %1").arg(column));
            return false;
        }
        assignments.append(column + QStringLiteral("=?"));
        bound.append(value);
    }
    // The bound values must follow the order of the placeholders. For phone and email the text is
    // "UPDATE customers SET phone=?,email=?,updated_at=? WHERE id=?", so the time and then the id
    // come after the column values.
    bound << nowTimestampString() << id;
    return execBound(db, QStringLiteral("UPDATE customers SET %1,updated_at=? WHERE id=?").arg(assignments.join(QLatin1Char(','))),
                     bound, error);
}

} // namespace

bool updateExistingCustomer(CustomersService& customers, const Customer& customer, QString* error)
{
    if (!customer.id) {
        setErrorText(error, QStringLiteral("missing id"));
        return false;
    }
    QSqlDatabase db = customers.handle();
    // Check and write in one transaction, so a delete cannot slip in between them.
    return runInTransaction(db, [&](QString* err) {
        // The && keeps the update from being called when the row is gone, and err then holds the
        // reason from rowExists.
        return rowExists(db, *customer.id, err) && customers.update(customer, err);
    }, error);
}

QStringList changedCustomerColumns(const Customer& before, const Customer& after)
{
    const auto was = editorColumns(before);
    const auto now = editorColumns(after);
    QStringList changed;
    for (qsizetype i = 0; i < now.size(); ++i) {
        // Comparing by index works because both lists come from editorColumns and so have the same
        // columns in the same places.
        if (was.at(i).second != now.at(i).second)
            changed.append(now.at(i).first);
    }
    return changed;
}

QString editorColumnsStamp(const Customer& customer)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Each column adds its name, "=", its value as text and a 0x1f byte, so a phone of 12 adds
    // "phone=12" and the separator. The separator marks where one value ends and the next name
    // begins. Numbers and flags go in through toString.
    for (const auto& [column, value] : editorColumns(customer)) {
        hash.addData(column.toUtf8());
        hash.addData(QByteArrayView("=", 1));
        hash.addData(value.toString().toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool updateChangedCustomerColumns(CustomersService& customers, const Customer& shown, const Customer& edited,
                                  QString* error)
{
    if (!edited.id) {
        setErrorText(error, QStringLiteral("missing id"));
        return false;
    }
    // If shown has phone 123 and edited has 456 with all else equal, only phone and updated_at are
    // set. The id comes from edited; shown serves for comparison alone.
    const QStringList changed = changedCustomerColumns(shown, edited);
    QList<std::pair<QString, QVariant>> values;
    for (const auto& column : editorColumns(edited)) {
        if (changed.contains(column.first))
            values.append(column);
    }
    QSqlDatabase db = customers.handle();
    return runInTransaction(db, [&](QString* err) {
        // The row is looked up even when no column changed, so saving an untouched form still
        // fails if the customer has been deleted.
        return rowExists(db, *edited.id, err) && writeColumns(db, *edited.id, values, err);
    }, error);
}

bool updateCustomerColumns(QSqlDatabase db, qint64 id, const QList<CustomerColumnValue>& values, QString* error)
{
    QList<std::pair<QString, QVariant>> typed;
    // The values get the same nullToEmpty treatment as the text in editorColumns; the names are
    // checked later, in writeColumns.
    for (const auto& [column, value] : values)
        typed.append({column, nullToEmpty(value)});
    return writeColumns(db, id, typed, error);
}

} // namespace tavrin
