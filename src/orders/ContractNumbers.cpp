/*
 * Builds contract numbers from prefix, date, middle and zero-padded sequence, and works out the
 * next sequence from the numbers already in the orders table. The pattern, the mode and a counter
 * are kept in the settings. In global mode one sequence runs across all dates: a proposal takes
 * the higher of the counter and the highest used sequence plus one, and commitContractNumber later
 * moves the counter on. In per_date mode the counter plays no part, and the sequence follows the
 * numbers that carry the date in question. A pattern can also be derived from an example number or
 * a typed template.
 */
#include "orders/ContractNumbers.h"

#include "orders/OrdersLog.h"
#include "storage/SettingsService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <ctime>

namespace tavrin {

namespace {

const QString kPatternKey = QStringLiteral("order_contract_pattern_v1");
const QString kModeKey = QStringLiteral("contract_seq_mode");
const QString kNextKey = QStringLiteral("contract_seq_next");

// A width of 1 becomes 2 and 12 becomes 8. The upper bound stays below kMaxSequenceDigits, so the
// digit ranges built in SequenceReader remain valid even with one added to the width.
int clampWidth(int w)
{
    return qBound(2, w, 8);
}

// The date part through the C library's strftime, so every conversion follows the standard.
QString strftimeDate(const QString& format, const QDateTime& dt)
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0, while QDate gives the full year and months from
    // 1.
    tm.tm_year = dt.date().year() - 1900;
    tm.tm_mon = dt.date().month() - 1;
    tm.tm_mday = dt.date().day();
    tm.tm_hour = dt.time().hour();
    tm.tm_min = dt.time().minute();
    tm.tm_sec = dt.time().second();
    // Qt numbers Monday 1 to Sunday 7, but tm wants Sunday as 0: 7 % 7 gives 0 and the other days
    // keep their number.
    tm.tm_wday = dt.date().dayOfWeek() % 7;
    tm.tm_yday = dt.date().dayOfYear() - 1;
    tm.tm_isdst = -1;
    char buffer[256];
    const QByteArray fmt = format.toUtf8();
    const size_t n = std::strftime(buffer, sizeof buffer, fmt.constData(), &tm);
    return QString::fromUtf8(buffer, int(n));
}

// strftime yields nothing when the result is empty or does not fit the buffer; the number then
// carries yyyyMMdd instead of losing its date.
QString datePart(const ContractNumberPattern& p, const QDateTime& dt)
{
    const QString d = strftimeDate(p.dateStrftime, dt);
    return d.isEmpty() ? dt.date().toString(QStringLiteral("yyyyMMdd")) : d;
}

// A failed query returns the same empty list as a book without numbers, so callers find a highest
// sequence of 0 in both cases.
QStringList usedContractNumbers(QSqlDatabase db)
{
    QStringList numbers;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT contract_no FROM orders WHERE IFNULL(contract_no,'') <> ''")))
        return numbers;
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

// Sequences are read up to nine digits, so that the next one (one more) still fits an int.
constexpr int kMaxSequenceDigits = 9;

// The date part of a number as a regular expression: each conversion its digits, the rest as typed.
QString dateExpression(const QString& strftime)
{
    QString out;
    for (qsizetype i = 0; i < strftime.size(); ++i) {
        const QChar c = strftime.at(i);
        // A percent sign at the very end has no conversion after it and counts as typed text.
        // Escaping keeps a typed "." from matching any character.
        if (c != QLatin1Char('%') || i + 1 >= strftime.size()) {
            out += QRegularExpression::escape(QString(c));
            continue;
        }
        // "%Y%m" becomes [0-9]{4}[0-9]{2}. Conversions not listed here may print text of varying
        // length, so they match lazily.
        const QChar conversion = strftime.at(++i);
        if (conversion == QLatin1Char('Y'))
            out += QStringLiteral("[0-9]{4}");
        else if (QStringLiteral("ymdHMS").contains(conversion))
            out += QStringLiteral("[0-9]{2}");
        else if (conversion == QLatin1Char('%'))
            out += QStringLiteral("%");
        else
            out += QStringLiteral(".*?");
    }
    return out;
}

// The sequence at the end of a number, read in full when it outgrew the width ("-1000" after
// "-999"), or the same numbers would be proposed again: in a number of the pattern's own form,
// or in digits that follow a separator after other digits (an older form). Anything else is
// read as trailingSequenceNumber reads it. The expressions are compiled once for a whole scan.
class SequenceReader
{
public:
    // datePart is inserted unescaped because it already is an expression: dateExpression for any
    // date, or one escaped day. The pattern must be normalized first, since its width sets the
    // digit ranges.
    SequenceReader(const ContractNumberPattern& pattern, const QString& datePart)
        : own_(QStringLiteral("^%1%2%3([0-9]{%4,%5})$")
                   .arg(QRegularExpression::escape(pattern.prefix), datePart, QRegularExpression::escape(pattern.middle))
                   .arg(pattern.seqWidth)
                   .arg(kMaxSequenceDigits))
        , older_(QStringLiteral("[0-9][^0-9]+([0-9]{%1,%2})$").arg(pattern.seqWidth + 1).arg(kMaxSequenceDigits))
        , trailingWidth_(QStringLiteral("([0-9]{%1})$").arg(pattern.seqWidth))
        , trailingAny_(QStringLiteral("([0-9]{2,8})$"))
        , width_(pattern.seqWidth)
    {
    }

    int read(const QString& number) const
    {
        const QString t = number.trimmed();
        // With prefix HT, a YYYYMMDD date, middle "-" and width 3, HT20240501-1000 gives 1000; its
        // last three digits alone would give 0.
        QRegularExpressionMatch m = own_.match(t);
        if (m.hasMatch())
            return m.captured(1).toInt();
        // Needs at least one digit more than the width: at width 3, A2023/1234 gives 1234. Endings
        // of just the width are left to the steps below.
        m = older_.match(t);
        if (m.hasMatch())
            return m.captured(1).toInt();
        // As trailingSequenceNumber.
        if (t.isEmpty())
            return 0;
        if (width_ >= 2) {
            m = trailingWidth_.match(t);
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
        // Takes endings shorter than the width: A-12 at width 3 gives 12. Without two digits at
        // the end the result is 0, which cannot raise a highest value.
        m = trailingAny_.match(t);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

private:
    QRegularExpression own_;
    QRegularExpression older_;
    QRegularExpression trailingWidth_;
    QRegularExpression trailingAny_;
    int width_;
};

// Compiles all expressions for a single number; a loop over many should keep one SequenceReader
// instead.
int sequenceOf(const QString& number, const ContractNumberPattern& pattern, const QString& datePart)
{
    return SequenceReader(pattern, datePart).read(number);
}

// The date fields keep the struct's defaults. A null middle has to become empty here, or
// normalizeContractPattern would put in a "-" that the example did not have.
ContractNumberPattern patternWith(const QString& prefix, const QString& middle, int width)
{
    ContractNumberPattern p;
    p.prefix = prefix;
    p.middle = middle.isNull() ? QStringLiteral("") : middle;
    p.seqWidth = width;
    p.templateText = contractPatternTemplate(p);
    return normalizeContractPattern(p);
}

} // namespace

QList<ContractDateToken> contractDateTokens()
{
    // parseContractTemplate takes the first token it finds in the text, so a token must stand
    // before the shorter ones it contains. With YYYY first, YYYYMMDD would be read as a bare year
    // followed by typed text.
    return {{QStringLiteral("YYYYMMDD"), QStringLiteral("%Y%m%d")}, {QStringLiteral("YYYY-MM-DD"), QStringLiteral("%Y-%m-%d")},
            {QStringLiteral("YYYY/MM/DD"), QStringLiteral("%Y/%m/%d")}, {QStringLiteral("YYMMDD"), QStringLiteral("%y%m%d")},
            {QStringLiteral("YYYYMM"), QStringLiteral("%Y%m")}, {QStringLiteral("YYMM"), QStringLiteral("%y%m")},
            {QStringLiteral("YYYY"), QStringLiteral("%Y")}, {QStringLiteral("YY"), QStringLiteral("%y")}};
}

// Fills the gaps in a pattern; normalizing the result again changes nothing. A date format or
// template that is already given is kept, even if it does not match the token.
ContractNumberPattern normalizeContractPattern(const ContractNumberPattern& in)
{
    ContractNumberPattern p;
    p.prefix = in.prefix.isNull() ? QStringLiteral("") : in.prefix;
    // Null and empty differ: null means not given and becomes "-", while empty means the sequence
    // follows the date directly.
    p.middle = in.middle.isNull() ? QStringLiteral("-") : in.middle;
    p.dateToken = in.dateToken.trimmed().toUpper();
    if (p.dateToken.isEmpty())
        p.dateToken = QStringLiteral("YYYYMMDD");
    p.dateStrftime = in.dateStrftime.trimmed();
    if (p.dateStrftime.isEmpty()) {
        // Stays in place when the token is not in the list.
        p.dateStrftime = QStringLiteral("%Y%m%d");
        for (const ContractDateToken& row : contractDateTokens()) {
            if (row.token == p.dateToken) {
                p.dateStrftime = row.strftime;
                break;
            }
        }
    }
    // Zero or less counts as not set and becomes 3 before the bounds apply.
    p.seqWidth = clampWidth(in.seqWidth > 0 ? in.seqWidth : 3);
    p.templateText = in.templateText.trimmed();
    if (p.templateText.isEmpty())
        p.templateText = contractPatternTemplate(p);
    return p;
}

QString contractPatternTemplate(const ContractNumberPattern& p)
{
    const QString token = p.dateToken.isEmpty() ? QStringLiteral("YYYYMMDD") : p.dateToken;
    // Prefix HT, token YYYYMMDD, middle "-" and width 3 give HTYYYYMMDD-XXX.
    return p.prefix + token + p.middle + QString(clampWidth(p.seqWidth), QLatin1Char('X'));
}

ContractNumberPattern loadContractNumberPattern(const SettingsService& settings)
{
    ContractNumberPattern p;
    const QString raw = settings.getString(kPatternKey).value_or(QString());
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8());
    // Blank text, broken JSON and JSON that is not an object all lead to the default pattern.
    if (raw.trimmed().isEmpty() || !doc.isObject())
        return normalizeContractPattern(p);
    const QJsonObject o = doc.object();
    // Missing keys keep their field's default; a present middle may be empty.
    p.prefix = o.value(QStringLiteral("prefix")).toString();
    if (o.contains(QStringLiteral("middle")))
    {
        p.middle = o.value(QStringLiteral("middle")).toString();
        if (p.middle.isNull())
            p.middle = QStringLiteral(""); // a stored empty middle stays empty
    }
    p.dateToken = o.value(QStringLiteral("date_token")).toString();
    p.dateStrftime = o.value(QStringLiteral("date_strftime")).toString();
    // A value that is not a number reads as 0, which normalizing turns into 3.
    p.seqWidth = o.contains(QStringLiteral("seq_width")) ? o.value(QStringLiteral("seq_width")).toInt() : 3;
    p.templateText = o.value(QStringLiteral("template")).toString();
    return normalizeContractPattern(p);
}

// The pattern is normalized before it is written, so the stored object has every key filled in. A
// failed write is only logged; the caller is not told.
void saveContractNumberPattern(SettingsService& settings, const ContractNumberPattern& pattern)
{
    const ContractNumberPattern p = normalizeContractPattern(pattern);
    QJsonObject o;
    o.insert(QStringLiteral("date_strftime"), p.dateStrftime);
    o.insert(QStringLiteral("date_token"), p.dateToken);
    o.insert(QStringLiteral("middle"), p.middle);
    o.insert(QStringLiteral("prefix"), p.prefix);
    o.insert(QStringLiteral("seq_width"), p.seqWidth);
    o.insert(QStringLiteral("template"), p.templateText);
    if (!settings.setString(kPatternKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))))
        qCWarning(lcOrders) << "contract number pattern not stored";
}

