#pragma once

#include <QString>
#include <optional>

namespace tavrin {

// The text under which a catalogue item or an order line is shown: the name, followed by
// the model unless the name already holds it.
QString equipmentDisplayName(const QString& name, const QString& model);

// One row of the equipment catalogue.
struct EquipmentItem
{
    qint64 id = 0; // below 1: not stored yet
    std::optional<qint64> categoryId;
    QString name;
    QString model;
    QString unit = QStringLiteral("台");
    QString note;
    std::optional<double> price; // yuan
    int sortIndex = 0;
    QString categoryName; // filled by the list query only; never written

    QString displayName() const { return equipmentDisplayName(name, model); }
};

struct EquipmentCategory
{
    qint64 id = 0; // below 1: a new one
    QString name;
    int sortIndex = 0;
};

} // namespace tavrin
