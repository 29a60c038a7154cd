// A switch of the desktop between light and dark while the program runs: on Qt 6.4 it comes as
// a new platform palette and a theme-change event to every window, and the window follows it
// at once with the stored theme adapted to the new scheme.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QWindow>

#include <memory>

using namespace tavrin;

namespace {

const QColor kLightDesktop(0xEF, 0xEF, 0xEF);
const QColor kDarkDesktop(0x20, 0x21, 0x24);

QString windowColour()
{
    return ThemeEngine::hexColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Window));
}

// What the platform does when the desktop's scheme changes: its palette is new, and every
// window gets a theme-change event.
void desktopSwitchesTo(const QColor& window, QWidget& mainWindow)
{
    ThemeEngine::setPlatformWindowColorForTesting(window);
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(mainWindow.windowHandle(), &change);
}

} // namespace

class DesktopSchemeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void windowFollowsTheDesktopWhileRunning_data();
    void windowFollowsTheDesktopWhileRunning();
    void platformPaletteIsReadBeneathOurOwn();

private:
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void DesktopSchemeTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

void DesktopSchemeTest::cleanup()
{
    window_.reset();
    ThemeEngine::setPlatformWindowColorForTesting(std::nullopt);
    ThemeEngine::rereadPlatformPalette();
}

void DesktopSchemeTest::windowFollowsTheDesktopWhileRunning_data()
{
    QTest::addColumn<QString>("themeId");
    QTest::addColumn<bool>("startsDark");
    QTest::addColumn<QString>("lightBg");
    QTest::addColumn<QString>("darkBg");
    QTest::newRow("default theme, light to dark") << "modern_light" << false << "#F5F7FA" << "#0B1220";
    QTest::newRow("default theme, dark to light") << "modern_light" << true << "#F5F7FA" << "#0B1220";
    QTest::newRow("blue palette, light to dark") << "palette_blue" << false << "#F5F8FF" << "#0B1220";
}

void DesktopSchemeTest::windowFollowsTheDesktopWhileRunning()
{
    QFETCH(QString, themeId);
    QFETCH(bool, startsDark);
    QFETCH(QString, lightBg);
    QFETCH(QString, darkBg);
    QVERIFY(ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), themeId));
    // The desktop as it was when the program started.
    ThemeEngine::setPlatformWindowColorForTesting(startsDark ? kDarkDesktop : kLightDesktop);
    ThemeEngine::rereadPlatformPalette();
    window_ = std::make_unique<MainWindow>(ctx_);
    MainWindow& w = *window_;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(windowColour(), startsDark ? darkBg : lightBg);

    desktopSwitchesTo(startsDark ? kLightDesktop : kDarkDesktop, w);
    QTRY_COMPARE(windowColour(), startsDark ? lightBg : darkBg);
    const ThemeTokens now = ThemeEngine::currentTokens();
    QCOMPARE(now.id, themeId);
    QCOMPARE(now.bg, startsDark ? lightBg : darkBg);
    QCOMPARE(qApp->styleSheet(), ThemeEngine::appStyleSheet(now));

    // And back again.
    desktopSwitchesTo(startsDark ? kDarkDesktop : kLightDesktop, w);
    QTRY_COMPARE(windowColour(), startsDark ? darkBg : lightBg);
    ctx_.settings->setString(QStringLiteral("ui_theme_id_v1"), QStringLiteral("modern_light"));
}

// While the program's own palette is in place, a read still finds the platform's (the
// offscreen platform's is light) and leaves the program's palette as it was.
void DesktopSchemeTest::platformPaletteIsReadBeneathOurOwn()
{
    const ThemeTokens dark = ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), true);
    ThemeEngine::applyGlobally(dark);
    QCOMPARE(windowColour(), QStringLiteral("#0B1220"));
    ThemeEngine::rereadPlatformPalette();
    QVERIFY(!ThemeEngine::systemPrefersDark());
    QCOMPARE(windowColour(), QStringLiteral("#0B1220"));
    QCOMPARE(QGuiApplication::palette(), ThemeEngine::toQPalette(dark));
}

TAVRIN_WIDGET_TEST_MAIN(DesktopSchemeTest)
#include "tst_desktopscheme.moc"
