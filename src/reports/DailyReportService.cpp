/*
 * Builds the plain-text daily and period reports from the customer, follow-up and order tables,
 * and finds the dates whose reports may match a keyword. Each section is queried into a list of
 * unnumbered lines; the report methods then append the user's own lines, number the result and
 * join it under fixed headings. The full flag overrides the include options. A failed query only
 * leaves its lines out, so a report is still produced. Apart from the database handle the methods
 * share no state, and they can be called in any order.
 */
#include "reports/DailyReportService.h"

#include "common/MoneyUnit.h"
#include "reports/ReportQuery.h"
#include "reports/ReportText.h"
#include "storage/OrdersService.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace tavrin {

namespace {

// The period reports put their own text after a customer label, so the full-width colon that
// customerLabel adds must come off first. A label without one is returned as it is.
QString withoutClosingColon(const QString& label)
{
    return label.endsWith(QStringLiteral("：")) ? label.left(label.size() - 1) : label;
}

// NULL and non-numeric text convert to 0 and so count as not set.
bool flagSet(const QVariant& v)
{
    return v.toLongLong() != 0;
}

} // namespace

// With company "A", contact "B" and region "C", full gives "A-B / C：", while the default options
// give just "C：". When nothing is selected, or the selected fields are blank, the result is empty
// without a colon, and callers can put their text directly after it. A shown name is never blank,
// because an empty company gets a substitute.
QString DailyReportService::customerLabel(const QString& company, const QString& contact, const QString& region,
                                          const QString& industry, bool full, const DailyReportOptions& options)
{
    QString name = company.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("未命名客户");
    QStringList parts;
    if (full || options.includeName)
        parts << (contact.trimmed().isEmpty() ? name : name + QStringLiteral("-") + contact.trimmed());
    if ((full || options.includeRegion) && !region.trimmed().isEmpty())
        parts << region.trimmed();
    if ((full || options.includeIndustry) && !industry.trimmed().isEmpty())
        parts << industry.trimmed();
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(" / ")) + QStringLiteral("：");
}

double DailyReportService::monthDealTotal(const QDate& date) const
{
    // The month key is year and month only, so any day in May 2024 asks for "2024-05".
    return OrdersService(db_).monthTotal(date.toString(QStringLiteral("yyyy-MM")));
}

double DailyReportService::totalDealAmount() const
{
    return OrdersService(db_).totalAmount();
}

QString DailyReportService::figuresLine(const QDate& monthOf, const DailyReportOptions& options) const
{
    // Both sums come from the database first; the optional overrides are then applied to the month
    // and the total separately, so one can be set without the other.
    const double month = applyDealOverride(monthDealTotal(monthOf), options.monthOverride);
    const double total = applyDealOverride(totalDealAmount(), options.totalOverride);
    return QStringLiteral("年销售目标：%1，本月成交：%2，累计成交：%3")
        .arg(MoneyUnit::formatAmount(options.targetYuan, options.unit), MoneyUnit::formatAmount(month, options.unit),
             MoneyUnit::formatAmount(total, options.unit));
}

