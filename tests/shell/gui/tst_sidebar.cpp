/*
 * Drives one Sidebar through its public calls and simulated mouse clicks, then checks what its
 * "navList" shows. Each test starts with a new TestBook, a SettingsService on that book's database
 * and a sidebar already on screen. Layout changes travel through the settings: storeLayout
 * rewrites the saved entries, and the sidebar picks them up on setLayoutModel, rebuildItems or
 * setDueCount. The helpers turn list items into strings and rectangles by reading the item data
 * that tells section headings from page rows.
 */
#include "shell/SidebarLayout.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/Sidebar.h"
#include "storage/SettingsService.h"
#include "support/TestBook.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using namespace tavrin;

class SidebarTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsCatalogueBeforeALayoutIsSet();
    void showsStoredLayoutWithEverySectionHeader();
    void dueBadgeReplacesTheLabel();
    void rebuildKeepsTheCurrentPage();
    void clicksEmitTheirSignals();
    void compactModeAndBookLine();
    void sectionButtonsFollowTheirRows();

private:
    QListWidget* navList() const { return sidebar_->findChild<QListWidget*>(QStringLiteral("navList")); }
    // "section: row row | section: ..." as the user sees the list.
    QString shownRows() const;
    QString currentPage() const;
    QRect rowRect(const QString& pageId, bool header = false) const;
    // Applies the change to every saved entry and saves the list again. The sidebar is not told,
    // so a test has to trigger the rebuild itself.
    void storeLayout(const std::function<void(SidebarNavItem&)>& change);

    // Declared in order of dependence: settings use the book's database, and the sidebar is given
    // the settings as a plain pointer. Destruction in reverse order keeps each one valid for its
    // user.
    std::unique_ptr<test::TestBook> book_;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<Sidebar> sidebar_;
};

void SidebarTest::init()
{
    book_ = std::make_unique<test::TestBook>();
    QVERIFY(book_->isOpen());
    settings_ = std::make_unique<SettingsService>(book_->db());
    sidebar_ = std::make_unique<Sidebar>();
    // High enough that the "报表" heading and its button are in view, which the click test needs.
    // The scrolling test shrinks the widget again.
    sidebar_->resize(232, 900);
    sidebar_->show();
    QVERIFY(QTest::qWaitForWindowExposed(sidebar_.get()));
}

void SidebarTest::cleanup()
{
    // The sheet belongs to the application and would outlive the sidebar, changing row heights in
    // later tests. Cleanup also runs after a failed check, which is why the reset is here and not
    // at the end of the test that sets it.
    qApp->setStyleSheet(QString());
    sidebar_.reset();
    settings_.reset();
    book_.reset();
}

QString SidebarTest::shownRows() const
{
    QStringList parts;
    QString current;
    for (int i = 0; i < navList()->count(); ++i) {
        QListWidgetItem* item = navList()->item(i);
        // Items carry the page id in UserRole, the heading flag in UserRole + 1 and, for headings,
        // the section id in UserRole + 2.
        if (item->data(Qt::UserRole + 1).toBool()) {
            // Empty only at the first heading, when there is no finished section to store yet.
            if (!current.isEmpty())
                parts << current;
            auto* label = navList()->itemWidget(item)->findChild<QLabel*>(QStringLiteral("sectionLabel"));
            current = label->text() + QLatin1Char(':');
            // A heading must be neither selectable nor enabled, and its title belongs to the label
            // widget, as item text would be painted underneath. The returned sentence makes the
            // caller's comparison fail with a readable reason.
            if (item->flags() != Qt::NoItemFlags || !item->text().isEmpty())
                return QStringLiteral("header row with flags or text");
        } else {
            current += QLatin1Char(' ') + item->text();
        }
    }
    // No heading follows the last section, so it is stored here. A section without rows comes out
    // as its title and colon alone, such as "报表:".
    parts << current;
    return parts.join(QStringLiteral(" | "));
}

