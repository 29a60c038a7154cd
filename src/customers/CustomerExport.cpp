/*
 * Exports customers either as a filtered CSV file or as a workbook with all customers and all
 * follow-ups. The CSV export turns each page of customers into text and writes it to a QSaveFile,
 * which replaces the target only on commit. The workbook export builds both sheets in memory:
 * where a second connection can be opened, a worker thread reads the follow-ups while the calling
 * thread reads the customers. The two are joined before any result is checked, and the file is
 * written last.
 */
#include "customers/CustomerExport.h"

#include "app/AppContext.h"
#include "common/DatabaseErrorText.h"
#include "common/ErrorText.h"
#include "customers/CsvField.h"
#include "customers/CustomerColumns.h"
#include "customers/CustomerCsv.h"
#include "office/ParallelSlices.h"
#include "office/XlsxSheetXml.h"
#include "office/XlsxWriter.h"
#include "storage/SideReader.h"
#include "storage/SqliteHandle.h"
#include "storage/SqliteRow.h"

#include <QLocale>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <charconv>
#include <future>
#include <vector>

namespace tavrin {

namespace {

constexpr int kProgressEvery = 5000;
const QString kWriteFailed = QStringLiteral("无法写入文件。");

// Keeps the date of a text that starts with one in yyyy-mm-dd form. Shorter text comes back whole.
QString firstTen(const QString& text)
{
    return text.left(10);
}

// The order must match the titles of customerCsvHeader, since the two are tied by position alone.
QStringList csvFields(const Customer& c)
{
    return {c.companyName, c.contactName, c.phone, c.countryRegion, c.industry, customerStatusText(c.status),
            c.followupProgress, c.wechatWhatsapp, c.address, c.notes, firstTen(c.firstContactDate)};
}

} // namespace

// A false result can mean a failed read or a visit that asked to stop, so a caller whose visit may
// return false has to remember that itself.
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
    // Data goes to a temporary file until commit, so a failed export leaves an existing file at
    // path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorText(error, kWriteFailed);
        return false;
    }
    // Starts with the UTF-8 byte-order mark, by which spreadsheet programs recognise the encoding
    // of the Chinese text.
    QByteArray head("\xEF\xBB\xBF");
    head += customerCsvHeader().toUtf8();
    head += '\n';
    bool ok = file.write(head) == head.size();
    bool readFailed = false;
    int count = 0;
    if (ok) {
        // Remembers that the visit itself stopped the paging, so that a full disk is not reported
        // as a failed read.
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
                // The increment stands first in the condition so that rows are counted even when
                // there is no progress callback.
                if (++count % kProgressEvery == 0 && progress)
                    progress(QStringLiteral("正在导出客户…"), count, total);
            }
            const QByteArray bytes = text.toUtf8();
            // A short write counts as a failure too, and returning false ends the paging.
            writeFailed = file.write(bytes) != bytes.size();
            return !writeFailed;
        });
        readFailed = !ok && !writeFailed;
    }
    // commit is attempted only when all rows were written. If commit itself fails, readFailed is
    // still false and the write error is reported.
    if (!ok || !file.commit()) {
        file.cancelWriting();
        setErrorText(error, readFailed ? QStringLiteral("读取客户失败") : kWriteFailed);
        return false;
    }
    // Set on success only; after a failure the caller's value is unchanged.
    if (written)
        *written = count;
    return true;
}

