// The header of 工作单 / 模具单 in the real window on the demo book, from the window's minimum
// width up on a 1366×768 and a 1600×1000 screen: the sales-order chooser always shows, whole and
// apart, so 从订单生成 never acts on an order the user cannot see; every button shows whole or
// is in the 更多 menu; the titles are whole or cut with "…".
#include "app/AppContext.h"
#include "shell/gui/ElidedLabel.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/OverflowBar.h"
#include "shell/gui/UserPrompts.h"
#include "support/DemoBook.h"
#include "support/gui/ScreenPlacement.h"
#include "support/gui/ShowHideCounter.h"
#include "support/gui/WidgetTestMain.h"
#include "workorders/gui/WorkOrdersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <memory>

using namespace tavrin;

namespace {

// The full header texts. A label that shows something else passes only if its text is the start of
// one of these plus "…", so they must change together with the texts the page sets.
const QString kTitle = QStringLiteral("工作单 / 模具单");
const QString kSubtitle = QStringLiteral("从销售订单生成，维护发货计划与模具信息");

void settle()
{
    // Layouts, the labels' eliding and the bar's fitting run as posted steps.
    for (int i = 0; i < 4; ++i) {
        // One posted step can post the next, so a single round would measure a half-fitted header.
        // Four rounds with 20 ms between them let such a chain run out.
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

// The titles and the buttons need not share a parent, so rectangles are compared in page
// coordinates. mapTo() needs `page` to be an ancestor of `w`.
QRect inPage(const QWidget* w, const QWidget* page)
{
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

QString describe(const QWidget* w, const QWidget* page)
{
    // Reading the property serves labels and buttons alike without a cast. A combo box has no
    // "text" property, so its current item stands in.
    QString text = w->property("text").toString();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        text = QStringLiteral("chooser \"%1\"").arg(combo->currentText());
    const QRect r = inPage(w, page);
    return QStringLiteral("%1 (%2,%3 %4x%5)").arg(text).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// Both data rows share the one window built in initTestCase(), and each row moves it to its own
// screen.
class WorkOrdersBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void chooserShowsAtEveryWidth_data();
    void chooserShowsAtEveryWidth();

private:
    // Declared before window_, so that the window, which works on this context, is destroyed
    // first.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void WorkOrdersBarTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    QVERIFY2(test::fillDemoBook(ctx_, &error), qPrintable(error));
    // Answers a prompt with No, since nobody is there to close a message box during the run.
    setPromptHandler([](const PromptRecord&) { return QMessageBox::No; });
    QVERIFY(test::showMainWindow(ctx_, window_));
}

void WorkOrdersBarTest::cleanupTestCase()
{
    window_.reset();
}

void WorkOrdersBarTest::chooserShowsAtEveryWidth_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("1366x768") << QStringLiteral("1366x768");
    QTest::newRow("1600x1000") << QStringLiteral("1600x1000");
}

void WorkOrdersBarTest::chooserShowsAtEveryWidth()
{
    QFETCH(QString, screen);
    QScreen* target = test::screenNamed(screen);
    QVERIFY(target);
    QString error;
    QVERIFY2(test::placeMainWindow(window_.get(), screen, 1366, &error), qPrintable(error));
    // The width loop below starts at 880. With a larger minimum the window could not take the
    // first widths, and the checks would run at other widths than they report.
    QCOMPARE(window_->minimumWidth(), 880);
    window_->navigateTo(QStringLiteral("workorders"));

    auto* page = window_->findChild<WorkOrdersPage*>();
    QVERIFY(page);
    auto* chooser = page->findChild<QComboBox*>();
    QVERIFY(chooser && chooser->count() > 0);
    // The cast is unchecked and holds only while the chooser is a direct child of the bar.
    auto* bar = static_cast<OverflowBar*>(chooser->parentWidget());
    QVERIFY(bar->moreButton());
    QList<QPushButton*> buttons = bar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    // Pins the number of buttons, so that one added to or dropped from the bar is noticed here.
    // Each is then checked by text against the menu.
    QCOMPARE(buttons.size(), 13);
    QPushButton* generate = nullptr;
    for (QPushButton* b : buttons)
        if (b->text() == QStringLiteral("从订单生成"))
            generate = b;
    QVERIFY(generate);
    auto* title = page->findChild<QLabel*>(QStringLiteral("pageTitle"));
    auto* subtitle = page->findChild<QLabel*>(QStringLiteral("pageSub"));
    QVERIFY(title && subtitle);

    QList<int> widths;
    // Steps of 20 px up to the screen's usable width, at most 1600. With 1366 px usable the steps
    // end at 1360; then come 881 and 1366, so the bar is also fitted after one large shrink and
    // one large growth.
    const int widest = std::min(1600, target->availableGeometry().width());
    for (int w = 880; w < widest; w += 20)
        widths << w;
    widths << 881 << widest;
    for (const int width : std::as_const(widths)) {
        QVERIFY2(test::placeMainWindow(window_.get(), screen, width, &error), qPrintable(error));
        settle();
        const QString at = QStringLiteral("%1 px: ").arg(width);

        QVERIFY2(chooser->isVisible(), qPrintable(at + QStringLiteral("the chooser is hidden")));
        QVERIFY2(!generate->isVisible() || chooser->isVisible(),
                 qPrintable(at + QStringLiteral("从订单生成 shows beside a hidden chooser")));
        // The fixed 220 still holds the chooser to a readable width if its own minimum is lowered.
        QVERIFY2(chooser->width() >= chooser->minimumWidth() && chooser->width() >= 220,
                 qPrintable(at + describe(chooser, page) + QStringLiteral(" is narrower than its minimum")));

        // What shows in the header: whole, inside the page and the bar, and apart.
        QList<QWidget*> shown{chooser, title, subtitle};
        // A hidden widget keeps an old geometry, so 更多 joins the overlap checks only while it
        // shows.
        if (bar->moreButton()->isVisible())
            shown << bar->moreButton();
        QStringList menu;
        for (QAction* action : bar->overflowMenu()->actions())
            menu << action->text();
        for (QPushButton* b : std::as_const(buttons)) {
            if (b->isVisible()) {
                shown << b;
                QVERIFY2(b->width() >= b->sizeHint().width(),
                         qPrintable(at + describe(b, page) + QStringLiteral(" needs %1").arg(b->sizeHint().width())));
            } else {
                // An entry in the menu is not enough: without a visible 更多 button the user could
                // not open it.
                QVERIFY2(menu.contains(b->text()) && bar->moreButton()->isVisible(),
                         qPrintable(at + b->text() + QStringLiteral(" neither shows nor is in 更多")));
            }
        }
        for (QWidget* w : std::as_const(shown)) {
            QVERIFY2(page->contentsRect().contains(inPage(w, page)),
                     qPrintable(at + describe(w, page) + QStringLiteral(" leaves the page")));
            // geometry() is relative to the parent, so this test fits only the bar's direct
            // children.
            if (w->parentWidget() == bar)
                QVERIFY2(bar->rect().contains(w->geometry()),
                         qPrintable(at + describe(w, page) + QStringLiteral(" leaves the bar")));
        }
        // Takes each pair once. Rectangles that merely touch do not intersect, so widgets may
        // stand edge to edge.
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!inPage(shown[i], page).intersects(inPage(shown[j], page)),
                         qPrintable(at + describe(shown[i], page) + QStringLiteral(" over ") + describe(shown[j], page)));

        // The titles are whole or cut with "…".
        const QList<std::pair<QLabel*, QString>> titles{{title, kTitle}, {subtitle, kSubtitle}};
        for (const auto& [label, whole] : titles) {
            const QString text = label->text();
            // The margin is taken off on both sides, which leaves the width the text can really
            // use.
            const int room = label->contentsRect().width() - 2 * label->margin();
            QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= room,
                     qPrintable(at + QStringLiteral("\"%1\" is cut: %2 px for %3")
                                         .arg(text)
                                         .arg(room)
                                         .arg(label->fontMetrics().horizontalAdvance(text))));
            // For example "工作单 /…" passes: without its last character it is "工作单 /", with which
            // the full title starts.
            if (text != whole)
                QVERIFY2(qobject_cast<ElidedLabel*>(label) && text.endsWith(QStringLiteral("…"))
                             && whole.startsWith(text.chopped(1)),
                         qPrintable(at + QStringLiteral("the title shows \"%1\"").arg(text)));
        }
    }

    // At rest: fitting again at the same width shows and hides nothing.
    test::ShowHideCounter counter;
    // Watching starts only after the last width has settled, so the shows and hides of the loop
    // are not counted.
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        counter.watch(w);
    // Two fits in a row also catch a bar that swings between two states. settle() then lets posted
    // changes reach the counter.
    bar->relayout();
    bar->relayout();
    settle();
    QCOMPARE(counter.count(), 0);
}

TAVRIN_WIDGET_TEST_MAIN_ON_SCREENS(WorkOrdersBarTest, test::kTwoScreens)

#include "tst_workordersbar.moc"
