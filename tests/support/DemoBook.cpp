/*
 * Turns a fixed table of customers into a filled book through the program's own services. Each
 * table row becomes a customer, then its follow-ups, then, for converted customers, its orders and
 * some work orders, as the later records need the id of the earlier one. The values not in the
 * table come from the row's position and today's date, so two runs on one day build the same data.
 * The first failed write ends the run, and rows already written are not undone here.
 */
#include "support/DemoBook.h"

#include "app/AppContext.h"
#include "shell/AccessGuard.h"

#include <QDate>
#include <QStringList>

namespace tavrin::test {

namespace {

// The texts are UTF-8 bytes, turned into QString when the customer is built. A row's position also
// sets its dates, phone and amounts, so inserting a row in the middle changes the customers after
// it.
struct DemoCustomer
{
    const char* company;
    const char* contact;
    const char* country;
    const char* industry;
    const char* status;
    const char* quality;
    const char* progress;
};

// Names are made up; the mix of regions, trades and states is what a salesperson's list holds.
const DemoCustomer kCustomers[] = {
    {"远东制药机械有限公司", "王建国", "中国", "制药", "converted", "A", "已签合同，等待发机"},
    {"华南食品包装有限公司", "李敏", "中国", "食品", "unconverted", "B", "已发报价"},
    {"Nile Pharma Industries", "Ahmed Hassan", "埃及", "制药", "converted", "A", "尾款跟进中"},
    {"北方化工设备厂", "赵强", "中国", "化工", "unconverted", "C", "初次接触"},
    {"Saigon Nutrition JSC", "Nguyen Van An", "越南", "保健品", "unconverted", "B", "样品测试"},
    {"东方中药饮片公司", "陈晓燕", "中国", "中药", "converted", "A", "复购洽谈"},
    {"Anatolia Tablet Co.", "Mehmet Yilmaz", "土耳其", "制药", "unconverted", "B", "技术交流"},
    {"江南糖果食品厂", "周丽", "中国", "食品", "unconverted", "C", "价格异议"},
    {"Lagos Health Products", "Chinedu Okafor", "尼日利亚", "保健品", "blacklisted", "C", "多次失联"},
    {"西部兽药有限公司", "孙伟", "中国", "兽药", "converted", "B", "已验收"},
    {"PT Sehat Farma", "Budi Santoso", "印度尼西亚", "制药", "unconverted", "A", "等待预算"},
    {"齐鲁新材料科技", "刘洋", "中国", "新材料", "unconverted", "B", "方案确认"},
    {"Andes Laboratorios", "María González", "秘鲁", "制药", "converted", "A", "安装调试"},
    {"岭南日化用品公司", "黄志明", "中国", "日化", "unconverted", "C", "初次接触"},
    {"Tashkent Pharm Group", "Rustam Karimov", "乌兹别克斯坦", "制药", "unconverted", "B", "邀约来厂"},
    {"中原粮油机械厂", "郑磊", "中国", "粮油", "unconverted", "C", "已发资料"},
    {"Karachi Medicare", "Imran Sheikh", "巴基斯坦", "制药", "converted", "B", "备件订单"},
    {"海峡保健食品公司", "林静", "中国", "保健品", "unconverted", "B", "样品寄出"},
    {"Casablanca Chimie", "Youssef Alaoui", "摩洛哥", "化工", "unconverted", "C", "报价比对"},
    {"长白山参业有限公司", "吴刚", "中国", "中药", "converted", "A", "二期洽谈"},
    {"Dhaka Generics Ltd.", "Rahim Uddin", "孟加拉国", "制药", "unconverted", "A", "招标准备"},
    {"湘江电池材料公司", "何芳", "中国", "新材料", "unconverted", "B", "技术评估"},
    {"Almaty Vita LLP", "Aigerim Bekova", "哈萨克斯坦", "保健品", "unconverted", "C", "初次接触"},
    {"川渝调味品集团", "杨帆", "中国", "食品", "converted", "B", "款项结清"},
    {"Manila Pharma Corp.", "Jose Reyes", "菲律宾", "制药", "unconverted", "B", "已发报价"},
    {"冀中催化剂厂", "马超", "中国", "化工", "unconverted", "C", "需求不明"},
    {"Riyadh Medical Supplies", "Faisal Al-Harbi", "沙特阿拉伯", "制药", "unconverted", "A", "代理商洽谈"},
    {"黔南苗药研究所", "罗娟", "中国", "中药", "unconverted", "B", "试压样品"},
    {"Nairobi Feeds Ltd.", "Peter Kamau", "肯尼亚", "饲料", "unconverted", "C", "已发视频"},
    {"渤海粉末冶金公司", "高鹏", "中国", "冶金", "converted", "B", "质保期内"},
    {"Lima Nutrientes SAC", "Carlos Quispe", "秘鲁", "保健品", "unconverted", "B", "比价中"},
    {"苏北饲料添加剂厂", "徐亮", "中国", "饲料", "unconverted", "C", "初次接触"},
    {"Colombo Ayurveda", "Nimal Perera", "斯里兰卡", "中药", "unconverted", "B", "等待回复"},
    {"皖南茶叶深加工公司", "汪洁", "中国", "食品", "unconverted", "C", "已发资料"},
    {"Baku Pharmaceutical", "Elvin Mammadov", "阿塞拜疆", "制药", "unconverted", "A", "合同谈判"},
    {"闽东海洋生物公司", "郭婷", "中国", "保健品", "converted", "A", "复购洽谈"},
};

const char* const kMethods[] = {"电话", "微信", "邮件", "拜访", "WhatsApp"};
// The fill loop picks notes with % 6 and methods with % 5, written as plain numbers. Change those
// together with these arrays, or an index may run past the end.
const char* const kNotes[] = {
    "介绍了新款高速压片机，客户关注产能与换模时间。",
    "发送报价单与配置清单，客户需内部评审。",
    "客户反馈样片硬度合格，询问交期。",
    "约定下周视频演示整线方案。",
    "催收尾款，财务答复月底安排。",
    "回访使用情况，设备运行稳定。",
};

QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Returns false every time, so a caller can store the text and leave in one statement; error may
// be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Contract numbers start again at 001 on each call, so a second run on the same book repeats them.
bool fillDemoBook(AppContext& context, QString* error)
{
    // Checked before the first write, so a closed book is left untouched.
    if (!context.customers || !context.followups || !context.orders || !context.workOrders || !context.settings)
        return fail(error, QStringLiteral("book is not open"));
    storeReportUserName(*context.settings, QStringLiteral("王晓"));

    int n = 0;
    int contract = 1;
    for (const DemoCustomer& d : kCustomers) {
        // Raised before use, so n counts from 1, and the tests on n below mean the customer's
        // place in the table.
        ++n;
        Customer c;
        c.companyName = QString::fromUtf8(d.company);
        c.contactName = QString::fromUtf8(d.contact);
        c.countryRegion = QString::fromUtf8(d.country);
        c.industry = QString::fromUtf8(d.industry);
        c.status = QString::fromUtf8(d.status);
        c.customerQuality = QString::fromUtf8(d.quality);
        c.followupProgress = QString::fromUtf8(d.progress);
        // Gives 11 digits that differ for each customer: n = 1 gives 1, 39 and 10007919, so
        // 13910007919.
        c.phone = QStringLiteral("1%1%2").arg(38 + n % 12).arg(10000000 + n * 7919 % 90000000, 8, 10, QLatin1Char('0'));
        c.email = QStringLiteral("contact%1@example.com").arg(n);
        c.source = n % 3 == 0 ? QStringLiteral("展会") : (n % 3 == 1 ? QStringLiteral("官网询盘") : QStringLiteral("老客户介绍"));
        c.firstContactDate = day(-200 + n * 4);
        c.pinGroup = n == 3 ? PinTop : PinNormal;
        QString err;
        const qint64 id = context.customers->create(c, &err);
        // create reports failure as id 0; any other id links the follow-ups and orders below.
        if (id == 0)
            return fail(error, err);
        if (n == 8 && !context.customers->setRowColor(id, QStringLiteral("#FFF1C2"), &err))
            return fail(error, err);

        // One to four follow-ups, 15 days apart and all in the past. Customer 7 gets four, 53, 38,
        // 23 and 8 days ago; the last has k == n % 4 and plans a visit 7 % 9 + 1 = 8 days ahead.
        for (int k = 0; k < 1 + n % 4; ++k) {
            Followup f;
            f.customerId = id;
            f.content = QString::fromUtf8(kNotes[(n + k) % 6]);
            f.method = QString::fromUtf8(kMethods[(n + k) % 5]);
            f.followupTime = day(-60 + k * 15 + n % 10) + QStringLiteral(" 10:30");
            // The latest one of a few customers plans the next visit.
            if (k == n % 4 && n % 3 != 0)
                f.nextVisitTime = day(n % 9 + 1) + QStringLiteral(" 09:00");
            if (!context.followups->save(f, &err))
                return fail(error, err);
        }

        // Unconverted and blacklisted customers keep their follow-ups but get no orders.
        if (c.status != QLatin1String("converted"))
            continue;
        for (int k = 0; k < 1 + n % 2; ++k) {
            Order o;
            o.customerId = id;
            o.contractNo = QStringLiteral("HT-%1-%2").arg(QDate::currentDate().year()).arg(contract++, 3, 10, QLatin1Char('0'));
            // The first order falls 50 - n days after the first contact, so at least 14 days with
            // 36 customers.
            o.orderTime = day(-150 + n * 3 + k * 20);
            o.subject = k == 0 ? QStringLiteral("高速旋转式压片机 1 台") : QStringLiteral("模具与备件");
            o.currency = c.countryRegion == QStringLiteral("中国") ? QStringLiteral("CNY") : QStringLiteral("USD");
            o.amountTotal = k == 0 ? 180000.0 + n * 5000.0 : 12000.0;
            // Either paid in full or 60 percent. Customer 1's first order is 185000, with 111000
            // received and 74000 open. The invoice flag below uses the same test, so just the
            // fully paid orders are invoiced.
            o.amountReceived = (n + k) % 3 == 0 ? o.amountTotal : o.amountTotal * 0.6;
            o.amountUnreceived = o.amountTotal - o.amountReceived;
            o.commissionPreTax = k == 0 ? 3000.0 : 0.0;
            o.commissionPaid = n % 2 == 0;
            o.invoiceIssued = (n + k) % 3 == 0;
            o.dispatchScheduled = k == 0;
            if (!context.orders->save(o, &err))
                return fail(error, err);
            // Reads o.id, so it must stay after the successful save. The first order of an
            // odd-numbered customer gets a work order, and a result of 0 means failure.
            if (k == 0 && n % 2 == 1 && context.workOrders->createWorkOrder(*o.id, &err) == 0)
                return fail(error, err);
        }
    }
    return true;
}

} // namespace tavrin::test
