#include "common/DatabaseErrorText.h"

#include "common/ErrorText.h"

#include <QSqlError>

#include <array>

namespace tavrin {

namespace {

// SQLite's primary result codes of the failures a user can meet.
enum : int {
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoError = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADatabase = 26,
};

struct Failure
{
    int code;
    const char* driverText; // SQLite's own message for it
    const char* sentence;
};

const std::array<Failure, 8> kFailures{{
    {kReadOnly, "attempt to write a readonly database", "数据库文件是只读的，无法保存修改。"},
    {kFull, "database or disk is full", "磁盘空间已满，无法保存修改。"},
    // Held by another program or by this one's own sync: which is not known here.
    {kBusy, "database is locked", "数据库文件正被占用，请稍后再试。"},
    {kLocked, "database table is locked", "数据库文件正被占用，请稍后再试。"},
    // A removed stick or a dropped network folder, while the file is open.
    {kIoError, "disk I/O error", "读写数据库文件时出错，所在的磁盘或网络位置可能已断开。"},
    {kNotADatabase, "file is not a database", "该文件不是数据库文件，或已损坏。"},
    {kCorrupt, "database disk image is malformed", "数据库文件已损坏，无法读取。"},
    {kCantOpen, "unable to open database file", "无法打开数据库文件：文件或所在文件夹不存在、没有权限或是只读的。"},
}};

QString withSentence(const char* sentence, const QString& driverText)
{
    const QString said = QString::fromUtf8(sentence);
    const QString detail = driverText.trimmed();
    return detail.isEmpty() ? said : said + QStringLiteral("\n（") + detail + QStringLiteral("）");
}

const Failure* failureOfCode(int resultCode)
{
    // An extended code carries its primary code in the low byte.
    const int primary = resultCode & 0xff;
    for (const Failure& f : kFailures)
        if (f.code == primary)
            return &f;
    return nullptr;
}

const Failure* failureOfText(const QString& text)
{
    for (const Failure& f : kFailures)
        if (text.contains(QLatin1String(f.driverText), Qt::CaseInsensitive))
            return &f;
    return nullptr;
}

bool alreadySaid(const QString& text)
{
    for (const Failure& f : kFailures)
        if (text.startsWith(QString::fromUtf8(f.sentence)))
            return true;
    return false;
}

} // namespace

QString databaseErrorText(const QSqlError& error)
{
    bool hasCode = false;
    const int code = error.nativeErrorCode().trimmed().toInt(&hasCode);
    return hasCode ? databaseErrorText(code, error.text()) : databaseErrorText(error.text());
}

QString databaseErrorText(int resultCode, const QString& driverText)
{
    if (alreadySaid(driverText))
        return driverText;
    if (const Failure* f = failureOfCode(resultCode))
        return withSentence(f->sentence, driverText);
    return databaseErrorText(driverText);
}

QString databaseErrorText(const QString& driverText)
{
    if (alreadySaid(driverText))
        return driverText;
    if (const Failure* f = failureOfText(driverText))
        return withSentence(f->sentence, driverText);
    return driverText;
}

void setDatabaseError(QString* error, const QSqlError& sqlError)
{
    setErrorText(error, databaseErrorText(sqlError));
}

} // namespace tavrin
