// What a new user sees first in the main window: readable top-bar texts in every theme,
// long names that never push the layout about.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/SidebarLayout.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "support/gui/WhenShown.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <algorithm>
#include <memory>

using namespace tavrin;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double relativeLuminance(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPushButton* accountButtonOf(const MainWindow& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("账户")))
            return b;
    return nullptr;
}

// Every page a user can open from the sidebar, each shown once, with each tab of its tab
// widgets in turn; check runs on what is on screen at every step.
void visitEveryPage(MainWindow& window, const std::function<void(const QString& where)>& check)
{
    for (const SidebarNavItem& entry : navItemCatalog()) {
        if (entry.id == QLatin1String("add_customer"))
            continue; // opens the editor, not a page
        window.navigateTo(entry.id);
        QTest::qWait(30);
        auto* stack = window.findChild<QStackedWidget*>();
        QWidget* page = stack ? stack->currentWidget() : nullptr;
        if (!page)
            continue;
        check(entry.id);
        for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible())
                continue;
            const int before = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QTest::qWait(10);
                check(entry.id + QStringLiteral(" / ") + tabs->tabText(i));
            }
            tabs->setCurrentIndex(before);
        }
    }
}

// Texts on screen that show part of name: each must be cut ("…") and carry the whole name in
// its tooltip. A tab may keep its text when its bar cuts it as it draws.
QStringList uncutNames(const MainWindow& window, const QString& name)
{
    const QString part = name.left(8);
    QStringList found;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (text.contains(part) && (!text.contains(QStringLiteral("…")) || !w->toolTip().contains(name)))
            found << QStringLiteral("%1 \"%2…\"").arg(QString::fromLatin1(w->metaObject()->className()), text.left(20));
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                if (bar->tabText(i).contains(part)
                    && (bar->elideMode() == Qt::ElideNone || !bar->tabToolTip(i).contains(name)))
                    found << QStringLiteral("tab \"%1…\"").arg(bar->tabText(i).left(20));
            }
        }
    }
    return found;
}

} // namespace

class FirstLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void breadcrumbReadableOnEveryTopBar_data();
    void breadcrumbReadableOnEveryTopBar();
    void avatarPlaceholderReadableOnDarkDesktop();
    void longNamesAreElided_data();
    void longNamesAreElided();
    void longNamesNeverWidenThePages_data();
    void longNamesNeverWidenThePages();

private:
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void FirstLookTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void FirstLookTest::init()
{
    window_ = std::make_unique<MainWindow>(ctx_);
}

void FirstLookTest::cleanup()
{
    window_.reset();
    ThemeEngine::setReportedSchemeForTesting(std::nullopt);
    ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), QStringLiteral("modern_light"));
}

void FirstLookTest::breadcrumbReadableOnEveryTopBar_data()
{
    QTest::addColumn<QString>("themeId");
    QTest::addColumn<bool>("darkDesktop");
    for (const ThemeTokens& preset : ThemeEngine::presets()) {
        for (bool dark : {false, true}) {
            QTest::addRow("%s, %s desktop", qPrintable(preset.id), dark ? "dark" : "light") << preset.id << dark;
        }
    }
}

