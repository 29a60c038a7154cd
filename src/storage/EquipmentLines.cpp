/*
 * Turns an order's equipment lines into JSON text and back, and derives the order's subject and
 * quantity texts from them. Writing and reading trim the texts alike and fill a blank quantity or
 * unit with the same defaults, so a stored line reads back in that tidied form. A line with
 * neither name nor model is left out of the JSON, of the lines read from it and of the summary.
 * The functions share no state.
 */
#include "storage/EquipmentItem.h"
#include "storage/EquipmentLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace tavrin {

namespace {
const QString kDefaultUnit = QStringLiteral("台");
const QString kDefaultQuantity = QStringLiteral("1");

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}
} // namespace

QString equipmentDisplayName(const QString& name, const QString& model)
{
    const QString n = name.trimmed();
    const QString m = model.trimmed();
    // The match is case-sensitive and finds the model anywhere in the name: "ZP9 press" with model
    // "ZP9" stays as it is, while "press" becomes "press ZP9".
    if (m.isEmpty() || n.contains(m))
        return n;
    return (n + QLatin1Char(' ') + m).trimmed();
}

QString equipmentLinesToJson(const QList<OrderEquipmentLine>& lines)
{
    QJsonArray array;
    for (const OrderEquipmentLine& line : lines) {
        const QString name = line.name.trimmed();
        const QString model = line.model.trimmed();
        if (name.isEmpty() && model.isEmpty())
            continue;
        QJsonObject object;
        object.insert(QStringLiteral("name"), name);
        object.insert(QStringLiteral("model"), model);
        object.insert(QStringLiteral("quantity"), orDefault(line.quantity.trimmed(), kDefaultQuantity));
        object.insert(QStringLiteral("unit"), orDefault(line.unit.trimmed(), kDefaultUnit));
        if (line.equipmentId)
            object.insert(QStringLiteral("equipment_id"), *line.equipmentId);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<OrderEquipmentLine> equipmentLinesFromJson(const QString& text)
{
    QList<OrderEquipmentLine> lines;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return lines;
    for (const QJsonValue& value : doc.array()) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        OrderEquipmentLine line;
        line.name = object.value(QStringLiteral("name")).toString().trimmed();
        line.model = object.value(QStringLiteral("model")).toString().trimmed();
        // toString() gives an empty text for anything but a JSON string, so a missing or numeric
        // quantity becomes "1".
        line.quantity = orDefault(object.value(QStringLiteral("quantity")).toString().trimmed(), kDefaultQuantity);
        line.unit = orDefault(object.value(QStringLiteral("unit")).toString().trimmed(), kDefaultUnit);
        const QJsonValue id = object.value(QStringLiteral("equipment_id"));
        // A missing or null id leaves the line without a catalogue reference; an id that is not a
        // number sets it to 0.
        if (!id.isUndefined() && !id.isNull())
            line.equipmentId = id.isDouble() ? static_cast<qint64>(id.toDouble()) : 0;
        if (!line.name.isEmpty() || !line.model.isEmpty())
            lines.append(line);
    }
    return lines;
}

QList<OrderEquipmentLine> equipmentLinesFromSubject(const QString& subject, const QString& quantity)
{
    const QString s = subject.trimmed();
    const QString q = quantity.trimmed();
    if (s.isEmpty() && q.isEmpty())
        return {};
    OrderEquipmentLine line;
    line.name = s;
    line.quantity = orDefault(q, kDefaultQuantity);
    return {line};
}

EquipmentSummary equipmentSummary(const QList<OrderEquipmentLine>& lines)
{
    EquipmentSummary summary;
    QStringList names;
    QStringList parts;
    for (const OrderEquipmentLine& line : lines) {
        const QString display = equipmentDisplayName(line.name, line.model);
        if (display.isEmpty())
            continue;
        names.append(display);
        const QString q = line.quantity.trimmed();
        const QString u = line.unit.trimmed();
        // A quantity that already holds 台 or 套 gets no unit added: "2台" stays "2台", while "2" with
        // unit 台 becomes "2台".
        const bool hasUnit = q.contains(QStringLiteral("台")) || q.contains(QStringLiteral("套"));
        const QString quantityText = (!q.isEmpty() && !u.isEmpty() && !hasUnit) ? q + u : q;
        if (quantityText.isEmpty())
            continue;
        // One line alone gives just "2台"; two lines A and B give "A×2台；B×1套". The size counts
        // skipped lines too.
        parts.append(lines.size() == 1 ? quantityText : display + QStringLiteral("×") + quantityText);
    }
    // The subject stops after six names, but the quantity text covers the later lines as well.
    summary.subject = names.mid(0, 6).join(QStringLiteral("、"));
    summary.quantity = parts.join(QStringLiteral("；"));
    return summary;
}

} // namespace tavrin
