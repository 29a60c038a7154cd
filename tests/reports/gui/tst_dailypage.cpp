#include "app/AppContext.h"
#include "common/MoneyUnit.h"
#include "reports/gui/DailyPage.h"
#include "shell/gui/FileDialogs.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/TestEnvironment.h"
#include "support/gui/WidgetTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace tavrin;

namespace {

QLineEdit* editWithWidth(DailyPage& page, int maxWidth, int index = 0)
{
    int seen = 0;
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
        if (e->maximumWidth() == maxWidth && seen++ == index)
            return e;
    return nullptr;
}

QPlainTextEdit* preview(DailyPage& page)
{
    for (QPlainTextEdit* e : page.findChildren<QPlainTextEdit*>())
        if (e->maximumHeight() > 1000)
            return e;
    return nullptr;
}

QPushButton* button(DailyPage& page, const QString& text)
{
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class DailyPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshBookDefaults();
    void sharedKeysStayUntouchedUntilChangedHere();
    void unnamedBookStaysUnnamedOnTheRealWindow();
    void unitSwitchConvertsTheTarget();
    void handEditedPreviewSurvivesSettingChanges();
    void searchPagesByFive();
    void exportsWriteTheirFiles_data();
    void exportsWriteTheirFiles();
    void hideSaveNeverReachesTheNextBook();

private:
    void resetBook();

    AppContext ctx_;
    QList<PromptRecord> prompts_;
    QString textAnswer_;
    QString savePath_;
    QString proposed_;
    QTemporaryDir exports_;
};

void DailyPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
}