void FirstLookTest::breadcrumbReadableOnEveryTopBar()
{
    QFETCH(QString, themeId);
    QFETCH(bool, darkDesktop);
    ThemeEngine::setReportedSchemeForTesting(darkDesktop ? ThemeEngine::SystemScheme::Dark
                                                         : ThemeEngine::SystemScheme::Light);
    QVERIFY(ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), themeId));
    MainWindow& w = *window_;
    w.applyTheme();
    w.resize(1360, 860);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    auto* topbar = w.findChild<QWidget*>(QStringLiteral("topbar"));
    auto* crumb = w.findChild<QLabel*>(QStringLiteral("crumbPage"));
    QVERIFY(topbar && crumb);
    const ThemeTokens tokens = ThemeEngine::currentTokens();
    QCOMPARE(tokens.id, themeId);
    // The bar as drawn, and the label's text colour as the sheet gave it.
    const QColor bar = topbar->grab().toImage().pixelColor(4, 4);
    QCOMPARE(ThemeEngine::hexColor(bar), tokens.topbar);
    const QColor text = crumb->palette().color(crumb->foregroundRole());
    const double ratio = contrast(text, bar);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(ThemeEngine::hexColor(text),
                                                                           tokens.topbar).arg(ratio, 0, 'f', 2)));
    // A light bar keeps the page text colour.
    if (ThemeEngine::isLightColor(tokens.topbar))
        QCOMPARE(ThemeEngine::hexColor(text), tokens.text);
}

void FirstLookTest::avatarPlaceholderReadableOnDarkDesktop()
{
    ThemeEngine::setReportedSchemeForTesting(ThemeEngine::SystemScheme::Dark);
    MainWindow& w = *window_;
    w.applyTheme();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* avatar = w.findChild<QToolButton*>(QStringLiteral("userAvatarBtn"));
    QVERIFY(avatar);
    QCOMPARE(avatar->text(), QStringLiteral("头"));
    const QImage shot = avatar->grab().toImage();
    const QColor face = shot.pixelColor(shot.width() / 2, 3);
    QCOMPARE(ThemeEngine::hexColor(face), QStringLiteral("#FFFFFF"));
    const QColor text = avatar->palette().color(avatar->foregroundRole());
    QVERIFY2(contrast(text, face) >= 4.5, qPrintable(ThemeEngine::hexColor(text)));
    QCOMPARE(ThemeEngine::hexColor(text), QStringLiteral("#182230"));
}

void FirstLookTest::longNamesAreElided_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("255 Chinese characters") << QString(255, QChar(u'衡'));
    QTest::newRow("255 letters without a space") << QString(255, QLatin1Char('W'));
}

