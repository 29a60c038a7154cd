#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

// One equipment line of a sales order. It keeps its own copy of the texts; the catalogue
// id is a plain reference that may outlive the catalogue item.
struct OrderEquipmentLine
{
    QString name;
    QString model;
    QString quantity = QStringLiteral("1");
    QString unit = QStringLiteral("台");
    std::optional<qint64> equipmentId;
};

// The order's subject and quantity texts derived from its lines.
struct EquipmentSummary
{
    QString subject;
    QString quantity;
};

// The compact JSON array kept in orders.equipment_items_json.
QString equipmentLinesToJson(const QList<OrderEquipmentLine>& lines);
// Never fails: text that is no JSON array gives no lines.
QList<OrderEquipmentLine> equipmentLinesFromJson(const QString& text);
// An old order without stored lines: its whole subject becomes one line.
QList<OrderEquipmentLine> equipmentLinesFromSubject(const QString& subject, const QString& quantity);
EquipmentSummary equipmentSummary(const QList<OrderEquipmentLine>& lines);

} // namespace tavrin
