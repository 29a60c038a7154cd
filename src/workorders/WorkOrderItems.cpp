#include "workorders/WorkOrderItems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace tavrin {

namespace {

QJsonArray itemsArray(const QString& itemsJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(itemsJson.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

} // namespace

QList<WorkOrderItem> parseWorkOrderItems(const QString& itemsJson)
{
    QList<WorkOrderItem> items;
    int unnumbered = 0;
    for (const QJsonValue& element : itemsArray(itemsJson)) {
        const QJsonObject o = element.toObject();
        auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
        WorkOrderItem item{text("seq"),     text("model_name"), text("quantity"), text("voltage"),
                           text("serial_no"), text("packing"),  text("remark")};
        if (item.seq.isEmpty())
            item.seq = QString::number(++unnumbered);
        items.append(item);
    }
    return items;
}

QString itemFieldText(const QJsonObject& object, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QJsonValue v = object.value(key);
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', 6);
        if (v.isBool())
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString();
}

QList<WorkOrderItem> readEditorItems(const QString& itemsJson)
{
    QList<WorkOrderItem> items;
    int unnumbered = 0;
    for (const QJsonValue& element : itemsArray(itemsJson)) {
        const QJsonObject o = element.toObject();
        auto text = [&o](std::initializer_list<const char*> keys) {
            QStringList list;
            for (const char* k : keys)
                list << QString::fromLatin1(k);
            return itemFieldText(o, list);
        };
        WorkOrderItem item{text({"seq"}),
                           text({"model_name", "model"}),
                           text({"quantity", "qty"}),
                           text({"voltage"}),
                           text({"serial_no", "serial"}),
                           text({"packing"}),
                           text({"remark"})};
        if (item.seq.isEmpty())
            item.seq = QString::number(++unnumbered);
        items.append(item);
    }
    return items;
}

QString workOrderItemsJson(const QList<WorkOrderItem>& rows)
{
    QJsonArray array;
    for (const WorkOrderItem& row : rows) {
        const WorkOrderItem t{row.seq.trimmed(),       row.model_name.trimmed(), row.quantity.trimmed(),
                              row.voltage.trimmed(),   row.serial_no.trimmed(),  row.packing.trimmed(),
                              row.remark.trimmed()};
        if (t.seq.isEmpty() && t.model_name.isEmpty() && t.quantity.isEmpty() && t.voltage.isEmpty()
            && t.serial_no.isEmpty() && t.packing.isEmpty() && t.remark.isEmpty())
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("seq"), t.seq.isEmpty() ? QString::number(array.size() + 1) : t.seq);
        o.insert(QStringLiteral("model_name"), t.model_name);
        o.insert(QStringLiteral("quantity"), t.quantity);
        o.insert(QStringLiteral("voltage"), t.voltage);
        o.insert(QStringLiteral("serial_no"), t.serial_no);
        o.insert(QStringLiteral("packing"), t.packing);
        o.insert(QStringLiteral("remark"), t.remark);
        array.append(o);
    }
    // QJsonObject keeps its keys sorted, so the members come in ascending key order.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace tavrin