QString SidebarTest::currentPage() const
{
    QListWidgetItem* item = navList()->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QStringLiteral("<none>");
}

// A navigation row by page id, or a section header by section id.
QRect SidebarTest::rowRect(const QString& id, bool header) const
{
    for (int i = 0; i < navList()->count(); ++i) {
        QListWidgetItem* item = navList()->item(i);
        // The kind is compared before the id because some ids are used for both: "customers" and
        // "orders" each name a section and a page.
        if (item->data(Qt::UserRole + 1).toBool() != header)
            continue;
        if (item->data(header ? Qt::UserRole + 2 : Qt::UserRole).toString() == id)
            return navList()->visualItemRect(item);
    }
    // A null rectangle, so callers test isValid() before they click into it.
    return {};
}

void SidebarTest::storeLayout(const std::function<void(SidebarNavItem&)>& change)
{
    QList<SidebarNavItem> layout = loadSidebarLayout(settings_.get());
    for (SidebarNavItem& item : layout)
        change(item);
    saveSidebarLayout(settings_.get(), layout);
}

void SidebarTest::showsCatalogueBeforeALayoutIsSet()
{
    // No settings have been handed over yet, so this is the built-in catalogue in its own order
    // and with its own labels.
    QCOMPARE(shownRows(), QStringLiteral(
        "工作台: 今日概览 | 客户: 客户列表 新增客户 | 跟进: 待回访 跟进记录 | 订单与收款: 订单总览 全年回款表 | "
        "工单: 工作单 / 模具单 | 报表: 统计分析 编辑日报 | 工具: 网址收藏 备份 / 恢复"));
    QCOMPARE(currentPage(), QStringLiteral("dashboard"));
    // findChild looks at descendants only, so the sidebar's own name needs the separate
    // comparison.
    for (const char* name : {"sidebar", "brandMark", "brandTitle", "brandSlogan", "navFoot", "navFootBook",
                             "navFootHint", "ghost", "sectionLabel", "navSectionMenu"})
        QVERIFY2(sidebar_->objectName() == QLatin1String(name)
                     || sidebar_->findChild<QWidget*>(QLatin1String(name)),
                 name);
    auto* mark = sidebar_->findChild<QLabel*>(QStringLiteral("brandMark"));
    // The shipped logo beside the program wins; without one the mark shows its character.
    if (ThemeEngine::brandLogoPath().isEmpty())
        QCOMPARE(mark->text(), QStringLiteral("衡"));
    else
        QVERIFY(!mark->pixmap().isNull());
    QCOMPARE(sidebar_->findChild<QLabel*>(QStringLiteral("brandTitle"))->text(), QStringLiteral("沐衡AI"));
}

void SidebarTest::showsStoredLayoutWithEverySectionHeader()
{
    storeLayout([](SidebarNavItem& item) {
        if (item.id == QLatin1String("stats")) {
            item.sectionId = QStringLiteral("tools");
            item.label = QStringLiteral("我的统计");
        }
        // "add_customer" is in this section already, so only "daily" moves, and it lands behind
        // the two customer entries.
        if (item.id == QLatin1String("daily") || item.id == QLatin1String("add_customer"))
            item.sectionId = QStringLiteral("customers");
        // Hidden by default: its row "设备库" is missing from the catalogue test and appears here
        // only because it is switched on.
        if (item.id == QLatin1String("equipment"))
            item.enabled = true;
        if (item.id == QLatin1String("bookmarks") || item.id == QLatin1String("backup"))
            item.enabled = false;
    });
    sidebar_->setLayoutModel(settings_.get());
    // The reports section lost both entries but keeps its header.
    QCOMPARE(shownRows(), QStringLiteral(
        "工作台: 今日概览 | 客户: 客户列表 新增客户 编辑日报 | 跟进: 待回访 跟进记录 | 订单与收款: 订单总览 全年回款表 | "
        "工单: 工作单 / 模具单 | 报表: | 工具: 我的统计 设备库"));
}