QStringList DailyReportService::workLines(const QDate& date, bool full, const DailyReportOptions& options) const
{
    QStringList lines;
    const QString d = reportDay(date);
    QSqlQuery q(db_);
    // A follow-up belongs to the day if it took place or was entered then. One held on 3 May but
    // entered on 5 May appears in both reports. Sorting uses the entry time when that falls on the
    // day, else the follow-up time, and the id settles ties. The day is bound three times, once
    // for each placeholder.
    if (runReportQuery(q,
            QStringLiteral("SELECT c.company_name, c.contact_name, c.country_region, c.industry, f.content,"
                           " f.followup_time, f.created_at FROM followups f JOIN customers c ON c.id = f.customer_id"
                           " WHERE SUBSTR(f.followup_time,1,10)=? OR SUBSTR(IFNULL(f.created_at,''),1,10)=?"
                           " ORDER BY CASE WHEN SUBSTR(IFNULL(f.created_at,''),1,10)=? THEN f.created_at"
                           " ELSE f.followup_time END ASC, f.id ASC"),
            {d, d, d})) {
        while (q.next()) {
            // simplified() folds line breaks and runs of spaces, which keeps each follow-up on a
            // single report line.
            QString content = q.value(4).toString().simplified();
            if (!full)
                content = elideText(content, 140);
            if (content.isEmpty())
                content = QStringLiteral("已完成沟通。");
            lines << customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(), full, options)
                         + content;
        }
    }
    // New customers follow the follow-ups in the same list, so they are numbered on from them.
    // This step runs even if the query above failed.
    if (!(full || options.includeNewCustomers))
        return lines;
    if (runReportQuery(q,
            QStringLiteral("SELECT company_name, contact_name, country_region, industry, source, customer_quality,"
                           " first_contact_date FROM customers WHERE SUBSTR(created_at,1,10)=? ORDER BY company_name ASC"),
            {d})) {
        QSet<QString> seen;
        while (q.next()) {
            // Customers equal in company, contact, region and industry are listed once, with the
            // details of the first row. The unit separator between the fields keeps "ab" + "c"
            // apart from "a" + "bc".
            const QString key = QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString()}
                                    .join(QChar(0x1F));
            if (seen.contains(key))
                continue;
            seen.insert(key);
            QStringList details;
            if (!q.value(4).toString().trimmed().isEmpty())
                details << QStringLiteral("来源：%1").arg(q.value(4).toString().trimmed());
            if (!q.value(5).toString().trimmed().isEmpty())
                details << QStringLiteral("质量：%1").arg(q.value(5).toString().trimmed());
            if (!q.value(6).toString().trimmed().isEmpty())
                details << QStringLiteral("初次联系：%1").arg(q.value(6).toString().trimmed());
            // Only filled fields are listed, and the brackets disappear when there are none.
            // Source "X" and quality "B" give "（来源：X，质量：B）".
            const QString detailText =
                details.isEmpty() ? QString() : QStringLiteral("（") + details.join(QStringLiteral("，")) + QStringLiteral("）");
            lines << customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(), full, options)
                         + QStringLiteral("当日新增客户资料录入") + detailText + QStringLiteral("。");
        }
    }
    return lines;
}

QStringList DailyReportService::orderLines(const QDate& date, const DailyReportOptions& options) const
{
    QStringList lines;
    QSqlQuery q(db_);
    // The values below are read by position, so the column list and the q.value() numbers must
    // change together. Note that the warranty amount is column 10, before the commissions at 11
    // and 12, although it is printed after them. Only the order time selects the day here.
    if (!runReportQuery(q,
             QStringLiteral("SELECT c.company_name, c.contact_name, c.country_region, c.industry, o.contract_no,"
                            " o.order_time, o.subject, o.amount_total, o.amount_received, o.amount_unreceived,"
                            " o.warranty_amount, o.commission_pre_tax, o.commission_post_tax, o.commission_paid,"
                            " o.invoice_issued, o.invoice_exempt, o.dispatch_scheduled, o.delivery_due_date,"
                            " o.warranty_due_date FROM orders o JOIN customers c ON c.id = o.customer_id"
                            " WHERE SUBSTR(o.order_time,1,10)=? ORDER BY o.order_time ASC, o.id ASC"),
             {reportDay(date)}))
        return lines;
    const QString& unit = options.unit;
    // Every amount goes through the same unit conversion; NULL becomes 0. The captured reference
    // stays valid because options outlives this call.
    auto money = [&unit](const QVariant& v) { return MoneyUnit::formatAmount(v.toDouble(), unit); };
    while (q.next()) {
        QStringList heading;
        if (!q.value(4).toString().trimmed().isEmpty())
            heading << q.value(4).toString().trimmed();
        if (!q.value(6).toString().trimmed().isEmpty())
            heading << q.value(6).toString().trimmed();
        const QString title = heading.isEmpty() ? QStringLiteral("订单") : heading.join(QStringLiteral(" / "));
        const QString time = q.value(5).toString().trimmed();
        // Sixteen characters reach to the minute: "2024-05-03 14:30:25" is shown as "2024-05-03
        // 14:30".
        const QString timePart = time.isEmpty() ? QString() : QStringLiteral("（") + time.left(16) + QStringLiteral("）");
        QStringList figures{QStringLiteral("总额") + money(q.value(7)), QStringLiteral("已收") + money(q.value(8))};
        // Amounts up to 0.01 count as nothing, which hides rounding remnants of floating-point
        // sums. The same limit applies to commission and warranty money below.
        if (q.value(9).toDouble() > 0.01)
            figures << QStringLiteral("未收") + money(q.value(9));
        // The pre-tax commission alone decides whether all three commission entries appear; the
        // post-tax amount and the paid flag are not tested.
        if (q.value(11).toDouble() > 0.01) {
            figures << QStringLiteral("税前佣金") + money(q.value(11)) << QStringLiteral("税后佣金") + money(q.value(12))
                    << (flagSet(q.value(13)) ? QStringLiteral("佣金已付") : QStringLiteral("佣金未付"));
        }
        if (q.value(10).toDouble() > 0.01)
            figures << QStringLiteral("质保金") + money(q.value(10));
        // Exemption is tested first, so an order marked both exempt and invoiced reads as exempt.
        figures << (flagSet(q.value(15))   ? QStringLiteral("未税无票")
                    : flagSet(q.value(14)) ? QStringLiteral("已开票")
                                           : QStringLiteral("未开票"));
        figures << (flagSet(q.value(16)) ? QStringLiteral("已安排发机") : QStringLiteral("未安排发机"));
        if (!q.value(17).toString().trimmed().isEmpty())
            figures << QStringLiteral("交付：%1").arg(q.value(17).toString().trimmed());
        if (!q.value(18).toString().trimmed().isEmpty())
            figures << QStringLiteral("质保到期：%1").arg(q.value(18).toString().trimmed());
        // full is passed as true whatever the options say, so an order line names its customer
        // even when names are switched off for the other sections.
        lines << customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), true, options)
                     + QStringLiteral("新增/更新订单：%1%2；%3").arg(title, timePart, figures.join(QStringLiteral("；")));
    }
    return lines;
}