QString formatContractNumber(const ContractNumberPattern& pattern, const QDateTime& dateTime, int sequence)
{
    const ContractNumberPattern p = normalizeContractPattern(pattern);
    // Padding adds zeros but does not cut: at width 3, 7 becomes 007 and 1000 stays 1000. A
    // sequence below 1 is written as 1.
    const QString seq = QString::number(qMax(sequence, 1)).rightJustified(p.seqWidth, QLatin1Char('0'));
    return p.prefix + datePart(p, dateTime) + p.middle + seq;
}

int trailingSequenceNumber(const QString& text, int width)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Exactly the last width digits are taken, even from a longer run: HT20240501-007 at width 3
    // gives 7. A width below 2 goes straight to the general form below.
    if (width >= 2) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9]{%1})$").arg(width)).match(t);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9]{2,8})$")).match(t);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString contractSequenceMode(const SettingsService& settings)
{
    const QString mode = settings.getString(kModeKey).value_or(QString()).trimmed();
    // A stored "manual" behaves as per_date; blank or unknown text means global.
    if (mode == QLatin1String("per_date") || mode == QLatin1String("manual"))
        return QStringLiteral("per_date");
    return QStringLiteral("global");
}

void setContractSequenceMode(SettingsService& settings, const QString& mode)
{
    // Only the exact text per_date selects that mode; any other argument is stored as global.
    if (!settings.setString(kModeKey, mode == QLatin1String("per_date") ? QStringLiteral("per_date") : QStringLiteral("global")))
        qCWarning(lcOrders) << "contract sequence mode not stored";
}

