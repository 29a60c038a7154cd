#include "customers/CustomerExport.h"

#include "app/AppContext.h"
#include "common/ErrorText.h"
#include "customers/CsvField.h"
#include "customers/CustomerColumns.h"
#include "customers/CustomerCsv.h"
#include "office/XlsxWriter.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tavrin {

namespace {

constexpr int kPageSize = 20000;
constexpr int kProgressEvery = 5000;
const QString kWriteFailed = QStringLiteral("无法写入文件。");

QString firstTen(const QString& text)
{
    return text.left(10);
}

QStringList csvFields(const Customer& c)
{
    return {c.companyName, c.contactName, c.phone, c.countryRegion, c.industry, customerStatusText(c.status),
            c.followupProgress, c.wechatWhatsapp, c.address, c.notes, firstTen(c.firstContactDate)};
}

QStringList workbookRow(const Customer& c)
{
    return {QString::number(c.id.value_or(0)), firstTen(c.firstContactDate), c.countryRegion, c.industry,
            c.customerQuality, c.companyName, c.contactName, c.phone, c.address, c.email, c.wechatWhatsapp,
            c.source, c.followupProgress, c.notes, customerStatusText(c.status), c.dealSubject, c.contractNo,
            c.filesFolderPath, c.createdAt, c.updatedAt};
}

} // namespace

