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
    CustomerQuery query = filter;
    query.limit = kPageSize;
    query.offset = 0;
    for (;;) {
        const CustomerListResult page = customers.list(query);
        if (page.items.isEmpty())
            return true;
        if (!visit(page.items, page.total))
            return false;
        if (page.items.size() < kPageSize)
            return true;
        query.offset += kPageSize;
    }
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
    int count = 0;
    if (ok) {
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
            return file.write(bytes) == bytes.size();
        });
    }
    if (!ok || !file.commit()) {
        file.cancelWriting();
        setErrorText(error, kWriteFailed);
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
    forEachCustomerPage(*context.customers, all, [&](const QList<Customer>& page, int total) {
        for (const Customer& c : page)
            customers.rows.append(workbookRow(c));
        if (progress)
            progress(QStringLiteral("正在读取客户…"), static_cast<int>(customers.rows.size()), total);
        return true;
    });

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