// A missing, unreadable or non-positive counter reads as 1, so callers compare it with the numbers
// in use.
int contractSequenceNext(const SettingsService& settings)
{
    bool ok = false;
    const int n = settings.getString(kNextKey).value_or(QString()).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 1;
}

void setContractSequenceNext(SettingsService& settings, int next)
{
    // Not stored, the next proposal still reads past the numbers in use.
    if (!settings.setString(kNextKey, QString::number(next < 2 ? 1 : next)))
        qCWarning(lcOrders) << "next contract sequence not stored:" << next;
}

// The date is matched by its form, not its value, so numbers of all dates count. Returns 0 when no
// number has a readable sequence.
int maxUsedContractSequence(QSqlDatabase db, const ContractNumberPattern& pattern)
{
    const ContractNumberPattern p = normalizeContractPattern(pattern);
    const SequenceReader reader(p, dateExpression(p.dateStrftime));
    int highest = 0;
    for (const QString& number : usedContractNumbers(db))
        highest = qMax(highest, reader.read(number));
    return highest;
}

// Seeds the counter once from the book: with 41 as the highest sequence it stores 42. A counter
// that already has text is left alone, so this can be called before each use.
void ensureContractSequence(QSqlDatabase db, SettingsService& settings)
{
    if (!settings.getString(kNextKey).value_or(QString()).trimmed().isEmpty())
        return;
    setContractSequenceNext(settings, maxUsedContractSequence(db, loadContractNumberPattern(settings)) + 1);
}

