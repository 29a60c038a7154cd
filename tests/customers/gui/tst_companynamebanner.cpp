/*
 * Checks the line that shows a company name masked until the user reveals it. Each test makes its
 * own banner, sets names with setCompanyName and reads the label and the button by object name. A
 * click on the masked name asks the guard, if one is set, and shows the full name only on a true
 * answer; the next click masks it again without asking.
 */
#include "customers/gui/CompanyNameBanner.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QPushButton>

using namespace tavrin;

class CompanyNameBannerTest : public QObject
{
    Q_OBJECT
private slots:
    void blankNameIsNoCustomer_data();
    void blankNameIsNoCustomer();
    void revealGoesThroughTheGuardHidingDoesNot();
    void withoutGuardTheFirstClickReveals();
    void keepRevealedDecidesTheNextName();
};

namespace {

QString labelOf(const CompanyNameBanner& banner)
{
    return banner.findChild<QLabel*>(QStringLiteral("pageTitle"))->text();
}

QPushButton* buttonOf(const CompanyNameBanner& banner)
{
    return banner.findChild<QPushButton*>(QStringLiteral("ghost"));
}

} // namespace

// The caption is trimmed, and a blank one falls back to 公司.
void CompanyNameBannerTest::blankNameIsNoCustomer_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::newRow("company") << QStringLiteral("公司") << QStringLiteral("公司：（未关联客户）");
    QTest::newRow("blank caption") << QStringLiteral("  ") << QStringLiteral("公司：（未关联客户）");
    QTest::newRow("customer") << QStringLiteral(" 客户 ") << QStringLiteral("客户：（未关联客户）");
}

void CompanyNameBannerTest::blankNameIsNoCustomer()
{
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    CompanyNameBanner banner(nullptr, caption);
    banner.setCompanyName(QStringLiteral("   "), false);
    QCOMPARE(labelOf(banner), expected);
    QVERIFY(!buttonOf(banner)->isEnabled());
    QCOMPARE(buttonOf(banner)->text(), QStringLiteral("查看全称"));
}

void CompanyNameBannerTest::revealGoesThroughTheGuardHidingDoesNot()
{
    CompanyNameBanner banner;
    int calls = 0;
    bool answer = false;
    // The guard captures both locals by reference, so setting answer between two clicks changes
    // what the next one gets.
    banner.setRevealGuard([&] {
        ++calls;
        return answer;
    });
    banner.setCompanyName(QStringLiteral("  远东贸易公司 "), false);
    // The name is trimmed and cut to its first three characters plus three asterisks.
    QCOMPARE(labelOf(banner), QStringLiteral("公司：远东贸***"));

    buttonOf(banner)->click();
    QCOMPARE(calls, 1);
    QVERIFY(!banner.isRevealed());
    QCOMPARE(labelOf(banner), QStringLiteral("公司：远东贸***"));

    answer = true;
    buttonOf(banner)->click();
    QCOMPARE(calls, 2);
    QCOMPARE(labelOf(banner), QStringLiteral("公司：远东贸易公司"));
    QCOMPARE(buttonOf(banner)->text(), QStringLiteral("隐藏"));

    buttonOf(banner)->click();
    // Still 2: hiding did not ask the guard.
    QCOMPARE(calls, 2);
    QCOMPARE(labelOf(banner), QStringLiteral("公司：远东贸***"));
}

void CompanyNameBannerTest::withoutGuardTheFirstClickReveals()
{
    CompanyNameBanner banner;
    banner.setCompanyName(QStringLiteral("远东贸易公司"), false);
    buttonOf(banner)->click();
    QVERIFY(banner.isRevealed());
}

void CompanyNameBannerTest::keepRevealedDecidesTheNextName()
{
    CompanyNameBanner banner;
    banner.setCompanyName(QStringLiteral("远东贸易公司"), false);
    banner.toggleReveal();
    // True carries the revealed state over to the new name; false, below, masks again.
    banner.setCompanyName(QStringLiteral("华北机械厂"), true);
    QCOMPARE(labelOf(banner), QStringLiteral("公司：华北机械厂"));
    banner.setCompanyName(QStringLiteral("远东贸易公司"), false);
    QCOMPARE(labelOf(banner), QStringLiteral("公司：远东贸***"));
}

TAVRIN_WIDGET_TEST_MAIN(CompanyNameBannerTest)
#include "tst_companynamebanner.moc"
