#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavrin {

// Customers that share a trimmed, non-empty value in one match field.
struct DuplicateGroup
{
    QString fieldKey;
    QString fieldLabel;
    QString value;
    int count = 0;
};

struct DuplicateMember
{
    qint64 id = 0;
    QString companyName;
    QString contactName;
    QString phone;
    QString updatedAt;        // stored text, compared as text
    QString lastFollowupTime; // of the latest follow-up; empty without any
};

// The customers columns a duplicate may be matched on, with their labels, in display order.
QList<QPair<QString, QString>> duplicateMatchFields();
// Only these keys ever reach a statement as a column name.
bool isDuplicateMatchField(const QString& key);

// Exact on the trimmed text: values differing in letter case are different groups. Larger
// groups first, then by label and value. A failing statement contributes nothing.
QList<DuplicateGroup> findDuplicateGroups(QSqlDatabase db, const QStringList& fieldKeys);
// The order findDuplicateGroups returns, for groups gathered field by field.
void sortDuplicateGroups(QList<DuplicateGroup>& groups);
// Most recently followed-up first, customers without follow-ups last.
QList<DuplicateMember> duplicateGroupMembers(QSqlDatabase db, const QString& fieldKey, const QString& value);

// policy "manual" keeps manualId when it is a member; "updated_latest" the latest updatedAt
// (larger id on a tie); anything else the first member.
qint64 chooseKeepId(const QList<DuplicateMember>& members, const QString& policy, qint64 manualId);
// policy "recent" deletes the other members that have follow-ups; any other policy those without.
QList<qint64> duplicatesToDelete(const QList<DuplicateMember>& members, qint64 keepId, const QString& policy);

} // namespace tavrin
