/*
 * Drives the settings page inside a real MainWindow and checks its tabs, header, groups, path text
 * and folder buttons. One AppContext is opened for the whole run, while init() builds a new window
 * before each test and borrows pointers to its page and tab widget. Input goes in through
 * selectTab(), navigateTo() or clicks, and the result is read back from the widgets or a signal
 * spy. Handlers answer prompts and requests to open a folder, so no test waits for a person.
 * Settings outlive a window, so the test that changes the user name puts it back.
 */
#include "app/AppContext.h"
#include "platform/ExternalOpener.h"
#include "settings/gui/SettingsGroup.h"
#include "settings/gui/SettingsPage.h"
#include "settings/gui/UserCenterPage.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/UserPrompts.h"
#include "support/gui/WidgetTestMain.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include <memory>

using namespace tavrin;

class SettingsPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectTabByKey_data();
    void selectTabByKey();
    void everyTabShowsItsGroupsInOrder();
    void clickingATabKeepsTheHeader();
    void selectingTheCurrentTabEmitsNothing();
    void navigationSelectsTheTab();
    void pathsAndFolders();
    void userNameRowFollowsTheBook();

private:
    QPushButton* button(const QString& text) const;

    // Shared by all tests. Declared before window_ because members are destroyed in reverse order,
    // and the window built from this context has to go first.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
    // Both pointers belong to window_ and are valid from init() until cleanup() destroys it.
    SettingsPage* page_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    // Filled by the open handler in the order of the requests and emptied before each test.
    QList<QUrl> opened_;
};

void SettingsPageTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

// The handlers go in before the window is built, so whatever it asks or opens while starting
// already meets them. The window is not shown here; a test that needs mouse clicks or visible
// widgets shows it itself.
void SettingsPageTest::init()
{
    opened_.clear();
    setPromptHandler([](const PromptRecord&) { return QMessageBox::Ok; });
    setExternalOpenHandler([this](const QUrl& url) {
        opened_ << url;
        return true;
    });
    window_ = std::make_unique<MainWindow>(ctx_);
    page_ = window_->findChild<SettingsPage*>();
    QVERIFY(page_);
    tabs_ = page_->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
    QVERIFY(tabs_);
}

// The window goes first, while the handlers that point into this object are still installed.
void SettingsPageTest::cleanup()
{
    window_.reset();
    setPromptHandler({});
    setExternalOpenHandler({});
}

// Matches the exact text anywhere below the page, on hidden tabs too. The first match wins; null
// means that no button bears the text.
QPushButton* SettingsPageTest::button(const QString& text) const
{
    for (QPushButton* b : page_->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The rows cover the tabs' own keys, their aliases and words that name no tab. What goes in may
// differ from what the page reports: "mail" selects tab 2, whose key reads back as "remind". The
// first row shows that blanks and case do not count, and the last three end on tab 0.
void SettingsPageTest::selectTabByKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("currentKey");
    QTest::addColumn<QString>("title");
    const QString settings = QStringLiteral("配置中心");
    const QString user = QStringLiteral("配置中心 · 用户中心");
    QTest::newRow("theme in capitals") << QStringLiteral("  THEME ") << 0 << "appearance" << settings;
    QTest::newRow("appearance") << QStringLiteral("appearance") << 0 << "appearance" << settings;
    QTest::newRow("CONTRACT") << QStringLiteral("CONTRACT") << 1 << "business" << settings;
    QTest::newRow("business") << QStringLiteral("business") << 1 << "business" << settings;
    QTest::newRow("mail") << QStringLiteral("mail") << 2 << "remind" << settings;
    QTest::newRow("remind") << QStringLiteral("remind") << 2 << "remind" << settings;
    QTest::newRow("account") << QStringLiteral("account") << 3 << "data" << settings;
    QTest::newRow("data") << QStringLiteral("data") << 3 << "data" << settings;
    QTest::newRow("personal") << QStringLiteral("personal") << 4 << "user_center" << user;
    QTest::newRow("user") << QStringLiteral("user") << 4 << "user_center" << user;
    QTest::newRow("user_center") << QStringLiteral("user_center") << 4 << "user_center" << user;
    QTest::newRow("settings") << QStringLiteral("settings") << 0 << "appearance" << settings;
    QTest::newRow("empty") << QString() << 0 << "appearance" << settings;
    QTest::newRow("other word") << QStringLiteral("colours") << 0 << "appearance" << settings;
}

void SettingsPageTest::selectTabByKey()
{
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(QString, currentKey);
    QFETCH(QString, title);
    page_->selectTab(QStringLiteral("data")); // start away from the expected tab where possible
    // Rows for tab 3 would start where they end, so they start from tab 2. For the rows that fall
    // back to tab 0, starting on tab 3 is what tells a real return from doing nothing.
    if (index == 3)
        page_->selectTab(QStringLiteral("remind"));
    page_->selectTab(key);
    QCOMPARE(tabs_->currentIndex(), index);
    QCOMPARE(page_->currentTabKey(), currentKey);
    QCOMPARE(page_->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), title);
    QCOMPARE(tabs_->tabText(index), QStringList({"外观与导航", "业务规则", "回访提醒", "数据与账户", "用户中心"})[index]);
}

