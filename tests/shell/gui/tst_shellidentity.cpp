/*
 * Checks what gives the program its look: the page title row, the application-wide palette and
 * style sheet, and the window icon. The icon tests copy chosen image files into a temporary folder
 * and hand its path to AppIdentity, so the result depends on which files were placed there. The
 * two theme tests change the one QApplication that the whole run shares and do not put the former
 * theme back, so later tests start with the theme applied last. The final test gives control to
 * runMainLoop and gets it back through a timer queued beforehand.
 */
#include "app/AppContext.h"
#include "app/gui/StartupSequence.h"
#include "shell/AppIdentity.h"
#include "shell/ThemeEngine.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/PageHeader.h"
#include "support/gui/WidgetTestMain.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace tavrin;

namespace {

QString shippedAssets()
{
    // With the variable unset this yields "/assets" at the file system root, and makeProgramFolder
    // then reports failure unless the icons happen to exist there.
    return qEnvironmentVariable("TAVRIN_SOURCE_DIR") + QStringLiteral("/assets");
}

// A program folder holding copies of some of the shipped icon files.
bool makeProgramFolder(const QTemporaryDir& dir, const QStringList& files)
{
    // QFile::copy creates no directories, so the target folder has to exist first.
    if (!QDir().mkpath(dir.filePath(QStringLiteral("assets"))))
        return false;
    for (const QString& f : files) {
        // QFile::copy never overwrites, so a name listed twice makes the second copy fail and the
        // whole call return false.
        if (!QFile::copy(shippedAssets() + QLatin1Char('/') + f, dir.filePath(QStringLiteral("assets/") + f)))
            return false;
    }
    return true;
}

} // namespace

class ShellIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void pageHeader();
    void pageHeaderWithoutOutPointers();
    void applyingSetsPaletteAndSheetOnTheApplication();
    void styledButtonsTakeTheirLook();
    void windowIconFromPng();
    void windowIconFromIco();
    void noIconFileLeavesTheWindowAlone();
    void mainWindowShowsTheIcon();
};

void ShellIdentityTest::pageHeader()
{
    QWidget page;
    QLabel* title = nullptr;
    QLabel* sub = nullptr;
    QHBoxLayout* row = makePageHeader(&page, QStringLiteral("客户列表"), QStringLiteral("全部客户"), &title, &sub);
    auto* outer = new QVBoxLayout(&page);
    outer->addLayout(row);
    QVERIFY(title && sub);
    QCOMPARE(title->objectName(), QStringLiteral("pageTitle"));
    QCOMPARE(title->text(), QStringLiteral("客户列表"));
    QCOMPARE(title->parentWidget(), &page);
    QCOMPARE(sub->objectName(), QStringLiteral("pageSub"));
    QVERIFY(sub->wordWrap());
    QCOMPARE(row->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(row->spacing(), 16);
    QCOMPARE(row->count(), 1);
    auto* texts = qobject_cast<QVBoxLayout*>(row->itemAt(0)->layout());
    QVERIFY(texts);
    // The text block takes the row's spare width, so a widget appended later without stretch ends
    // up at the far end.
    QCOMPARE(row->stretch(0), 1);
    QCOMPARE(texts->spacing(), 4);
    QCOMPARE(texts->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(texts->itemAt(0)->widget(), title);
    QCOMPARE(texts->itemAt(1)->widget(), sub);
}

void ShellIdentityTest::pageHeaderWithoutOutPointers()
{
    QWidget page;
    // No layout adopts this row, so the test must delete it. Being declared after the page, it
    // goes first, while the labels stay with their parent. An empty subtitle still gets its label,
    // hence two items below.
    std::unique_ptr<QHBoxLayout> row(makePageHeader(&page, QStringLiteral("统计"), QString()));
    auto* texts = row->itemAt(0)->layout();
    QCOMPARE(texts->count(), 2);
    QCOMPARE(texts->itemAt(0)->widget()->objectName(), QStringLiteral("pageTitle"));
    QCOMPARE(texts->itemAt(1)->widget()->objectName(), QStringLiteral("pageSub"));
}

void ShellIdentityTest::applyingSetsPaletteAndSheetOnTheApplication()
{
    const ThemeTokens blue = ThemeEngine::tokensForId(QStringLiteral("palette_blue"), ThemeEngine::defaultPalette());
    ThemeEngine::applyGlobally(blue);
    QCOMPARE(qApp->styleSheet(), ThemeEngine::appStyleSheet(blue));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(blue.bg));
    // The selection colour is the soft variant of the primary colour, not the one that buttons are
    // filled with.
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(blue.primarySoft));
    QCOMPARE(ThemeEngine::currentTokens().id, QStringLiteral("palette_blue"));
}