// Proposes a number without reserving it: the counter moves on only in commitContractNumber, so
// two calls without an order saved or a number committed in between can return the same one.
QString generateContractNumber(QSqlDatabase db, SettingsService& settings, const QString& orderTimeText, const QDateTime& nowArg)
{
    const ContractNumberPattern pattern = loadContractNumberPattern(settings);
    const QDateTime now = nowArg.isValid() ? nowArg : QDateTime::currentDateTime();
    const QDateTime orderTime = parseOrderTime(orderTimeText);
    if (contractSequenceMode(settings) == QLatin1String("global")) {
        ensureContractSequence(db, settings);
        // The counter may lag behind numbers already in the orders, and may be ahead of them; the
        // higher value wins. The number carries the current date here, not the order's.
        const int sequence = qMax(contractSequenceNext(settings), maxUsedContractSequence(db, pattern) + 1);
        return formatContractNumber(pattern, now, sequence);
    }
    // From here the order's own date counts. With HT20240501-001 and HT20240501-002 in use, an
    // order of that day gets 003, and HT20240502-009 has no influence.
    const QString day = datePart(pattern, orderTime);
    const SequenceReader reader(pattern, QRegularExpression::escape(day));
    int highest = 0;
    for (const QString& number : usedContractNumbers(db)) {
        const QString t = number.trimmed();
        // A number counts when it contains the day anywhere, whatever its prefix, so older forms
        // of the same date are included.
        if (t.contains(day))
            highest = qMax(highest, reader.read(t));
    }
    return formatContractNumber(pattern, orderTime, highest + 1);
}

void commitContractNumber(QSqlDatabase db, SettingsService& settings, const QString& contractNo)
{
    Q_UNUSED(db);
    if (contractSequenceMode(settings) != QLatin1String("global"))
        return;
    const ContractNumberPattern pattern = loadContractNumberPattern(settings);
    const int s = sequenceOf(contractNo, pattern, dateExpression(pattern.dateStrftime));
    // The counter only moves forward: at 12, committing sequence 15 stores 16, while committing 7
    // changes nothing. A sequence of 0 means none could be read.
    if (s > 0 && s >= contractSequenceNext(settings))
        setContractSequenceNext(settings, s + 1);
}

// Takes the pattern from the given number only while none is stored. A number that
// parseContractExample cannot split leaves the setting blank, so a later one can still supply it.
void learnContractPatternIfUnset(SettingsService& settings, const QString& contractNo)
{
    if (!settings.getString(kPatternKey).value_or(QString()).trimmed().isEmpty())
        return;
    if (const std::optional<ContractNumberPattern> p = parseContractExample(contractNo))
        saveContractNumberPattern(settings, *p);
}

