/*
 * Reads and edits the equipment catalogue and its categories through SQL on the shared connection
 * db_. Both list calls first make sure that a book without categories gets the default ones, so
 * even a listing can write. The saves trim the texts, refuse an empty name before any SQL runs,
 * and then insert when the id is below 1 or update otherwise. Removing a category takes two
 * statements and so runs in a transaction, while the other edits are single statements.
 */
#include "storage/EquipmentService.h"

#include "common/ErrorText.h"
#include "common/Timestamp.h"
#include "storage/NullToEmpty.h"
#include "storage/SqlChange.h"
#include "storage/SqlTransaction.h"
#include "storage/StorageLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavrin {

namespace {

// An empty optional binds as a typed SQL NULL, which listItems reads back as no category; a 0
// would read back as category 0.
QVariant optionalValue(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<qint64>());
}

// The same for the price: NULL means no price, while 0 stays a real price of zero.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

} // namespace

QList<EquipmentItem> EquipmentService::listItems(std::optional<qint64> categoryId, const QString& keyword)
{
    seedDefaultCategories();
    // The LEFT JOIN keeps items without a category, whose category name then comes back as ''.
    // WHERE 1=1 lets each filter below be added with AND, whether or not another came before it.
    QString sql = QStringLiteral(
        "SELECT e.id,e.category_id,e.name,e.model,e.unit,e.note,e.price,e.sort_index,COALESCE(c.name,'') "
        "FROM equipment_catalog e LEFT JOIN equipment_categories c ON c.id=e.category_id WHERE 1=1");
    // Values are bound by position, so each filter must append its values in the order in which
    // its placeholders join the SQL text.
    QVariantList values;
    if (categoryId) {
        sql += QStringLiteral(" AND e.category_id=?");
        values.append(*categoryId);
    }
    const QString key = keyword.trimmed();
    if (!key.isEmpty()) {
        sql += QStringLiteral(" AND (e.name LIKE ? OR e.model LIKE ? OR e.note LIKE ?)");
        const QString pattern = QStringLiteral("%") + key + QStringLiteral("%");
        // One copy of the pattern for each of the three LIKE placeholders.
        values << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY e.sort_index,e.id");

    QList<EquipmentItem> items;
    QSqlQuery q(db_);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return items;
    while (q.next()) {
        EquipmentItem item;
        item.id = q.value(0).toLongLong();
        // toLongLong() turns NULL into 0, so the test is what keeps an uncategorised item apart
        // from one with category 0.
        if (!q.value(1).isNull())
            item.categoryId = q.value(1).toLongLong();
        item.name = q.value(2).toString();
        item.model = q.value(3).toString();
        item.unit = q.value(4).toString();
        if (item.unit.isEmpty())
            item.unit = QStringLiteral("台");
        item.note = q.value(5).toString();
        if (!q.value(6).isNull() && !q.value(6).toString().trimmed().isEmpty())
            item.price = q.value(6).toDouble();
        item.sortIndex = q.value(7).toInt();
        item.categoryName = q.value(8).toString();
        items.append(item);
    }
    return items;
}

QList<EquipmentCategory> EquipmentService::listCategories()
{
    seedDefaultCategories();
    QList<EquipmentCategory> categories;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT id,name,sort_index FROM equipment_categories ORDER BY sort_index,id")))
        return categories;
    // The braces fill EquipmentCategory in field order, so the selected columns must keep the
    // order id, name, sort index.
    while (q.next())
        categories.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()});
    return categories;
}

qint64 EquipmentService::saveItem(const EquipmentItem& item, QString* error)
{
    const QString name = item.name.trimmed();
    if (name.isEmpty()) {
        setErrorText(error, QStringLiteral("设备名称不能为空"));
        return 0;
    }
    const QString now = nowTimestampString();
    QString unit = item.unit.trimmed();
    if (unit.isEmpty())
        unit = QStringLiteral("台");

    QSqlQuery q(db_);
    if (item.id < 1) {
        q.prepare(QStringLiteral("INSERT INTO equipment_catalog(category_id,name,model,unit,note,price,sort_index,created_at,updated_at) "
                                 "VALUES(?,?,?,?,?,?,?,?,?)"));
    } else {
        q.prepare(QStringLiteral("UPDATE equipment_catalog SET category_id=?,name=?,model=?,unit=?,note=?,price=?,sort_index=?,updated_at=? "
                                 "WHERE id=?"));
    }
    // Both statements take nine values and share the first eight in this order. The eighth is
    // created_at for an insert and updated_at for an update; the ninth is updated_at or the row
    // id.
    q.addBindValue(optionalValue(item.categoryId));
    q.addBindValue(name);
    q.addBindValue(nullToEmpty(item.model.trimmed()));
    q.addBindValue(unit);
    q.addBindValue(nullToEmpty(item.note.trimmed()));
    q.addBindValue(optionalValue(item.price));
    q.addBindValue(item.sortIndex);
    q.addBindValue(now);
    if (item.id < 1) {
        q.addBindValue(now);
        return execStatement(q, error) ? q.lastInsertId().toLongLong() : 0;
    }
    q.addBindValue(item.id);
    // An item deleted meanwhile is not saved.
    return execChange(q, QStringLiteral("设备不存在或已被删除"), error) ? item.id : 0;
}