void ShellIdentityTest::styledButtonsTakeTheirLook()
{
    const ThemeTokens t = ThemeEngine::adaptTokens(
        ThemeEngine::tokensForId(QStringLiteral("modern_light"), ThemeEngine::defaultPalette()), false);
    ThemeEngine::applyGlobally(t);
    QWidget page;
    page.resize(300, 120);
    auto* layout = new QHBoxLayout(&page);
    auto* danger = new QPushButton(QStringLiteral("删除"), &page);
    danger->setObjectName(QStringLiteral("danger"));
    auto* primary = new QPushButton(QStringLiteral("保存"), &page);
    layout->addWidget(danger);
    layout->addWidget(primary);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    // Sampled beside the centred caption but inside the border: a button 90 wide at x 0 has its
    // centre at 44, so the sample lies at 74. Widget coordinates serve as image coordinates here,
    // which holds at a device pixel ratio of 1.
    const QPoint dc = danger->geometry().center() + QPoint(danger->width() / 3, 0);
    const QPoint pc = primary->geometry().center() + QPoint(primary->width() / 3, 0);
    QCOMPARE(ThemeEngine::hexColor(shot.pixelColor(dc)), t.danger);
    QCOMPARE(ThemeEngine::hexColor(shot.pixelColor(pc)), t.primary);
}

void ShellIdentityTest::windowIconFromPng()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir, {QStringLiteral("app_icon-512.png")}));
    QWidget window;
    AppIdentity::applyNativeWindowIcon(&window, dir.path());
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    // One PNG is the only source, so the smaller sizes have to be scaled from it and added to the
    // icon one by one.
    for (int s : {16, 32, 256, 512})
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
}

void ShellIdentityTest::windowIconFromIco()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir, {QStringLiteral("app_icon.ico"), QStringLiteral("app_icon.png")}));
    QWidget window;
    AppIdentity::applyNativeWindowIcon(&window, dir.path());
    // The small and the large icon of the ".ico", nothing of the PNG beside it.
    QCOMPARE(window.windowIcon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
}

void ShellIdentityTest::noIconFileLeavesTheWindowAlone()
{
    QTemporaryDir dir;
    QWidget window;
    QPixmap own(8, 8);
    own.fill(Qt::green);
    // The folder has no assets directory at all, so the 8 px icon set here must survive the call.
    window.setWindowIcon(QIcon(own));
    AppIdentity::applyNativeWindowIcon(&window, dir.path());
    QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(8, 8)});
    // A null window must be tolerated; reaching the end is the whole check.
    AppIdentity::applyNativeWindowIcon(nullptr, dir.path());
}

void ShellIdentityTest::mainWindowShowsTheIcon()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir, {QStringLiteral("app_icon.ico"), QStringLiteral("app_icon.png"),
                                    QStringLiteral("app_icon-512.png")}));
    const QIcon icon = AppIdentity::appIcon(dir.path());
    QVERIFY(!icon.isNull());
    AppContext context;
    QString error;
    QVERIFY2(context.open(&error), qPrintable(error));
    QList<QSize> seen;
    // Queued before runMainLoop because that call blocks. It fires once events are processed, and
    // if no visible MainWindow exists by then, the list stays empty and the size checks fail.
    QTimer::singleShot(0, qApp, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<MainWindow*>(w); window && window->isVisible()) {
                seen = window->windowIcon().availableSizes();
                window->close();
            }
        }
        // Outside the search, so the loop ends even when no window was found.
        QCoreApplication::exit(0);
    });
    QCOMPARE(runMainLoop(context, icon), 0);
    // Once shown, the window carries the small and the large native icon.
    QVERIFY(seen.contains(QSize(16, 16)));
    QVERIFY(seen.contains(QSize(32, 32)));
}

TAVRIN_WIDGET_TEST_MAIN(ShellIdentityTest)
#include "tst_shellidentity.moc"