void FirstLookTest::longNamesAreElided()
{
    QFETCH(QString, name);
    QVERIFY(storeReportUserName(*ctx_.settings, name));
    const QString bookBefore = ctx_.paths.activeBookName;
    ctx_.paths.activeBookName = name;
    window_ = std::make_unique<MainWindow>(ctx_);
    MainWindow& w = *window_;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(20); // the first-show fitting to the (small) offscreen screen
    w.resize(1360, 860); // the preferred size on a real screen
    QTRY_COMPARE(w.width(), 1360);
    w.refreshAccountButton();

    QPushButton* account = accountButtonOf(w);
    QVERIFY(account);
    QVERIFY2(account->text().contains(QStringLiteral("…")), qPrintable(account->text()));
    QVERIFY(account->text().startsWith(QStringLiteral("账户 · ")));
    QVERIFY(account->text().endsWith(QStringLiteral(" ▾")));
    QVERIFY(account->toolTip().contains(name));
    QVERIFY(account->toolTip().endsWith(QStringLiteral("当前账本：") + name));
    // The whole button is on screen, inside the top bar.
    const QRect inBar(account->mapTo(&w, QPoint(0, 0)), account->size());
    QVERIFY2(w.rect().contains(inBar), qPrintable(QStringLiteral("%1 px wide").arg(account->width())));
    QTRY_VERIFY2(account->width() >= account->sizeHint().width(), qPrintable(QStringLiteral("%1 < %2 %3").arg(account->width()).arg(account->sizeHint().width()).arg(account->text())));

    auto* sidebar = w.findChild<Sidebar*>();
    QCOMPARE(sidebar->width(), 232);
    auto* book = sidebar->findChild<QLabel*>(QStringLiteral("navFootBook"));
    QVERIFY(book->text().endsWith(QStringLiteral("…")));
    QCOMPARE(book->toolTip(), name);
    QVERIFY(book->width() <= sidebar->width());

    // A short name stays as it is, without a tooltip of its own.
    ctx_.paths.activeBookName = QStringLiteral("公司帐套");
    w.refreshBookName();
    QCOMPARE(book->text(), QStringLiteral("公司帐套"));
    QVERIFY(book->toolTip().isEmpty());

    ctx_.paths.activeBookName = bookBefore;
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void FirstLookTest::longNamesNeverWidenThePages_data()
{
    longNamesAreElided_data();
}

// With a user and book name of any length the pages need no more room than with short ones,
// the sidebar keeps its width and its rows read whole, and every place that shows a name cuts
// it and keeps it whole in the tooltip.
void FirstLookTest::longNamesNeverWidenThePages()
{
    QFETCH(QString, name);
    const QString bookBefore = ctx_.paths.activeBookName;
    const auto openWindow = [this] {
        window_ = std::make_unique<MainWindow>(ctx_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->resize(1600, 1000);
        visitEveryPage(*window_, [](const QString&) {});
        window_->navigateTo(QStringLiteral("dashboard"));
        QTest::qWait(350); // the first-show refreshes
    };

    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
    ctx_.paths.activeBookName = QStringLiteral("公司帐套");
    openWindow();
    if (QTest::currentTestFailed())
        return;
    // What the pages need; the top bar's account button shows up to a fixed width of the name.
    const auto pagesNeed = [this] { return window_->findChild<QStackedWidget*>()->minimumSizeHint().width(); };
    const int shortNamesNeed = pagesNeed();

    QVERIFY(storeReportUserName(*ctx_.settings, name));
    ctx_.paths.activeBookName = name;
    openWindow();
    if (QTest::currentTestFailed())
        return;
    MainWindow& w = *window_;
    QCOMPARE(pagesNeed(), shortNamesNeed);
    // The window narrows to its least width on the smallest screen served, whatever the names.
    QVERIFY2(std::max(w.minimumWidth(), w.minimumSizeHint().width()) <= 880,
             qPrintable(QString::number(w.minimumSizeHint().width())));

    auto* sidebar = w.findChild<Sidebar*>();
    QTRY_COMPARE(w.width(), 1600);
    QCOMPARE(sidebar->width(), 232);
    QCOMPARE(sidebar->minimumWidth(), 232);
    auto* nav = sidebar->findChild<QListWidget*>(QStringLiteral("navList"));
    for (int i = 0; i < nav->count(); ++i) {
        const QListWidgetItem* row = nav->item(i);
        if (row->text().isEmpty())
            continue;
        QVERIFY2(nav->fontMetrics().horizontalAdvance(row->text()) + 2 * 12 <= nav->viewport()->width(),
                 qPrintable(row->text()));
    }

    QStringList uncut;
    visitEveryPage(w, [&](const QString& where) {
        for (const QString& text : uncutNames(w, name))
            uncut << where + QStringLiteral(": ") + text;
    });
    QVERIFY2(uncut.isEmpty(), qPrintable(uncut.join(QLatin1Char('\n'))));

    // The account menu's book entry.
    QString bookEntry;
    QString bookTip;
    int menuWidth = 0;
    test::whenShown([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("账本管理"))) {
                bookEntry = action->text();
                bookTip = action->toolTip();
            }
        }
        menuWidth = menu->width();
        menu->close();
        return true;
    });
    QPushButton* account = accountButtonOf(w);
    QVERIFY(account);
    QTest::mouseClick(account, Qt::LeftButton);
    QTRY_VERIFY(!bookEntry.isEmpty());
    QVERIFY2(bookEntry.contains(QStringLiteral("…")), qPrintable(bookEntry.left(40)));
    QVERIFY(bookTip.contains(name));
    QVERIFY(menuWidth < 480);

    ctx_.paths.activeBookName = bookBefore;
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

TAVRIN_WIDGET_TEST_MAIN(FirstLookTest)
#include "tst_firstlook.moc"
