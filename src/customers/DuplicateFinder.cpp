/*
 * Finds customers that share a value in a chosen column and works out which of them to keep and
 * which to delete. The steps build on each other: findDuplicateGroups yields a field key and
 * value, duplicateGroupMembers lists the customers behind them, chooseKeepId picks one, and
 * duplicatesToDelete returns ids among the rest. Nothing is deleted here; the result is only a
 * list of ids. duplicateMatchFields is the shared list of columns that both queries accept.
 */
#include "customers/DuplicateFinder.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace tavrin {

QList<QPair<QString, QString>> duplicateMatchFields()
{
    return {
        {QStringLiteral("company_name"), QStringLiteral("公司名称")},
        {QStringLiteral("contact_name"), QStringLiteral("联系人")},
        {QStringLiteral("phone"), QStringLiteral("联系电话")},
        {QStringLiteral("email"), QStringLiteral("邮箱")},
        {QStringLiteral("wechat_whatsapp"), QStringLiteral("客户微信")},
        {QStringLiteral("country_region"), QStringLiteral("国家/地区")},
        {QStringLiteral("source"), QStringLiteral("客户来源")},
        {QStringLiteral("industry"), QStringLiteral("所属行业")},
        {QStringLiteral("contract_no"), QStringLiteral("合同编号")},
    };
}

namespace {

// An unknown key gives an empty string, which isDuplicateMatchField takes as its "no"; a field
// listed with an empty label would therefore be refused.
QString matchFieldLabel(const QString& key)
{
    for (const auto& field : duplicateMatchFields())
        if (field.first == key)
            return field.second;
    return QString();
}

QString normalizedPolicy(const QString& policy)
{
    return policy.trimmed().toLower();
}

} // namespace

bool isDuplicateMatchField(const QString& key)
{
    return !matchFieldLabel(key).isEmpty();
}

QList<DuplicateGroup> findDuplicateGroups(QSqlDatabase db, const QStringList& fieldKeys)
{
    QList<DuplicateGroup> groups;
    for (const QString& key : fieldKeys) {
        // This check has to come before the key is put into the statement text, because a column
        // name cannot be bound as a value.
        if (!isDuplicateMatchField(key))
            continue;
        const QString label = matchFieldLabel(key);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The key is one of the fixed column names above, never outside text.
        const QString sql =
            QStringLiteral("SELECT TRIM(IFNULL(%1,'')) AS match_value, COUNT(1) AS customer_count FROM customers "
                           "WHERE TRIM(IFNULL(%1,'')) <> '' GROUP BY TRIM(IFNULL(%1,'')) HAVING COUNT(1) > 1 "
                           "ORDER BY customer_count DESC, match_value COLLATE NOCASE ASC")
                .arg(key);
        if (!q.exec(sql))
            continue;
        while (q.next())
            groups.append({key, label, q.value(0).toString(), q.value(1).toInt()});
    }
    // Each statement orders only the groups of its own field, so the combined list needs sorting
    // again across the fields.
    sortDuplicateGroups(groups);
    return groups;
}

void sortDuplicateGroups(QList<DuplicateGroup>& groups)
{
    // Text is compared by character code here, so "Zeta" comes before "alpha", unlike the NOCASE
    // order within a single statement.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.fieldLabel != b.fieldLabel)
            return a.fieldLabel < b.fieldLabel;
        return a.value < b.value;
    });
}

QList<DuplicateMember> duplicateGroupMembers(QSqlDatabase db, const QString& fieldKey, const QString& value)
{
    QList<DuplicateMember> members;
    // A blank value is refused before any statement runs, in line with findDuplicateGroups, which
    // leaves blank values out.
    const QString wanted = value.trimmed();
    if (!isDuplicateMatchField(fieldKey) || wanted.isEmpty())
        return members;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The inner SELECT takes the latest follow-up time of each customer, the higher follow-up id
    // deciding a tie. A customer without follow-ups gets NULL, which IFNULL turns into empty text;
    // that sorts below all other text and so ends up last in descending order.
    q.prepare(QStringLiteral("SELECT c.id, c.company_name, c.contact_name, c.phone, c.updated_at, "
                             "(SELECT f.followup_time FROM followups f WHERE f.customer_id=c.id "
                             " ORDER BY f.followup_time DESC, f.id DESC LIMIT 1) AS last_followup_time "
                             "FROM customers c WHERE TRIM(IFNULL(c.%1,''))=? "
                             "ORDER BY IFNULL(last_followup_time,'') DESC, c.updated_at DESC, c.id DESC")
                  .arg(fieldKey));
    q.addBindValue(wanted);
    if (!q.exec())
        return members;
    while (q.next()) {
        DuplicateMember m;
        m.id = q.value(0).toLongLong();
        m.companyName = q.value(1).toString();
        m.contactName = q.value(2).toString();
        m.phone = q.value(3).toString();
        m.updatedAt = q.value(4).toString();
        // NULL reads as an empty string, which duplicatesToDelete later takes to mean no
        // follow-ups.
        m.lastFollowupTime = q.value(5).toString();
        members.append(m);
    }
    return members;
}

qint64 chooseKeepId(const QList<DuplicateMember>& members, const QString& policy, qint64 manualId)
{
    // 0 stands for "no customer to keep".
    if (members.isEmpty())
        return 0;
    const QString p = normalizedPolicy(policy);
    // A manual id that is zero, negative or not among the members falls through to the first
    // member. For a list from duplicateGroupMembers that is the one followed up most recently.
    if (p == QLatin1String("manual") && manualId > 0) {
        for (const DuplicateMember& m : members)
            if (m.id == manualId)
                return manualId;
    }
    if (p == QLatin1String("updated_latest")) {
        const DuplicateMember* best = &members.first();
        for (const DuplicateMember& m : members) {
            // If members 7 and 9 have the same updatedAt, 9 is kept whatever their order in the
            // list.
            if (m.updatedAt > best->updatedAt || (m.updatedAt == best->updatedAt && m.id > best->id))
                best = &m;
        }
        return best->id;
    }
    return members.first().id;
}

QList<qint64> duplicatesToDelete(const QList<DuplicateMember>& members, qint64 keepId, const QString& policy)
{
    QList<qint64> ids;
    if (members.size() < 2)
        return ids;
    const bool recent = normalizedPolicy(policy) == QLatin1String("recent");
    for (const DuplicateMember& m : members) {
        if (m.id == keepId)
            continue;
        const bool hasFollowup = !m.lastFollowupTime.trimmed().isEmpty();
        // The kept customer is passed over before this test. With 5 kept, 6 without follow-ups and
        // 7 with some, "recent" returns 7 and any other policy returns 6, so members can remain
        // besides the kept one.
        if (hasFollowup == recent)
            ids.append(m.id);
    }
    return ids;
}

} // namespace tavrin
