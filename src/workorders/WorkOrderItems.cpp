/*
 * Turns items_json text into work order rows and back. parseWorkOrderItems reads plain strings
 * under the main keys, while readEditorRows goes through editorKeys and usableValue and keeps each
 * stored element beside the texts shown for it. workOrderItemsJson later compares a row's cells
 * with those shown texts to choose between stored values and typed ones. editorKeys and both
 * cellsOf overloads list the cells in one order, and the loops pair them by index, so they must
 * change together.
 */
#include "workorders/WorkOrderItems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>

#include <array>

namespace tavrin {

namespace {

QJsonArray itemsArray(const QString& itemsJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(itemsJson.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

// The seven members in table order: the key the editor writes, then the ones it also reads.
const std::array<QStringList, 7>& editorKeys()
{
    static const std::array<QStringList, 7> keys{
        QStringList{QStringLiteral("seq")},
        QStringList{QStringLiteral("model_name"), QStringLiteral("model")},
        QStringList{QStringLiteral("quantity"), QStringLiteral("qty")},
        QStringList{QStringLiteral("voltage")},
        QStringList{QStringLiteral("serial_no"), QStringLiteral("serial")},
        QStringList{QStringLiteral("packing")},
        QStringList{QStringLiteral("remark")},
    };
    return keys;
}

// The pointers lead into item itself, so writing through them fills the row; they are valid only
// while item lives.
std::array<QString*, 7> cellsOf(WorkOrderItem& item)
{
    return {&item.seq, &item.model_name, &item.quantity, &item.voltage, &item.serial_no, &item.packing, &item.remark};
}

std::array<QString, 7> cellsOf(const WorkOrderItem& item)
{
    return {item.seq, item.model_name, item.quantity, item.voltage, item.serial_no, item.packing, item.remark};
}

// The value of the first key that holds a string, number or boolean; undefined otherwise.
QJsonValue usableValue(const QJsonObject& object, const QStringList& keys)
{
    // A key holding null, an array or an object is passed over, so {"qty":3,"quantity":null} gives
    // 3. An empty string does count as usable: "quantity":"" hides a filled "qty".
    for (const QString& key : keys) {
        const QJsonValue v = object.value(key);
        if (v.isString() || v.isDouble() || v.isBool())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString shownText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // Six significant digits: 1234.5678 is shown as "1234.57", while keptText gives "1234.5678".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 6);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// The stored value as text without the display's rounding.
QString keptText(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return shownText(v);
}

bool sameTrimmed(const WorkOrderItem& a, const WorkOrderItem& b)
{
    const auto x = cellsOf(a);
    const auto y = cellsOf(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].trimmed() != y[i].trimmed())
            return false;
    }
    return true;
}

} // namespace

QList<WorkOrderItem> parseWorkOrderItems(const QString& itemsJson)
{
    QList<WorkOrderItem> items;
    int unnumbered = 0;
    for (const QJsonValue& element : itemsArray(itemsJson)) {
        // An element that is not an object becomes an empty object, so it still yields a row, with
        // nothing but a number in seq.
        const QJsonObject o = element.toObject();
        auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
        WorkOrderItem item{text("seq"),     text("model_name"), text("quantity"), text("voltage"),
                           text("serial_no"), text("packing"),  text("remark")};
        // The counter moves only for rows without seq: "", "7", "" become "1", "7", "2".
        if (item.seq.isEmpty())
            item.seq = QString::number(++unnumbered);
        items.append(item);
    }
    return items;
}

QString itemFieldText(const QJsonObject& object, const QStringList& keys)
{
    return shownText(usableValue(object, keys));
}

QList<WorkOrderItemRow> readEditorRows(const QString& itemsJson)
{
    QList<WorkOrderItemRow> rows;
    int unnumbered = 0;
    for (const QJsonValue& element : itemsArray(itemsJson)) {
        const QJsonObject o = element.toObject();
        WorkOrderItem item;
        const auto cells = cellsOf(item);
        for (std::size_t i = 0; i < cells.size(); ++i)
            *cells[i] = itemFieldText(o, editorKeys()[i]);
        if (item.seq.isEmpty())
            item.seq = QString::number(++unnumbered);
        // cells and shown start out equal, including a seq filled in just above. An untouched row
        // therefore compares as unchanged, and its element is written back without gaining a seq.
        rows.append(WorkOrderItemRow{item, element, item});
    }
    return rows;
}

QList<WorkOrderItem> readEditorItems(const QString& itemsJson)
{
    QList<WorkOrderItem> items;
    for (const WorkOrderItemRow& row : readEditorRows(itemsJson))
        items.append(row.cells);
    return items;
}

QString workOrderItemsJson(const QList<WorkOrderItemRow>& rows)
{
    QJsonArray array;
    for (const WorkOrderItemRow& row : rows) {
        const auto cells = cellsOf(row.cells);
        bool blank = true;
        for (const QString& cell : cells)
            blank = blank && cell.trimmed().isEmpty();
        // Blank rows go before any numbering, so they leave no gap; a stored row whose cells were
        // all cleared is dropped here too.
        if (blank)
            continue;
        if (row.stored && sameTrimmed(row.cells, row.shown)) {
            array.append(*row.stored);
            continue;
        }
        const QJsonObject storedObject = row.stored ? row.stored->toObject() : QJsonObject();
        const auto shown = cellsOf(row.shown);
        // Starting from the stored object keeps its other members. A model read from "model" is
        // written under "model_name", which usableValue tries first on the next read.
        QJsonObject o = storedObject;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            QString text = cells[i].trimmed();
            const QJsonValue kept = usableValue(storedObject, editorKeys()[i]);
            // kept is undefined when the shown text did not come from the object, as with a
            // filled-in seq; then the cell's own text is written.
            if (row.stored && text == shown[i].trimmed() && !kept.isUndefined())
                text = keptText(kept);
            // Index 0 is seq. With two rows already in the array, an empty one becomes "3".
            if (i == 0 && text.isEmpty())
                text = QString::number(array.size() + 1);
            o.insert(editorKeys()[i].first(), text);
        }
        array.append(o);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString workOrderItemsJson(const QList<WorkOrderItem>& rows)
{
    QList<WorkOrderItemRow> fresh;
    for (const WorkOrderItem& row : rows)
        fresh.append(WorkOrderItemRow{row, std::nullopt, WorkOrderItem{}});
    // QJsonObject keeps its keys sorted, so the members come in ascending key order.
    return workOrderItemsJson(fresh);
}

} // namespace tavrin