QStringList DailyReportService::plannedVisitLines(const QDate& date, bool full, const DailyReportOptions& options) const
{
    // A visit day implies a non-blank visit time: stating it lets the index of planned visits
    // answer instead of a pass over every follow-up. The rows are the same.
    QStringList lines;
    QSqlQuery q(db_);
    if (!runReportQuery(q,
             QStringLiteral("SELECT c.company_name, c.contact_name, c.country_region, c.industry, f.next_visit_time,"
                            " f.content, f.method FROM followups f JOIN customers c ON c.id = f.customer_id"
                            " WHERE c.status <> 'blacklisted' AND TRIM(IFNULL(f.next_visit_time,'')) <> ''"
                            " AND SUBSTR(f.next_visit_time,1,10)=?"
                            " ORDER BY f.next_visit_time ASC, c.company_name ASC, f.id ASC"),
             {reportDay(date)}))
        return lines;
    QSet<QString> seen;
    while (q.next()) {
        // The same substitute name as in customerLabel, so an empty company and one of blanks
        // share a key.
        QString keyName = q.value(0).toString().trimmed();
        if (keyName.isEmpty())
            keyName = QStringLiteral("未命名客户");
        const QString contact = q.value(1).toString().trimmed();
        const QString time = q.value(4).toString().trimmed().left(16);
        // The time in the key is cut to the minute. Two follow-ups that plan a visit by the same
        // contact at 09:00:10 and 09:00:45 give one line, taken from the earlier one; 09:01 gives
        // another.
        const QString key = QStringList{keyName, contact, time}.join(QChar(0x1F));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QString content = q.value(5).toString().simplified();
        if (!full)
            content = elideText(content, 70);
        QStringList details;
        // The order of this list is the order in the brackets: time, method, content. Blank parts
        // are dropped so that no empty separators remain.
        for (const QString& part : {time, q.value(6).toString().trimmed(), content})
            if (!part.isEmpty())
                details << part;
        const QString detailText =
            details.isEmpty() ? QString() : QStringLiteral("（") + details.join(QStringLiteral("；")) + QStringLiteral("）");
        lines << customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), full, options)
                     + QStringLiteral("按计划跟进") + detailText;
    }
    return lines;
}

QString DailyReportService::dailyReport(const QDate& date, bool full, const DailyReportOptions& options) const
{
    const QString reporter = options.reporter.trimmed().isEmpty() ? QStringLiteral("XXX") : options.reporter.trimmed();
    QStringList work = workLines(date, full, options);
    // Orders appear only in the full report and come after the follow-ups and new customers,
    // before the user's own lines.
    if (full)
        work << orderLines(date, options);
    work << options.customToday;
    QStringList plan;
    // Tomorrow is the next calendar day, weekends included: a Friday report plans for Saturday.
    // The user's own plan lines are added even when this part is switched off.
    if (full || options.includeTomorrow)
        plan << plannedVisitLines(date.addDays(1), full, options);
    plan << options.customPlan;

    QStringList lines{QStringLiteral("%1-%2工作汇报").arg(date.toString(QStringLiteral("yyyy年MM月dd日")), reporter),
                      figuresLine(date, options), QStringLiteral("今日工作内容：")};
    // The placeholder already carries its "1.", so it must not pass through numberLines. It
    // appears only when the user's own lines are empty too.
    lines << (work.isEmpty() ? QStringList{QStringLiteral("1.（今日暂无跟进记录）")} : numberLines(work));
    lines << QStringLiteral("明天工作计划：");
    lines << (plan.isEmpty() ? QStringList{QStringLiteral("1.持续客户跟进与资源拓展。")} : numberLines(plan));
    return lines.join(QLatin1Char('\n'));
}