void SidebarTest::dueBadgeReplacesTheLabel()
{
    storeLayout([](SidebarNavItem& item) {
        if (item.id == QLatin1String("due"))
            item.label = QStringLiteral("回访");
    });
    sidebar_->setLayoutModel(settings_.get());
    sidebar_->setDueCount(3);
    // A count above zero shows the built-in name with the number and drops the custom label "回访";
    // at zero the custom label returns.
    QVERIFY(shownRows().contains(QStringLiteral("跟进: 待回访（3） 跟进记录")));
    sidebar_->setDueCount(0);
    QVERIFY(shownRows().contains(QStringLiteral("跟进: 回访 跟进记录")));

    storeLayout([](SidebarNavItem& item) {
        if (item.id == QLatin1String("due"))
            item.enabled = false;
    });
    // The count alone must make the sidebar read the stored layout again. With the old layout
    // still in use, the hidden entry would show up with "（5）".
    sidebar_->setDueCount(5);
    QVERIFY(!shownRows().contains(QStringLiteral("（5）")));
}

void SidebarTest::rebuildKeepsTheCurrentPage()
{
    sidebar_->setLayoutModel(settings_.get());
    sidebar_->selectPage(QStringLiteral("orders"));
    storeLayout([](SidebarNavItem& item) {
        if (item.id == QLatin1String("orders"))
            item.sectionId = QStringLiteral("tools");
    });
    sidebar_->rebuildItems();
    // The page is found again by its id, although its row has moved to another section.
    QCOMPARE(currentPage(), QStringLiteral("orders"));

    sidebar_->selectPage(QStringLiteral("bookmarks"));
    QCOMPARE(currentPage(), QStringLiteral("bookmarks"));
    storeLayout([](SidebarNavItem& item) {
        if (item.id == QLatin1String("bookmarks"))
            item.enabled = false;
    });
    sidebar_->rebuildItems();
    // The current page was hidden, so this rebuild has no row to return to and leaves nothing
    // selected.
    QCOMPARE(currentPage(), QStringLiteral("<none>"));

    sidebar_->rebuildItems();
    // With no page selected beforehand, the next rebuild settles on the customer list, not on the
    // dashboard shown at the start.
    QCOMPARE(currentPage(), QStringLiteral("customers"));

    sidebar_->selectPage(QStringLiteral("no_such_page"));
    QCOMPARE(currentPage(), QStringLiteral("<none>"));
}

