#include "customers/CustomerExport.h"

#include "app/AppContext.h"
#include "common/ErrorText.h"
#include "customers/CsvField.h"
#include "customers/CustomerColumns.h"
#include "customers/CustomerCsv.h"
#include "office/XlsxSheetXml.h"
#include "office/XlsxWriter.h"
#include "storage/SqliteHandle.h"

#include <QLocale>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace tavrin {

namespace {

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

} // namespace

bool forEachCustomerPage(const CustomersService& customers, const CustomerQuery& filter,
                         const std::function<bool(const QList<Customer>& page, int total)>& visit)
{
    return customers.forEachListed(filter, visit);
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

namespace {

// Every follow-up, oldest first, as rows of the sheet 跟进记录: the values go from SQLite's
// UTF-8 straight into the sheet, the way QVariant would show them.
bool appendFollowupRows(QSqlDatabase db, XlsxSheetXml& sheet, QString* error)
{
    const QString sql = QStringLiteral("SELECT id,customer_id,followup_time,method,content,next_visit_time,created_at,"
                                       "updated_at FROM followups ORDER BY id ASC");
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(q.lastError().text()));
            return false;
        }
        while (q.next()) {
            sheet.beginRow();
            for (int i = 0; i < 8; ++i)
                sheet.addCell(q.value(i).toString());
            sheet.endRow();
        }
        if (q.lastError().isValid()) {
            setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(q.lastError().text()));
            return false;
        }
        return true;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
        sqlite3_finalize(stmt);
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        sheet.beginRow();
        for (int i = 0; i < 8; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT) {
                sheet.addCell(QString::number(sqlite3_column_double(stmt, i), 'g', QLocale::FloatingPointShortest));
            } else {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                sheet.addCellUtf8(QByteArrayView(bytes, bytes ? sqlite3_column_bytes(stmt, i) : 0));
            }
        }
        sheet.endRow();
    }
    if (rc != SQLITE_DONE)
        setErrorText(error, QStringLiteral("读取跟进记录失败：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

} // namespace

bool exportCustomersWorkbook(AppContext& context, const QString& path, QString* error, const ExportProgress& progress)
{
    if (!context.customers || !context.db) {
        setErrorText(error, QStringLiteral("帐套未打开"));
        return false;
    }
    XlsxSheetXml customers;
    customers.addRow(QStringList{
        QStringLiteral("客户ID"),   QStringLiteral("初次联系日期"), QStringLiteral("国家/地区"), QStringLiteral("所属行业"),
        QStringLiteral("客户质量"), QStringLiteral("公司名称"),     QStringLiteral("联系人"),    QStringLiteral("联系电话"),
        QStringLiteral("地址"),     QStringLiteral("客户邮箱"),     QStringLiteral("微信或即时通讯"),
        QStringLiteral("客户来源"), QStringLiteral("跟进进度"),     QStringLiteral("备注"),      QStringLiteral("客户状态"),
        QStringLiteral("成交标的"), QStringLiteral("合同编号"),     QStringLiteral("资料文件夹路径"),
        QStringLiteral("创建时间"), QStringLiteral("更新时间")});
    CustomerQuery all;
    all.keyword.clear();
    all.status = QStringLiteral("all");
    int done = 0;
    const bool read = forEachCustomerPage(*context.customers, all, [&](const QList<Customer>& page, int total) {
        if (done == 0)
            customers.reserve(qsizetype(total) * 1200);
        for (const Customer& c : page) {
            customers.beginRow();
            customers.addCell(QString::number(c.id.value_or(0)));
            customers.addCell(QStringView(c.firstContactDate).left(10)); // the date only
            for (const QString* text : {&c.countryRegion, &c.industry, &c.customerQuality, &c.companyName,
                                        &c.contactName, &c.phone, &c.address, &c.email, &c.wechatWhatsapp, &c.source,
                                        &c.followupProgress, &c.notes})
                customers.addCell(*text);
            customers.addCell(customerStatusText(c.status));
            for (const QString* text : {&c.dealSubject, &c.contractNo, &c.filesFolderPath, &c.createdAt, &c.updatedAt})
                customers.addCell(*text);
            customers.endRow();
        }
        done += int(page.size());
        if (progress)
            progress(QStringLiteral("正在读取客户…"), done, total);
        return true;
    });
    if (!read) {
        setErrorText(error, QStringLiteral("读取客户失败"));
        return false;
    }

    if (progress)
        progress(QStringLiteral("正在读取跟进记录…"), 0, 0);
    XlsxSheetXml followups;
    followups.addRow(QStringList{QStringLiteral("跟进ID"),     QStringLiteral("客户ID"),   QStringLiteral("跟进时间"),
                                 QStringLiteral("跟进方式"),   QStringLiteral("跟进内容"),
                                 QStringLiteral("下次回访时间"), QStringLiteral("创建时间"), QStringLiteral("更新时间")});
    if (!appendFollowupRows(context.db->handle(), followups, error))
        return false;
    if (progress)
        progress(QStringLiteral("正在写入 Excel…"), 0, 0);
    return XlsxWriter::writeWorkbook(path, {QStringLiteral("客户"), QStringLiteral("跟进记录")},
                                     {customers.take(), followups.take()}, error);
}

} // namespace tavrin