namespace {

// Rows [0, count) built by addRow(part, row) on several threads and appended in order.
template <typename AddRow>
void appendRowsInSlices(XlsxSheetXml& sheet, qsizetype count, const AddRow& addRow)
{
    constexpr qsizetype kRowsPerSlice = 1024;
    const int slices = sliceCount(count, kRowsPerSlice);
    std::vector<XlsxSheetXml> parts;
    parts.reserve(size_t(slices));
    // Each part starts at the row number it will have in the finished sheet. The bounds count * i
    // / slices leave no gap or overlap: 10 rows in 3 slices give 0-2, 3-5 and 6-9.
    for (int i = 0; i < slices; ++i)
        parts.emplace_back(XlsxSheetXml::RowsOnly, sheet.nextRow() + count * i / slices);
    // Each slice writes to its own part only, so no lock is needed there, but addRow runs on
    // several threads at once and may only read what the slices share.
    runSlices(slices, [&](int i) {
        for (qsizetype row = count * i / slices; row < count * (i + 1) / slices; ++row)
            addRow(parts[size_t(i)], row);
    });
    for (XlsxSheetXml& part : parts)
        sheet.append(part);
}

// One value as QVariant::toString shows it, from SQLite's own bytes where it is text.
void addStoredCell(XlsxSheetXml& sheet, const SqliteRows& rows, qsizetype row, int column)
{
    const SqliteRows::Cell& cell = rows.cell(row, column);
    switch (cell.type) {
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        // The view points into the buffer of rows, so the text is not copied into a QString first.
        sheet.addCellUtf8(QByteArrayView(rows.bytes() + cell.offset, cell.size));
        break;
    case SQLITE_INTEGER: {
        // Even a 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run
        // out of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, cell.integer).ptr;
        sheet.addCellUtf8(QByteArrayView(digits, end - digits));
        break;
    }
    case SQLITE_NULL:
        sheet.addCellUtf8(QByteArrayView());
        break;
    default:
        // Floating-point values take the slower way through QVariant, which keeps their text the
        // same as in the Qt path.
        sheet.addCell(rows.row(row).value(column).toString());
        break;
    }
}

// The column order must match the titles of the follow-up sheet, and kFollowupColumns must equal
// the number of columns selected.
const QString kFollowupsSql = QStringLiteral("SELECT id,customer_id,followup_time,method,content,next_visit_time,"
                                             "created_at,updated_at FROM followups ORDER BY id ASC");
constexpr int kFollowupColumns = 8;

QString followupsFailed(const QString& why)
{
    return QStringLiteral("读取跟进记录失败：%1").arg(why);
}

// Every follow-up, oldest first, as rows of the sheet 跟进记录. The rows are copied out of
// SQLite a block at a time and turned into the sheet's text on several threads while SQLite
// steps through the next block.
bool appendFollowupRows(sqlite3* handle, XlsxSheetXml& sheet, QString* error)
{
    const QByteArray text = kFollowupsSql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        setErrorText(error, followupsFailed(sqliteErrorText(handle)));
        sqlite3_finalize(stmt);
        return false;
    }
    // filling takes rows from SQLite while the worker reads converting and writes converted. Those
    // two belong to the worker from the start of pending until its get returns.
    constexpr qsizetype kBlock = 16384;
    SqliteRows filling(kFollowupColumns);
    SqliteRows converting(kFollowupColumns);
    XlsxSheetXml converted(XlsxSheetXml::RowsOnly);
    std::future<void> pending;
    // Appends the block turned into text last, then starts on the rows filled since.
    auto nextBlock = [&](bool last) {
        if (pending.valid()) {
            pending.get();
            sheet.append(converted);
        }
        if (last)
            return;
        // Safe to swap only now, because the worker has finished with converting. The cleared
        // block is then filled again, so no more than two blocks of raw rows are held.
        std::swap(filling, converting);
        filling.clear();
        // The preceding block has already been appended, so nextRow gives the row number at which
        // this one begins.
        converted = XlsxSheetXml(XlsxSheetXml::RowsOnly, sheet.nextRow());
        pending = std::async(std::launch::async, [&] {
            appendRowsInSlices(converted, converting.size(), [&](XlsxSheetXml& part, qsizetype row) {
                part.beginRow();
                for (int c = 0; c < kFollowupColumns; ++c)
                    addStoredCell(part, converting, row, c);
                part.endRow();
            });
        });
    };
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        filling.append(stmt);
        if (filling.size() == kBlock)
            nextBlock(false);
    }
    // Hands over the rows of the last, partly filled block. After a read error they are dropped,
    // as the export fails anyway.
    if (rc == SQLITE_DONE)
        nextBlock(false);
    // Runs after an error as well: it waits for the worker, which refers to this function's local
    // variables.
    nextBlock(true);
    // The error text is taken before the statement is finalized, as later calls on the connection
    // can replace it.
    if (rc != SQLITE_DONE)
        setErrorText(error, followupsFailed(sqliteErrorText(handle)));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The same through Qt, for a connection that is no bare SQLite one.
bool appendFollowupRows(QSqlDatabase db, XlsxSheetXml& sheet, QString* error)
{
    if (sqlite3* handle = sqliteHandle(db))
        return appendFollowupRows(handle, sheet, error);
    QSqlQuery q(db);
    // Rows are read once from front to back, so Qt need not keep the earlier ones in memory.
    q.setForwardOnly(true);
    if (!q.exec(kFollowupsSql)) {
        setErrorText(error, followupsFailed(databaseErrorText(q.lastError())));
        return false;
    }
    while (q.next()) {
        sheet.beginRow();
        for (int i = 0; i < kFollowupColumns; ++i)
            sheet.addCell(q.value(i).toString());
        sheet.endRow();
    }
    // next returns false both at the end and on an error; lastError tells the two apart, so a
    // broken read does not pass for a complete sheet.
    if (q.lastError().isValid()) {
        setErrorText(error, followupsFailed(databaseErrorText(q.lastError())));
        return false;
    }
    return true;
}

} // namespace