bool forEachCustomerPage(const CustomersService& customers, const CustomerQuery& filter,
                         const std::function<bool(const QList<Customer>& page, int total)>& visit)
{
    // The customer list's filter and order, read in one forward pass without the list's
    // latest-follow-up columns (an export has no use for them) and without a row cap.
    QString where = QStringLiteral(" WHERE 1=1");
    QVariantList values;
    if (!filter.status.isEmpty() && filter.status != QLatin1String("all")) {
        where += QStringLiteral(" AND status = ?");
        values << filter.status;
    }
    const QString keyword = filter.keyword.trimmed();
    if (!keyword.isEmpty()) {
        where += QStringLiteral(" AND (company_name LIKE ? OR contact_name LIKE ? OR phone LIKE ? OR contract_no LIKE ?)");
        for (int i = 0; i < 4; ++i)
            values << QStringLiteral("%") + keyword + QStringLiteral("%");
    }
    QSqlDatabase db = customers.handle();
    int total = 0;
    {
        QSqlQuery count(db);
        count.prepare(QStringLiteral("SELECT COUNT(1) FROM customers") + where);
        for (const QVariant& v : values)
            count.addBindValue(v);
        if (count.exec() && count.next())
            total = count.value(0).toInt();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT id,company_name,contact_name,phone,email,wechat_whatsapp,country_region,source,industry,"
                  "customer_quality,address,notes,first_contact_date,status,followup_progress,deal_subject,contract_no,"
                  "files_folder_path,created_at,updated_at FROM customers")
              + where
              + QStringLiteral(" ORDER BY (CASE WHEN IFNULL(pin_group,0)=1 THEN 0 WHEN IFNULL(pin_group,0)=-1 THEN 2 "
                               "ELSE 1 END) ASC, IFNULL(sort_index,0) DESC, id DESC"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return false;
    QList<Customer> page;
    page.reserve(kPageSize);
    auto text = [&q](int i) {
        const QString s = q.value(i).toString();
        return s.isNull() ? QStringLiteral("") : s;
    };
    while (q.next()) {
        Customer c;
        c.id = q.value(0).toLongLong();
        c.companyName = text(1);
        c.contactName = text(2);
        c.phone = text(3);
        c.email = text(4);
        c.wechatWhatsapp = text(5);
        c.countryRegion = text(6);
        c.source = text(7);
        c.industry = text(8);
        c.customerQuality = text(9);
        c.address = text(10);
        c.notes = text(11);
        c.firstContactDate = text(12);
        c.status = text(13);
        c.followupProgress = text(14);
        c.dealSubject = text(15);
        c.contractNo = text(16);
        c.filesFolderPath = text(17);
        c.createdAt = text(18);
        c.updatedAt = text(19);
        page.append(std::move(c));
        if (page.size() == kPageSize) {
            if (!visit(page, total))
                return false;
            page.clear();
        }
    }
    if (q.lastError().isValid())
        return false;
    return page.isEmpty() || visit(page, total);
}

bool exportCustomersCsv(AppContext& context, const CustomerQuery& filter, const QString& path, int* written,
                        QString* error, const ExportProgress& progress)
{
    if (!context.customers) {
        setErrorText(error, QStringLiteral("帐套未打开"));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorText(error, kWriteFailed);
        return false;
    }
    QByteArray head("\xEF\xBB\xBF");
    head += customerCsvHeader().toUtf8();
    head += '\n';
    bool ok = file.write(head) == head.size();
    bool readFailed = false;
    int count = 0;
    if (ok) {
        bool writeFailed = false;
        ok = forEachCustomerPage(*context.customers, filter, [&](const QList<Customer>& page, int total) {
            QString text;
            text.reserve(page.size() * 96);
            for (const Customer& c : page) {
                const QStringList fields = csvFields(c);
                for (qsizetype i = 0; i < fields.size(); ++i) {
                    if (i > 0)
                        text += QLatin1Char(',');
                    text += quoteCsvField(fields.at(i));
                }
                text += QLatin1Char('\n');
                if (++count % kProgressEvery == 0 && progress)
                    progress(QStringLiteral("正在导出客户…"), count, total);
            }
            const QByteArray bytes = text.toUtf8();
            writeFailed = file.write(bytes) != bytes.size();
            return !writeFailed;
        });
        readFailed = !ok && !writeFailed;
    }
    if (!ok || !file.commit()) {
        file.cancelWriting();
        setErrorText(error, readFailed ? QStringLiteral("读取客户失败") : kWriteFailed);
        return false;
    }
    if (written)
        *written = count;
    return true;
}

bool exportCustomersWorkbook(AppContext& context, const QString& path, QString* error, const ExportProgress& progress)
{
    if (!context.customers || !context.db) {
        setErrorText(error, QStringLiteral("帐套未打开"));
        return false;
    }
    SheetTable customers;
    customers.name = QStringLiteral("客户");
    customers.headers = QStringList{
        QStringLiteral("客户ID"),   QStringLiteral("初次联系日期"), QStringLiteral("国家/地区"), QStringLiteral("所属行业"),
        QStringLiteral("客户质量"), QStringLiteral("公司名称"),     QStringLiteral("联系人"),    QStringLiteral("联系电话"),
        QStringLiteral("地址"),     QStringLiteral("客户邮箱"),     QStringLiteral("微信或即时通讯"),
        QStringLiteral("客户来源"), QStringLiteral("跟进进度"),     QStringLiteral("备注"),      QStringLiteral("客户状态"),
        QStringLiteral("成交标的"), QStringLiteral("合同编号"),     QStringLiteral("资料文件夹路径"),
        QStringLiteral("创建时间"), QStringLiteral("更新时间")};
    CustomerQuery all;
    all.keyword.clear();
    all.status = QStringLiteral("all");
    const bool read = forEachCustomerPage(*context.customers, all, [&](const QList<Customer>& page, int total) {
        for (const Customer& c : page)
            customers.rows.append(workbookRow(c));
        if (progress)
            progress(QStringLiteral("正在读取客户…"), static_cast<int>(customers.rows.size()), total);
        return true;
    });
    if (!read) {
        setErrorText(error, QStringLiteral("读取客户失败"));
        return false;
    }

    SheetTable followups;
    followups.name = QStringLiteral("跟进记录");
    followups.headers = QStringList{QStringLiteral("跟进ID"),     QStringLiteral("客户ID"),   QStringLiteral("跟进时间"),
                                    QStringLiteral("跟进方式"),   QStringLiteral("跟进内容"),
                                    QStringLiteral("下次回访时间"), QStringLiteral("创建时间"), QStringLiteral("更新时间")};
    {
        if (progress)
            progress(QStringLiteral("正在读取跟进记录…"), 0, 0);
        QSqlQuery q(context.db->handle());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT id,customer_id,followup_time,method,content,next_visit_time,created_at,"
                                   "updated_at FROM followups ORDER BY id ASC"))) {
            setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(q.lastError().text()));
            return false;
        }
        while (q.next()) {
            QStringList row;
            row.reserve(8);
            for (int i = 0; i < 8; ++i)
                row << q.value(i).toString();
            followups.rows.append(std::move(row));
        }
        if (q.lastError().isValid()) {
            setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(q.lastError().text()));
            return false;
        }
    }
    if (progress)
        progress(QStringLiteral("正在写入 Excel…"), 0, 0);
    return XlsxWriter::writeWorkbook(path, {customers, followups}, error);
}

} // namespace tavrin