void SidebarTest::clicksEmitTheirSignals()
{
    QSignalSpy pages(sidebar_.get(), &Sidebar::pageRequested);
    QSignalSpy customize(sidebar_.get(), &Sidebar::customizeSectionRequested);
    QSignalSpy books(sidebar_.get(), &Sidebar::booksRequested);

    sidebar_->selectPage(QStringLiteral("stats"));
    // Selecting from code is silent; only a user's click asks for a page. Otherwise a caller that
    // answers the signal by selecting the page would set off another request.
    QCOMPARE(pages.count(), 0);

    const QRect orders = rowRect(QStringLiteral("orders"));
    QVERIFY(orders.isValid());
    QTest::mouseClick(navList()->viewport(), Qt::LeftButton, {}, orders.center());
    QTest::mouseClick(navList()->viewport(), Qt::LeftButton, {}, orders.center());
    QCOMPARE(pages.count(), 2); // the current row emits again
    QCOMPARE(pages.at(1).at(0).toString(), QStringLiteral("orders"));

    // The header of "报表": its title, the space beside it, its menu button.
    const QRect header = rowRect(QStringLiteral("reports"), true);
    QVERIFY(header.isValid());
    QCOMPARE(header.height(), 40);
    // One pixel inside the corner hits the bare heading row beside its label. Neither this click
    // nor the one on the label may emit anything.
    QTest::mouseClick(navList()->viewport(), Qt::LeftButton, {}, header.topLeft() + QPoint(1, 1));
    QListWidgetItem* headerItem = navList()->itemAt(header.center());
    QWidget* headerWidget = navList()->itemWidget(headerItem);
    QTest::mouseClick(headerWidget->findChild<QLabel*>(QStringLiteral("sectionLabel")), Qt::LeftButton);
    QCOMPARE(pages.count(), 2);
    QCOMPARE(customize.count(), 0);

    // The "≡" of that heading: the sidebar's own button, lying over the row's right end.
    QPushButton* menu = nullptr;
    // The menu buttons share one object name, so the section is recognised by the accessible name.
    for (QPushButton* b : sidebar_->findChildren<QPushButton*>(QStringLiteral("navSectionMenu")))
        if (b->accessibleName() == QStringLiteral("自定义「报表」栏目"))
            menu = b;
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    // The button is a child of the sidebar while row rectangles are in viewport coordinates, so
    // its centre is converted before the two are compared.
    const QPoint centre = navList()->viewport()->mapFrom(sidebar_.get(), menu->geometry().center());
    QVERIFY(header.contains(centre));
    QVERIFY(centre.x() > header.center().x());
    // The button has to be the topmost child at that point, or a real click would reach the list
    // underneath. mouseClick sends its event straight to the widget and would not notice.
    QCOMPARE(sidebar_->childAt(menu->geometry().center()), menu);
    QCOMPARE(menu->text(), QStringLiteral("≡"));
    QCOMPARE(menu->toolTip(), QStringLiteral("自定义本栏显示的功能"));
    QTest::mouseClick(menu, Qt::LeftButton);
    QCOMPARE(customize.count(), 1);
    QCOMPARE(customize.at(0).at(0).toString(), QStringLiteral("reports"));
    QCOMPARE(customize.at(0).at(1).toString(), QStringLiteral("报表"));
    QCOMPARE(pages.count(), 2);

    QTest::mouseClick(sidebar_->findChild<QPushButton*>(QStringLiteral("ghost")), Qt::LeftButton);
    QCOMPARE(books.count(), 1);
}

void SidebarTest::compactModeAndBookLine()
{
    auto* slogan = sidebar_->findChild<QLabel*>(QStringLiteral("brandSlogan"));
    auto* title = sidebar_->findChild<QLabel*>(QStringLiteral("brandTitle"));
    auto* book = sidebar_->findChild<QLabel*>(QStringLiteral("navFootBook"));
    auto* switchButton = sidebar_->findChild<QPushButton*>(QStringLiteral("ghost"));
    // The version label is found by its leading "v". Without such a label the result is an empty
    // string and the comparisons fail.
    auto versionText = [this] {
        for (QLabel* label : sidebar_->findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1Char('v')))
                return label->text();
        }
        return QString();
    };
    QCOMPARE(sidebar_->maximumWidth(), 232);
    QCOMPARE(sidebar_->minimumWidth(), 232); // fixed: a wide page never squeezes the page list
    QCOMPARE(versionText(), QStringLiteral("v1.0.0 · 林泉居"));

    sidebar_->setCompact(true);
    QCOMPARE(sidebar_->width(), 148);
    // Width 160 serves as a marker: if the repeated call applied compact mode again, the width
    // would fall back to 148.
    sidebar_->setFixedWidth(160); // a second identical call must not touch the width again
    sidebar_->setCompact(true);
    QCOMPARE(sidebar_->width(), 160);
    QVERIFY(!slogan->isVisible());
    QVERIFY(!switchButton->isVisible());
    QVERIFY(title->isVisible());
    QVERIFY(book->isVisible());
    QVERIFY(navList()->isVisible());
    QCOMPARE(versionText(), QStringLiteral("v1.0.0"));

    sidebar_->setBookName(QStringLiteral("  华东账本 "));
    QCOMPARE(book->text(), QStringLiteral("华东账本"));
    // Setting a name must not bring back the switch button that compact mode has hidden.
    QVERIFY(!switchButton->isVisible());

    sidebar_->setCompact(false);
    QCOMPARE(sidebar_->width(), 232);
    QVERIFY(slogan->isVisible());
    QVERIFY(switchButton->isVisible());
    QCOMPARE(versionText(), QStringLiteral("v1.0.0 · 林泉居"));

    sidebar_->setBookName(QStringLiteral("   "));
    // The name is trimmed first, so three blanks count as empty and give the default name.
    QCOMPARE(book->text(), QStringLiteral("默认账本"));
    sidebar_->setMutedColor(QStringLiteral("#123456"));
    bool muted = false;
    for (QLabel* label : sidebar_->findChildren<QLabel*>())
        muted = muted || label->styleSheet() == QStringLiteral("color:#123456;font-size:11px;padding:6px 8px;");
    QVERIFY(muted);
}