std::optional<ContractNumberPattern> parseContractExample(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // HT20240501-007 splits into prefix HT, middle "-" and width 3. The lazy prefix stops at the
    // first eight digits that allow a match; whether they form a real date is not checked.
    QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.*?)([0-9]{8})(.*?)([0-9]{3})$")).match(t);
    if (m.hasMatch())
        return patternWith(m.captured(1), m.captured(3), int(m.captured(4).size()));
    // Without eight date digits, everything before the last three becomes the prefix: AB007 gives
    // prefix AB. The resulting pattern still has a date part.
    m = QRegularExpression(QStringLiteral("^(.*?)([0-9]{3})$")).match(t);
    if (m.hasMatch())
        return patternWith(m.captured(1), QStringLiteral(""), 3);
    return std::nullopt;
}

std::optional<ContractNumberPattern> parseContractTemplate(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const QString upper = typed.toUpper();
    for (const ContractDateToken& row : contractDateTokens()) {
        // The search runs on the upper-case copy, but prefix and middle are cut from the typed
        // text to keep their case.
        const qsizetype at = upper.indexOf(row.token);
        if (at < 0)
            continue;
        const QString rest = typed.mid(at + row.token.size());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("([X#]{2,})\\s*$"), QRegularExpression::CaseInsensitiveOption).match(rest);
        // "HT-yyyymmdd-xxx" gives prefix "HT-", middle "-" and width 3. Without at least two X or
        // # at the end the template is rejected, and shorter tokens are not tried.
        if (!m.hasMatch())
            return std::nullopt;
        ContractNumberPattern p;
        p.prefix = typed.left(at);
        p.middle = rest.left(m.capturedStart(1));
        if (p.middle.isNull())
            p.middle = QStringLiteral("");
        p.seqWidth = clampWidth(int(m.captured(1).size()));
        p.dateToken = row.token;
        p.dateStrftime = row.strftime;
        p.templateText = contractPatternTemplate(p);
        return normalizeContractPattern(p);
    }
    return std::nullopt;
}

// Tries ISO first, then the plain date and time form. Unreadable text gives the current time, so
// the result is valid in every case.
QDateTime parseOrderTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        // When only the first ten characters are readable as a date, the order counts as midnight
        // of that day.
        const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            dt = QDateTime(day, QTime(0, 0));
    }
    return dt.isValid() ? dt : QDateTime::currentDateTime();
}

// Shows what the next number would look like at the given time, or at the current time if that is
// invalid. In global mode it may write the counter, because ensureContractSequence seeds a blank
// one.
ContractNumberPreview previewContractNumbers(QSqlDatabase db, SettingsService& settings, const QDateTime& nowArg)
{
    const QDateTime now = nowArg.isValid() ? nowArg : QDateTime::currentDateTime();
    ContractNumberPreview preview;
    preview.mode = contractSequenceMode(settings);
    const ContractNumberPattern pattern = loadContractNumberPattern(settings);
    preview.width = clampWidth(pattern.seqWidth);
    preview.templateText = contractPatternTemplate(pattern);
    if (preview.mode == QLatin1String("global")) {
        ensureContractSequence(db, settings);
        preview.highestUsed = maxUsedContractSequence(db, pattern);
        preview.nextSequence = qMax(contractSequenceNext(settings), preview.highestUsed + 1);
    } else {
        // Only numbers made up of exactly this prefix, this day and this middle count, with up to
        // nine digits so that the conversion fits an int.
        const QRegularExpression exact(QStringLiteral("^%1%2%3([0-9]{%4,%5})$")
                                           .arg(QRegularExpression::escape(pattern.prefix),
                                                QRegularExpression::escape(datePart(pattern, now)),
                                                QRegularExpression::escape(pattern.middle), QString::number(preview.width),
                                                QString::number(kMaxSequenceDigits)));
        for (const QString& number : usedContractNumbers(db)) {
            const QRegularExpressionMatch m = exact.match(number.trimmed());
            if (m.hasMatch())
                preview.highestUsed = qMax(preview.highestUsed, m.captured(1).toInt());
        }
        preview.nextSequence = preview.highestUsed + 1;
    }
    preview.nextNumber = formatContractNumber(pattern, now, preview.nextSequence);
    return preview;
}

QList<RecentContractNumber> recentContractNumbers(QSqlDatabase db, int limit)
{
    QList<RecentContractNumber> list;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT o.contract_no, o.order_time, o.subject, c.company_name FROM orders o "
                             "JOIN customers c ON c.id = o.customer_id WHERE IFNULL(o.contract_no,'') <> '' "
                             "ORDER BY o.id DESC LIMIT ?"));
    // Zero or a negative limit still asks for one row.
    q.addBindValue(limit < 2 ? 1 : limit);
    if (!q.exec())
        return list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    // The query has to sort newest first for LIMIT to keep the latest orders; reversing then hands
    // them out from oldest to newest.
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace tavrin
