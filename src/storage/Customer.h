#pragma once

#include <QSqlRecord>
#include <QString>

#include <optional>

namespace tavrin {

// Values of customers.pin_group: the manual order has three groups shown top to bottom.
enum PinGroup : int {
    PinBottom = -1,
    PinNormal = 0,
    PinTop = 1,
};

// One row of customers, plus the latest follow-up the customer list computes.
struct Customer
{
    std::optional<qint64> id;
    QString companyName;
    QString contactName;
    QString phone;
    QString email;
    QString wechatWhatsapp;
    QString countryRegion;
    QString source;
    QString industry;
    QString customerQuality;
    QString address;
    QString notes;
    QString firstContactDate;
    QString status = QStringLiteral("unconverted");
    QString followupProgress;
    QString dealSubject;
    QString contractNo;
    int wechatAdded = 1;
    QString invoiceInfoText;
    QString blacklistReason;
    QString rowColor;
    int rowFontSize = 0;
    int sortIndex = 0;
    int pinGroup = PinNormal;
    QString customFieldsJson;
    QString filesFolderPath;
    QString contractFolderPath;
    QString createdAt;
    QString updatedAt;
    QString lastFollowupTime;
    QString lastFollowupContent;
};

// Reads one result row of customers (SELECT * or the list statement) by column name.
Customer customerFromRecord(const QSqlRecord& record);

// The name of a customer's own folder below "files/" or "contracts/".
QString customerFolderName(const QString& companyName, qint64 id);

} // namespace tavrin