// The "≡" buttons lie over their heading rows wherever the list is scrolled, and only while
// the row is in view; a rebuild puts new ones in place, a new style sheet moves them along.
void SidebarTest::sectionButtonsFollowTheirRows()
{
    sidebar_->resize(232, 420);
    // The scroll range is updated only after the list has been laid out, hence the waiting check.
    // Without a range, scrollToBottom below would change nothing.
    QTRY_VERIFY(navList()->verticalScrollBar()->maximum() > 0);
    // A failed check inside the lambda returns from the lambda alone. The test is marked as
    // failed, yet the later positions are still examined, so the prefix in the message says which
    // one it was.
    const auto check = [this](const QString& where) {
        const QRect view(QPoint(0, 0), navList()->viewport()->size());
        int shown = 0;
        for (int i = 0; i < navList()->count(); ++i) {
            QListWidgetItem* item = navList()->item(i);
            if (!item->data(Qt::UserRole + 1).toBool())
                continue;
            const QString title = item->data(Qt::AccessibleTextRole).toString();
            QPushButton* button = nullptr;
            // Runs on after a match on purpose: right after a rebuild, old and new buttons carry
            // the same name, and the last one found is used.
            for (QPushButton* b : sidebar_->findChildren<QPushButton*>(QStringLiteral("navSectionMenu")))
                if (b->accessibleName() == QStringLiteral("自定义「%1」栏目").arg(title))
                    button = b;
            QVERIFY2(button, qPrintable(where + title));
            const QRect row = navList()->visualItemRect(item);
            const QRect place(navList()->viewport()->mapFrom(sidebar_.get(), button->pos()), button->size());
            // Visible exactly when the whole button fits in the viewport. In a viewport 300 high,
            // a button 20 high at y 290 would reach 310 and must be hidden, even though part of
            // its row can be seen.
            QCOMPARE(button->isVisible(), view.contains(place));
            if (button->isVisible()) {
                QVERIFY2(row.contains(place), qPrintable(where + title));
                ++shown;
            }
        }
        // Without this, a sidebar that hid all its buttons could pass at a position where no
        // heading is in view.
        QVERIFY2(shown > 0, qPrintable(where));
    };
    check(QStringLiteral("top: "));
    navList()->scrollToBottom();
    check(QStringLiteral("bottom: "));
    sidebar_->setDueCount(4);
    check(QStringLiteral("rebuilt: "));
    // Seven sections with one button each, counted twice: the replaced buttons are still children
    // until their deferred deletion runs.
    QCOMPARE(sidebar_->findChildren<QPushButton*>(QStringLiteral("navSectionMenu")).size(), 14); // the old ones go later
    QTest::qWait(0);
    // Ordinary event processing can leave deferred deletions in the queue, so they are delivered
    // explicitly before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(sidebar_->findChildren<QPushButton*>(QStringLiteral("navSectionMenu")).size(), 7);

    // Taller rows from a new sheet move the headings while nothing is resized or scrolled.
    navList()->scrollToTop();
    // Padding changes the row heights without a resize or scroll event. The check follows at once,
    // so the buttons must have moved without waiting for the event loop.
    qApp->setStyleSheet(QStringLiteral("QListWidget#navList::item{padding:12px 10px;}"));
    check(QStringLiteral("restyled: "));
}

TAVRIN_WIDGET_TEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
