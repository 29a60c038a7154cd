// The sidebar's rows in the real window under the application style sheet: each row is laid
// out where it is painted, one after the other, and every "≡" sits on its heading.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "storage/Database.h"
#include "storage/SettingsService.h"
#include "support/gui/CustomersWindow.h"
#include "support/gui/WidgetTestMain.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using namespace tavrin;

namespace {

const QString kThemeIdKey = QStringLiteral("ui_theme_id_v1");

enum class Step { FirstShow, Resize, Compact, Rebuild, DueCount, StoredLayout, SettingsPage, Theme };

// The height the sheet gives a page row: margin 1 + padding 7 above and below its text,
// which takes at least 18.
int styledRowHeight(const QListWidget& list)
{
    return 2 * 1 + 2 * 7 + std::max(18, QFontMetrics(list.font()).height());
}

QPushButton* menuOf(const Sidebar& sidebar, const QString& sectionTitle)
{
    const QString name = QStringLiteral("自定义「%1」栏目").arg(sectionTitle);
    for (QPushButton* b : sidebar.findChildren<QPushButton*>(QStringLiteral("navSectionMenu")))
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Step)

class SidebarGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void rowsStayWhereTheyArePainted_data();
    void rowsStayWhereTheyArePainted();

private:
    AppContext ctx_;
};

void SidebarGeometryTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    // A named user: the first-use setup stays away.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void SidebarGeometryTest::cleanup()
{
    ctx_.settings->setString(kThemeIdKey, QStringLiteral("modern_light"));
    QSqlQuery q(ctx_.db->handle());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM app_settings WHERE key='admin_sidebar_items_v1'")));
}

void SidebarGeometryTest::rowsStayWhereTheyArePainted_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("first show") << Step::FirstShow;
    QTest::newRow("resize") << Step::Resize;
    QTest::newRow("compact width") << Step::Compact;
    QTest::newRow("rebuild") << Step::Rebuild;
    QTest::newRow("due count") << Step::DueCount;
    QTest::newRow("customised section") << Step::StoredLayout;
    QTest::newRow("settings page") << Step::SettingsPage;
    QTest::newRow("theme change") << Step::Theme;
}

void SidebarGeometryTest::rowsStayWhereTheyArePainted()
{
    QFETCH(Step, step);
    std::unique_ptr<MainWindow> window = test::shownMainWindow(ctx_);
    QVERIFY(window);
    auto* sidebar = window->findChild<Sidebar*>();
    auto* list = window->findChild<QListWidget*>(QStringLiteral("navList"));
    QVERIFY(sidebar && list);
    QTest::qWait(50);

    switch (step) {
    case Step::FirstShow:
        break;
    case Step::Resize:
        window->resize(1600, 1000);
        break;
    case Step::Compact:
        window->resize(1100, 760);
        QTRY_COMPARE(sidebar->width(), 148);
        break;
    case Step::Rebuild:
        sidebar->rebuildItems();
        break;
    case Step::DueCount:
        sidebar->setDueCount(window->dueCount() + 3);
        break;
    case Step::StoredLayout: {
        // What the section dialog stores, then the rebuild the window runs after it.
        QList<SidebarNavItem> layout = loadSidebarLayout(ctx_.settings.get());
        for (SidebarNavItem& item : layout)
            if (item.id == QLatin1String("equipment") || item.id == QLatin1String("settings"))
                item.enabled = true;
        QVERIFY(setSidebarSectionItems(ctx_.settings.get(), QStringLiteral("tools"), layout));
        sidebar->rebuildItems();
        break;
    }
    case Step::SettingsPage:
        window->navigateTo(QStringLiteral("settings"));
        break;
    case Step::Theme:
        QVERIFY(ctx_.settings->setString(kThemeIdKey, QStringLiteral("modern_dark_sidebar")));
        window->applyTheme();
        break;
    }
    QTest::qWait(50);

    const int pageRow = styledRowHeight(*list);
    const int gap = 2 * list->spacing();
    const QRect view(QPoint(0, 0), list->viewport()->size());
    QRect previous;
    int headings = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool heading = item->data(Qt::UserRole + 1).toBool();
        const QString name = heading ? item->data(Qt::AccessibleTextRole).toString() : item->text();
        const QRect row = list->visualItemRect(item);
        QCOMPARE(row.height(), heading ? 40 : pageRow);
        if (i > 0) {
            // One after the other at the list's spacing: never over the row before, never glued to it.
            QVERIFY2(row.top() > previous.bottom(), qPrintable(name));
            QCOMPARE(row.top() - previous.top(), previous.height() + gap);
        }
        previous = row;
        if (!heading)
            continue;
        ++headings;
        QPushButton* menu = menuOf(*sidebar, name);
        QVERIFY2(menu, qPrintable(name));
        const QRect place(list->viewport()->mapFrom(sidebar, menu->pos()), menu->size());
        QCOMPARE(menu->isVisible(), view.contains(place));
        if (!menu->isVisible()) {
            QVERIFY2(!view.contains(row), qPrintable(name)); // only a heading out of view hides it
            continue;
        }
        QVERIFY2(row.contains(place), qPrintable(name));
        // In the room the heading keeps for it, beside the title.
        QVERIFY2(list->itemWidget(item)->geometry().contains(place), qPrintable(name));
        QVERIFY2(std::abs(place.center().y() - row.center().y()) <= 1, qPrintable(name));
        QCOMPARE(sidebar->childAt(menu->geometry().center()), menu);
    }
    QCOMPARE(headings, sidebarSections().size());
}

TAVRIN_WIDGET_TEST_MAIN(SidebarGeometryTest)
#include "tst_sidebargeometry.moc"