bool exportCustomersWorkbook(AppContext& context, const QString& path, QString* error, const ExportProgress& progress)
{
    if (!context.customers || !context.db) {
        setErrorText(error, QStringLiteral("帐套未打开"));
        return false;
    }
    XlsxSheetXml customers;
    // The twenty titles follow the cells added per customer below: id, first contact date, twelve
    // texts, the status, then five more texts.
    customers.addRow(QStringList{
        QStringLiteral("客户ID"),   QStringLiteral("初次联系日期"), QStringLiteral("国家/地区"), QStringLiteral("所属行业"),
        QStringLiteral("客户质量"), QStringLiteral("公司名称"),     QStringLiteral("联系人"),    QStringLiteral("联系电话"),
        QStringLiteral("地址"),     QStringLiteral("客户邮箱"),     QStringLiteral("微信或即时通讯"),
        QStringLiteral("客户来源"), QStringLiteral("跟进进度"),     QStringLiteral("备注"),      QStringLiteral("客户状态"),
        QStringLiteral("成交标的"), QStringLiteral("合同编号"),     QStringLiteral("资料文件夹路径"),
        QStringLiteral("创建时间"), QStringLiteral("更新时间")});
    XlsxSheetXml followups;
    followups.addRow(QStringList{QStringLiteral("跟进ID"),     QStringLiteral("客户ID"),   QStringLiteral("跟进时间"),
                                 QStringLiteral("跟进方式"),   QStringLiteral("跟进内容"),
                                 QStringLiteral("下次回访时间"), QStringLiteral("创建时间"), QStringLiteral("更新时间")});
    // The follow-ups are read on a connection of their own while the customers are read here.
    QString followupError;
    const SideReader reader(context.db->handle());
    // While the worker runs, followups and followupError are its own and must not be touched here.
    // They are declared before this future, so if an exception leaves the function, the future is
    // destroyed first and waits for the worker.
    std::future<bool> followupsRead;
    if (reader.isValid())
        followupsRead = std::async(std::launch::async,
                                   [&] { return appendFollowupRows(reader.handle(), followups, &followupError); });

    CustomerQuery all;
    all.keyword.clear();
    all.status = QStringLiteral("all");
    int done = 0;
    const bool read = forEachCustomerPage(*context.customers, all, [&](const QList<Customer>& page, int total) {
        // Reserves once, before the first rows, using a rough 1200 per customer. A wrong guess
        // costs memory or regrowth, not correctness.
        if (done == 0)
            customers.reserve(qsizetype(total) * 1200);
        appendRowsInSlices(customers, page.size(), [&page](XlsxSheetXml& part, qsizetype row) {
            const Customer& c = page[row];
            part.beginRow();
            // A customer without an id is written with 0.
            part.addCell(QString::number(c.id.value_or(0)));
            part.addCell(QStringView(c.firstContactDate).left(10)); // the date only
            for (const QString* text : {&c.countryRegion, &c.industry, &c.customerQuality, &c.companyName,
                                        &c.contactName, &c.phone, &c.address, &c.email, &c.wechatWhatsapp, &c.source,
                                        &c.followupProgress, &c.notes})
                part.addCell(*text);
            part.addCell(customerStatusText(c.status));
            for (const QString* text : {&c.dealSubject, &c.contractNo, &c.filesFolderPath, &c.createdAt, &c.updatedAt})
                part.addCell(*text);
            part.endRow();
        });
        done += int(page.size());
        if (progress)
            progress(QStringLiteral("正在读取客户…"), done, total);
        return true;
    });
    if (progress)
        progress(QStringLiteral("正在读取跟进记录…"), 0, 0);
    bool followupsOk = false;
    // Collected before any return below, because the worker still writes to local variables. If
    // both reads fail, the customer error is the one reported.
    if (reader.isValid())
        followupsOk = followupsRead.get();
    if (!read) {
        setErrorText(error, QStringLiteral("读取客户失败"));
        return false;
    }
    // Without a second connection, the follow-ups are read on the main one, after the customer
    // pages are finished.
    if (!reader.isValid())
        followupsOk = appendFollowupRows(context.db->handle(), followups, &followupError);
    if (!followupsOk) {
        setErrorText(error, followupError);
        return false;
    }
    if (progress)
        progress(QStringLiteral("正在写入 Excel…"), 0, 0);
    // Names and sheets are paired by position. Nothing has been written to path before this call,
    // so the earlier failures leave no file behind.
    return XlsxWriter::writeWorkbook(path, {QStringLiteral("客户"), QStringLiteral("跟进记录")},
                                     {customers.take(), followups.take()}, error);
}

} // namespace tavrin