qint64 EquipmentService::saveCategory(const EquipmentCategory& category, QString* error)
{
    const QString name = category.name.trimmed();
    if (name.isEmpty()) {
        setErrorText(error, QStringLiteral("分类名称不能为空"));
        return 0;
    }
    const QString now = nowTimestampString();
    QSqlQuery q(db_);
    if (category.id < 1) {
        q.prepare(QStringLiteral("INSERT INTO equipment_categories(name,sort_index,created_at,updated_at) VALUES(?,?,?,?)"));
        q.addBindValue(name);
        q.addBindValue(category.sortIndex);
        q.addBindValue(now);
        q.addBindValue(now);
    } else {
        q.prepare(QStringLiteral("UPDATE equipment_categories SET name=?,sort_index=?,updated_at=? WHERE id=?"));
        q.addBindValue(name);
        q.addBindValue(category.sortIndex);
        q.addBindValue(now);
        q.addBindValue(category.id);
        // An update returns here, so the last line of the method serves inserts only. created_at
        // keeps its first value.
        return execChange(q, QStringLiteral("分类不存在或已被删除"), error) ? category.id : 0;
    }
    return execStatement(q, error) ? q.lastInsertId().toLongLong() : 0;
}

// Unlike an update, this passes no message for a missing row: a DELETE that matches nothing is no
// SQL error.
bool EquipmentService::removeItem(qint64 id, QString* error)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM equipment_catalog WHERE id=?"));
    q.addBindValue(id);
    return execStatement(q, error);
}

bool EquipmentService::removeCategory(qint64 id, QString* error)
{
    // Items are never left pointing at a category that is gone, nor uncategorised for nothing.
    return runInTransaction(db_, [&](QString* err) {
        QSqlQuery unlink(db_);
        unlink.prepare(QStringLiteral("UPDATE equipment_catalog SET category_id=NULL WHERE category_id=?"));
        unlink.addBindValue(id);
        // If the items cannot be unlinked, the category is not deleted either. The unlinking
        // leaves the items' updated_at as it was.
        if (!execStatement(unlink, err))
            return false;
        QSqlQuery remove(db_);
        remove.prepare(QStringLiteral("DELETE FROM equipment_categories WHERE id=?"));
        remove.addBindValue(id);
        return execStatement(remove, err);
    }, error);
}

void EquipmentService::seedDefaultCategories()
{
    QSqlQuery count(db_);
    // A failed count says nothing about the table, so nothing is inserted; taking it for zero
    // could add the defaults to a book that has its own categories.
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM equipment_categories")) || !count.next())
        return;
    // One category of any name is enough to stop the seeding. Once the last one is deleted, the
    // next listing brings the defaults back.
    if (count.value(0).toLongLong() > 0)
        return;
    // Ends the SELECT before the inserts write to the same table.
    count.finish();
    const QString now = nowTimestampString();
    const QStringList names = {QStringLiteral("压片机"), QStringLiteral("上料机"), QStringLiteral("模具"), QStringLiteral("其他")};
    for (int i = 0; i < names.size(); ++i) {
        QSqlQuery insert(db_);
        insert.prepare(QStringLiteral("INSERT INTO equipment_categories(name,sort_index,created_at,updated_at) VALUES(?,?,?,?)"));
        insert.addBindValue(names.at(i));
        // The position in the list becomes the sort index, from 0 for 压片机 to 3 for 其他, so
        // listCategories returns them in this order.
        insert.addBindValue(i);
        insert.addBindValue(now);
        insert.addBindValue(now);
        // Each insert stands alone: after a failure the loop goes on with the next name.
        if (!insert.exec()) // a failed seed is not the user's concern
            qCWarning(lcStorage) << "default equipment category not stored:" << insert.lastError().text();
    }
}

} // namespace tavrin