void DailyPageTest::resetBook()
{
    QSqlQuery q(ctx_.db->handle());
    q.exec(QStringLiteral("DELETE FROM followups"));
    q.exec(QStringLiteral("DELETE FROM orders"));
    q.exec(QStringLiteral("DELETE FROM customers"));
    q.exec(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'report_%' OR key='global_money_unit_v1'"));
}

void DailyPageTest::init()
{
    resetBook();
    prompts_.clear();
    setPromptHandler([this](const PromptRecord& r) {
        prompts_ << r;
        return QMessageBox::Ok;
    });
    setTextPromptHandler([this](const PromptRecord& r, QString* answer) {
        prompts_ << r;
        *answer = textAnswer_;
        return true;
    });
    setFileDialogHandler([this](const FileDialogRequest& r) {
        proposed_ = r.startPath;
        return savePath_;
    });
}

void DailyPageTest::cleanup()
{
    setPromptHandler({});
    setTextPromptHandler({});
    setFileDialogHandler({});
}

void DailyPageTest::freshBookDefaults()
{
    DailyPage page(ctx_);
    QCOMPARE(editWithWidth(page, 120)->text(), QStringLiteral("XXX"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("5000000.00"));
    QCOMPARE(page.findChild<QComboBox*>()->currentText(), QStringLiteral("元"));
    const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
    QStringList ticked;
    for (QCheckBox* b : boxes)
        if (b->isChecked())
            ticked << b->text();
    QCOMPARE(ticked, (QStringList{QStringLiteral("内容中带客户地区"), QStringLiteral("显示明日跟进")}));
    QVERIFY(preview(page)->toPlainText().startsWith(
        QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("-XXX工作汇报")));
}

void DailyPageTest::sharedKeysStayUntouchedUntilChangedHere()
{
    {
        DailyPage page(ctx_);
        page.refresh();
        page.hide();
        page.saveSettings();
    }
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")));
    QVERIFY(!ctx_.settings->getString(QStringLiteral("global_money_unit_v1")));

    // A unit chosen elsewhere is not reverted by the page's next refresh.
    DailyPage page(ctx_);
    MoneyUnit::setGlobalUnit(*ctx_.settings, QStringLiteral("万元"));
    page.refresh();
    QCOMPARE(MoneyUnit::globalUnit(*ctx_.settings), QStringLiteral("万元"));
    QCOMPARE(page.findChild<QComboBox*>()->currentText(), QStringLiteral("万元"));

    // Typed here, the name is stored; the placeholder never is.
    QLineEdit* reporter = editWithWidth(page, 120);
    reporter->setFocus();
    reporter->selectAll();
    QTest::keyClicks(reporter, QStringLiteral("Li Si"));
    page.saveSettings();
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_user_name_v1")).value_or(QString()), QStringLiteral("Li Si"));
}

void DailyPageTest::unnamedBookStaysUnnamedOnTheRealWindow()
{
    {
        MainWindow window(ctx_);
        window.navigateTo(QStringLiteral("daily"));
        window.navigateTo(QStringLiteral("stats"));
        window.notifyOrdersChanged();
    }
    QVERIFY(!ctx_.settings->getString(QStringLiteral("report_user_name_v1")));
}

void DailyPageTest::unitSwitchConvertsTheTarget()
{
    DailyPage page(ctx_);
    auto* unit = page.findChild<QComboBox*>();
    unit->setCurrentText(QStringLiteral("万元"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("500.00"));
    unit->setCurrentText(QStringLiteral("元"));
    QCOMPARE(editWithWidth(page, 100, 0)->text(), QStringLiteral("5000000.00"));
}

void DailyPageTest::handEditedPreviewSurvivesSettingChanges()
{
    DailyPage page(ctx_);
    QPlainTextEdit* text = preview(page);
    text->setPlainText(QStringLiteral("我自己写的日报"));
    page.findChildren<QCheckBox*>().first()->toggle();
    page.saveAndRegenerate();
    QCOMPARE(text->toPlainText(), QStringLiteral("我自己写的日报"));
    button(page, QStringLiteral("刷新"))->click();
    QVERIFY(text->toPlainText().contains(QStringLiteral("工作汇报")));
}

void DailyPageTest::searchPagesByFive()
{
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO customers(company_name) VALUES('远东')")));
    const qint64 c = q.lastInsertId().toLongLong();
    // Six follow-ups four days apart, each planning a visit two days later: the follow-up's
    // day lists it among the work and the day before the visit among the plans, so 12 days
    // hold the keyword in their full report.
    for (int i = 0; i < 6; ++i) {
        const QDate day = QDate(2026, 3, 1).addDays(4 * i);
        const QString when = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
        q.prepare(QStringLiteral("INSERT INTO followups(customer_id, content, followup_time, next_visit_time) VALUES(?,?,?,?)"));
        q.addBindValue(c);
        q.addBindValue(QStringLiteral("样机演示"));
        q.addBindValue(when);
        q.addBindValue(day.addDays(2).toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(q.exec());
    }
    DailyPage page(ctx_);
    page.findChild<QLineEdit*>()->setText(QStringLiteral("样机"));
    page.runSearch(true);
    QVERIFY(page.isSearchMode());
    QCOMPARE(button(page, QStringLiteral("导出内容"))->text(), QStringLiteral("导出内容"));
    QVERIFY(!editWithWidth(page, 120)->isEnabled());
    QVERIFY(preview(page)->toPlainText().startsWith(QStringLiteral("检索结果（第 1/3 页，共 12 天）")));
    QPushButton* prev = button(page, QStringLiteral("上一页"));
    QPushButton* next = button(page, QStringLiteral("下一页"));
    QVERIFY(!prev->isEnabled() && next->isEnabled());
    next->click();
    next->click();
    QVERIFY(preview(page)->toPlainText().startsWith(QStringLiteral("检索结果（第 3/3 页，共 12 天）")));
    QVERIFY(prev->isEnabled() && !next->isEnabled());

    page.findChild<QLineEdit*>()->setText(QStringLiteral("无此词"));
    page.runSearch(true);
    QCOMPARE(preview(page)->toPlainText(), QStringLiteral("未找到包含「无此词」的日报。"));
    QVERIFY(!prev->isEnabled() && !next->isEnabled());
    button(page, QStringLiteral("刷新"))->click();
    QVERIFY(!page.isSearchMode());
}

void DailyPageTest::exportsWriteTheirFiles_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("firstLineEnd");
    QTest::newRow("date") << 0 << QStringLiteral("工作日报.txt") << QStringLiteral("-XXX工作汇报");
    QTest::newRow("week") << 1 << QStringLiteral("工作周报.txt") << QStringLiteral("-工作周报");
    QTest::newRow("month") << 2 << QStringLiteral("工作月报.txt") << QStringLiteral("-工作月报");
    QTest::newRow("year") << 3 << QStringLiteral("工作年度报告.txt") << QStringLiteral("-工作年度报告");
}

void DailyPageTest::exportsWriteTheirFiles()
{
    QFETCH(int, action);
    QFETCH(QString, proposed);
    QFETCH(QString, firstLineEnd);
    DailyPage page(ctx_);
    editWithWidth(page, 120)->clear();
    savePath_ = exports_.filePath(proposed);
    textAnswer_ = QStringLiteral(" 2026-04-28 ");
    switch (action) {
    case 0: page.exportDateReport(); break;
    case 1: page.exportWeekReport(); break;
    case 2: page.exportMonthReport(); break;
    default: page.exportYearReport(); break;
    }
    QCOMPARE(proposed_, proposed);
    QFile file(savePath_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!data.contains('\r'));
    const QString firstLine = QString::fromUtf8(data.mid(3)).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.endsWith(firstLineEnd), qPrintable(firstLine));
    QCOMPARE(prompts_.last().title, QStringLiteral("导出成功"));

    if (action == 0) {
        textAnswer_ = QStringLiteral("2026-2-30");
        page.exportDateReport();
        QCOMPARE(prompts_.last().title, QStringLiteral("日期格式错误"));
    }
}

void DailyPageTest::hideSaveNeverReachesTheNextBook()
{
    auto page = std::make_unique<DailyPage>(ctx_);
    page->show();
    // An edit still waiting for its timers when the window hides for a book switch.
    auto* today = page->findChildren<QPlainTextEdit*>().first();
    today->setPlainText(QStringLiteral("整理样品"));
    page->hide();
    QCOMPARE(ctx_.settings->getString(QStringLiteral("report_custom_today_v1")).value_or(QString()),
             QStringLiteral("[\"整理样品\"]"));

    const QByteArray oldDir = qgetenv("CORVELLO_DATA_DIR");
    QTemporaryDir other;
    qputenv("CORVELLO_DATA_DIR", other.path().toUtf8());
    QString error;
    QVERIFY2(ctx_.reopen(&error), qPrintable(error));
    QTest::qWait(400);
    const bool wrote = ctx_.settings->getString(QStringLiteral("report_custom_today_v1")).has_value();
    page.reset();
    qputenv("CORVELLO_DATA_DIR", oldDir);
    QVERIFY2(ctx_.reopen(&error), qPrintable(error));
    QVERIFY(!wrote);
}

TAVRIN_WIDGET_TEST_MAIN(DailyPageTest)
#include "tst_dailypage.moc"
