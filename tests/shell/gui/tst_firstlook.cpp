// What a new user sees first in the main window: readable top-bar texts in every theme,
// long names that never push the layout about.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "support/gui/WidgetTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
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

TAVRIN_WIDGET_TEST_MAIN(FirstLookTest)
#include "tst_firstlook.moc"