QStringList DailyReportService::periodWorkLines(const QDate& first, const QDate& last,
                                                const DailyReportOptions& options) const
{
    QStringList lines;
    // Times are compared as text, which follows time order because the year comes first. The
    // bounds take in the whole first and last day, down to the second.
    const QString start = reportDay(first) + QStringLiteral(" 00:00:00");
    const QString end = reportDay(last) + QStringLiteral(" 23:59:59");
    QSqlQuery q(db_);
    // One line per customer, busiest first. A follow-up matching by both its time and its entry
    // time is still one row and counts once. The latest time is that of the counted follow-ups and
    // can lie outside the period when a row matched by entry time. Both bounds are bound twice.
    if (!runReportQuery(q,
             QStringLiteral("SELECT c.company_name, c.contact_name, c.country_region, c.industry, COUNT(f.id) AS cnt,"
                            " MAX(f.followup_time) AS last_time FROM followups f JOIN customers c ON c.id = f.customer_id"
                            " WHERE f.followup_time BETWEEN ? AND ? OR IFNULL(f.created_at,'') BETWEEN ? AND ?"
                            " GROUP BY c.id ORDER BY cnt DESC, c.company_name ASC"),
             {start, end, start, end}))
        return lines;
    while (q.next()) {
        const QString label = customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString(), false, options);
        const QString count = q.value(4).toString();
        const QString latest = q.value(5).toString();
        // With label "C：" and three follow-ups the line starts "C：跟进3次"; with an empty label it
        // starts with the count, so no stray colon is left.
        lines << (label.isEmpty() ? QStringLiteral("%1次（最近：%2）").arg(count, latest)
                                  : withoutClosingColon(label) + QStringLiteral("：跟进%1次（最近：%2）").arg(count, latest));
    }
    return lines;
}

QStringList DailyReportService::periodPlanLines(const QDate& first, const QDate& last,
                                                const DailyReportOptions& options) const
{
    QStringList lines;
    QSqlQuery q(db_);
    // The period filter applies before grouping, so MIN gives each customer's first visit inside
    // the period, not an earlier one. Later visits of that customer in the period are not listed.
    if (!runReportQuery(q,
             QStringLiteral("SELECT c.company_name, c.contact_name, c.country_region, c.industry,"
                            " MIN(f.next_visit_time) AS nt FROM followups f JOIN customers c ON c.id = f.customer_id"
                            " WHERE c.status <> 'blacklisted' AND TRIM(IFNULL(f.next_visit_time,'')) <> ''"
                            " AND SUBSTR(f.next_visit_time,1,10) BETWEEN ? AND ?"
                            " GROUP BY c.id ORDER BY nt ASC, c.company_name ASC"),
             {reportDay(first), reportDay(last)}))
        return lines;
    while (q.next()) {
        const QString label = customerLabel(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString(), false, options);
        const QString next = q.value(4).toString();
        // Unlike the work lines, no colon is put back: "C：" becomes "C（2024-06-03 09:00）".
        lines << (label.isEmpty() ? QStringLiteral("按计划跟进（%1）").arg(next)
                                  : withoutClosingColon(label) + QStringLiteral("（%1）").arg(next));
    }
    return lines;
}

QString DailyReportService::periodReport(const QString& title, const QDate& first, const QDate& last,
                                         const QDate& today, const DailyReportOptions& options) const
{
    QStringList work = periodWorkLines(first, last, options);
    work << options.customToday;
    // The plan covers the period after the reported one, not the days left in it. The figures line
    // below uses today instead, so a year report made in May shows May as its month total.
    const QPair<QDate, QDate> next = followingPeriod(first, last);
    QStringList plan = periodPlanLines(next.first, next.second, options);
    plan << options.customPlan;
    QStringList lines{title, figuresLine(today, options), QStringLiteral("本期工作内容：")};
    lines << (work.isEmpty() ? QStringList{QStringLiteral("1.（本期暂无跟进记录）")} : numberLines(work));
    lines << QStringLiteral("下周期工作计划：");
    lines << (plan.isEmpty() ? QStringList{QStringLiteral("1.持续客户跟进与资源拓展。")} : numberLines(plan));
    return lines.join(QLatin1Char('\n'));
}