void SettingsPageTest::everyTabShowsItsGroupsInOrder()
{
    // One list for each of the tabs 0 to 3. Tab 4 holds the UserCenterPage directly, without a
    // scroll area, so the loop leaves early there and expected.at(4), which would be out of range,
    // is not reached.
    const QList<QStringList> expected{
        {"主题设置", "常用偏好", "全局工具条（底栏快捷）", "广告显示", "侧栏项目", "开机自动启动"},
        {"AI 算力", "设备库", "工单品牌", "客户自定义字段", "客户数据工具", "合同号管理", "客户状态名称"},
        {"回访提醒"},
        {"账号与安全", "备份 / 恢复", "云数据库同步", "关于与路径"},
    };
    // Without a shown window isVisible() would be false for the groups, and the click positions
    // need a tab bar that has been laid out.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->navigateTo(QStringLiteral("settings"));
    QTabBar* bar = tabs_->tabBar();
    QCOMPARE(tabs_->count(), 5);
    for (int tab = 0; tab < tabs_->count(); ++tab) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QCOMPARE(tabs_->currentIndex(), tab);
        if (tab == 4) {
            QVERIFY(qobject_cast<UserCenterPage*>(tabs_->currentWidget()));
            QVERIFY(tabs_->currentWidget()->isVisible());
            continue;
        }
        auto* scroll = qobject_cast<QScrollArea*>(tabs_->currentWidget());
        QVERIFY(scroll);
        QStringList titles;
        QLayout* layout = scroll->widget()->layout();
        // Walks the layout instead of findChildren(), because the titles must come in layout
        // order. Spacers and other widgets give a null cast and are skipped.
        for (int i = 0; i < layout->count(); ++i)
            if (auto* group = qobject_cast<SettingsGroup*>(layout->itemAt(i)->widget())) {
                QVERIFY(group->isVisible());
                titles << group->title();
            }
        QCOMPARE(titles, expected.at(tab));
    }
}

// A click on the tab bar emits configTabChanged but leaves the page title alone, unlike
// selectTab(), which also sets the title. So tab 0 ends up showing under the title of the user
// center.
void SettingsPageTest::clickingATabKeepsTheHeader()
{
    page_->selectTab(QStringLiteral("user_center"));
    // Created after selectTab(), so the jump to the user center is not counted.
    QSignalSpy changed(page_, &SettingsPage::configTabChanged);
    QTabBar* bar = tabs_->tabBar();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(tabs_->currentIndex(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("appearance"));
    QCOMPARE(page_->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("配置中心 · 用户中心"));
}

// What counts is the tab, not the word: "mail" leads to the tab already showing, so no signal
// leaves. The move to the user center then proves that the spy does receive a real change.
void SettingsPageTest::selectingTheCurrentTabEmitsNothing()
{
    page_->selectTab(QStringLiteral("remind"));
    QSignalSpy changed(page_, &SettingsPage::configTabChanged);
    page_->selectTab(QStringLiteral("mail"));
    QCOMPARE(changed.count(), 0);
    page_->selectTab(QStringLiteral("personal"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("user_center"));
}

// The user center is a tab of the settings page, so both names lead to the same page_. Going to
// "settings" selects the first tab and resets the title instead of keeping the tab last shown.
void SettingsPageTest::navigationSelectsTheTab()
{
    window_->navigateTo(QStringLiteral("user_center"));
    QCOMPARE(page_->currentTabKey(), QStringLiteral("user_center"));
    window_->navigateTo(QStringLiteral("settings"));
    QCOMPARE(page_->currentTabKey(), QStringLiteral("appearance"));
    QCOMPARE(page_->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("配置中心"));
}

void SettingsPageTest::pathsAndFolders()
{
    // The three-argument arg() fills all places in one pass, so a path that happens to contain
    // "%2" is not replaced again.
    const QString expected = QStringLiteral("数据：%1\n数据库：%2\n运行数据：%3")
                                 .arg(QDir::toNativeSeparators(ctx_.paths.dataDir),
                                      QDir::toNativeSeparators(ctx_.paths.databasePath),
                                      QDir::toNativeSeparators(ctx_.paths.runtimeDir));
    // The window fills the page when it shows it.
    window_->navigateTo(QStringLiteral("settings"));
    bool found = false;
    for (QLabel* l : page_->findChildren<QLabel*>())
        found = found || l->text() == expected;
    QVERIFY(found);
    // Made here so that the second button does not depend on an earlier step having created the
    // folder.
    QDir().mkpath(ctx_.paths.runtimeDir);
    button(QStringLiteral("打开数据目录"))->click();
    button(QStringLiteral("打开运行数据"))->click();
    QCOMPARE(opened_, QList<QUrl>({QUrl::fromLocalFile(ctx_.paths.dataDir), QUrl::fromLocalFile(ctx_.paths.runtimeDir)}));
}

void SettingsPageTest::userNameRowFollowsTheBook()
{
    // Written after init() has built the window, so the page cannot show the name yet. It has to
    // appear through navigateTo(), which proves that the row is reloaded on a visit and not fixed
    // at construction.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("王五")));
    bool found = false;
    for (QLabel* l : page_->findChildren<QLabel*>())
        found = found || l->text() == QStringLiteral("王五");
    QVERIFY(!found);
    window_->navigateTo(QStringLiteral("settings"));
    for (QLabel* l : page_->findChildren<QLabel*>())
        found = found || l->text() == QStringLiteral("王五");
    QVERIFY(found);
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
TAVRIN_WIDGET_TEST_MAIN(SettingsPageTest)
#include "tst_settingspage.moc"
