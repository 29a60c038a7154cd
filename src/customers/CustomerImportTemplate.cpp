/*
 * Builds the sample CSV that shows users how to lay out an import, and writes it to disk as one
 * block of bytes.
 */
#include "customers/CustomerImportTemplate.h"

#include "common/SafeFileWriter.h"

#include <QStringList>

namespace tavrin {

QByteArray customerImportTemplateCsv()
{
    // The importer finds columns by header text, not position, so a heading changed here must
    // still be one it recognises.
    const QStringList header{
        QStringLiteral("公司名称"), QStringLiteral("联系人"),   QStringLiteral("联系电话"), QStringLiteral("客户邮箱"),
        QStringLiteral("是否加微信"), QStringLiteral("客户地址"), QStringLiteral("国家/地区"), QStringLiteral("所属行业"),
        QStringLiteral("客户质量"), QStringLiteral("客户来源"), QStringLiteral("跟进进度"), QStringLiteral("备注"),
    };
    // Pairs with the header by position: twelve texts each, in the same order.
    const QStringList sample{
        QStringLiteral("示例公司有限公司"), QStringLiteral("张三"), QStringLiteral("13800000000"),
        QStringLiteral("zhangsan@example.com"), QStringLiteral("是"), QStringLiteral("示例地址"),
        QStringLiteral("中国"), QStringLiteral("包装机械"), QStringLiteral("A"), QStringLiteral("展会"),
        // A full-width comma, so the field needs no quotes.
        QStringLiteral("初次沟通，客户关注设备价格。"), QStringLiteral("这里填写备注"),
    };
    // The byte-order mark lets spreadsheet programs such as Excel read the Chinese text as UTF-8.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += header.join(QLatin1Char(',')).toUtf8() + '\n';
    bytes += sample.join(QLatin1Char(',')).toUtf8() + '\n';
    return bytes;
}

bool writeCustomerImportTemplate(const QString& path, QString* error)
{
    return writeFileSafely(path, customerImportTemplateCsv(), error);
}

} // namespace tavrin