QPair<QDate, QDate> DailyReportService::weekRange(const QDate& today)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. Sunday 12 May 2024 goes back 6 days to 6
    // May, and the week ends on that same Sunday.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    return {monday, monday.addDays(6)};
}

QPair<QDate, QDate> DailyReportService::monthRange(const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    // Going back a day from the next month's first gives the right length for any month: February
    // 2024 ends on the 29th.
    return {first, first.addMonths(1).addDays(-1)};
}

QPair<QDate, QDate> DailyReportService::yearRange(const QDate& today)
{
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

QPair<QDate, QDate> DailyReportService::followingPeriod(const QDate& first, const QDate& last)
{
    // As many days after the period's last day as the period spans from first to last, so a
    // 31-day month is followed by 1 June to 1 July.
    const QDate nextFirst = last.addDays(1);
    return {nextFirst, nextFirst.addDays(first.daysTo(last))};
}

QList<QDate> DailyReportService::searchDates(const QString& keyword, const QString& customText,
                                             const QDate& today) const
{
    QSet<QDate> dates;
    const QString pattern = likeContainsPattern(keyword);
    // Each of the three queries has exactly six placeholders, so one list of six equal patterns
    // serves them all. A query that gains or loses a searched column needs its own list.
    QVariantList six;
    for (int i = 0; i < 6; ++i)
        six << pattern;
    QSqlQuery q(db_);
    // A hit yields up to three dates: the follow-up, its entry and the planned visit. The visit
    // matters because dailyReport lists it as the plan of the day before. The ESCAPE clause lets a
    // backslash make % and _ match literally.
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(f.followup_time,1,10), SUBSTR(IFNULL(f.created_at,''),1,10),"
                           " SUBSTR(IFNULL(f.next_visit_time,''),1,10) FROM followups f JOIN customers c"
                           " ON c.id = f.customer_id WHERE IFNULL(f.content,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(f.method,'') LIKE ? ESCAPE '\\' OR IFNULL(c.company_name,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(c.contact_name,'') LIKE ? ESCAPE '\\' OR IFNULL(c.country_region,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(c.industry,'') LIKE ? ESCAPE '\\'"),
            six))
        while (q.next())
            for (int i = 0; i < 3; ++i)
                addDateWithDayBefore(dates, q.value(i).toString());
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(created_at,1,10) FROM customers WHERE IFNULL(company_name,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(contact_name,'') LIKE ? ESCAPE '\\' OR IFNULL(country_region,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(industry,'') LIKE ? ESCAPE '\\' OR IFNULL(source,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(customer_quality,'') LIKE ? ESCAPE '\\'"),
            six))
        while (q.next())
            addDateWithDayBefore(dates, q.value(0).toString());
    if (runReportQuery(q,
            QStringLiteral("SELECT SUBSTR(o.order_time,1,10) FROM orders o JOIN customers c ON c.id = o.customer_id"
                           " WHERE IFNULL(o.contract_no,'') LIKE ? ESCAPE '\\' OR IFNULL(o.subject,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(c.company_name,'') LIKE ? ESCAPE '\\' OR IFNULL(c.contact_name,'') LIKE ? ESCAPE '\\'"
                           " OR IFNULL(c.country_region,'') LIKE ? ESCAPE '\\' OR IFNULL(c.industry,'') LIKE ? ESCAPE '\\'"),
            six))
        while (q.next())
            addDateWithDayBefore(dates, q.value(0).toString());
    // The user's own text has no date of its own, so a match counts for today. An empty keyword is
    // contained in any text and adds today as well.
    if (customText.contains(keyword, Qt::CaseInsensitive))
        dates.insert(today);
    // The set removes dates found more than once but has no order, so the newest-first order is
    // made here.
    QList<QDate> sorted(dates.cbegin(), dates.cend());
    std::sort(sorted.begin(), sorted.end(), std::greater<QDate>());
    return sorted;
}


} // namespace tavrin
