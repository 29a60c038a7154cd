// The shell from the keyboard and over the accessibility interfaces: the sidebar moves the
// page with the keys as with the mouse, and symbol-only controls say what they do.
#include "app/AppContext.h"
#include "shell/AccessGuard.h"
#include "shell/gui/MainWindow.h"
#include "shell/gui/Sidebar.h"
#include "support/gui/WidgetTestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tavrin;

namespace {

// One key press and the state it must leave behind. The mark and the focus are kept apart because
// they can differ: in step 2 the mark stays on customers while the keyboard stands on
// add_customer.
struct Step
{
    Qt::Key key;
    QString page;  // the window's current page id
    QString crumb; // the breadcrumb's page label
    QString mark;  // the page id of the marked (selected) row
    QString focus; // the page id of the row the keyboard stands on
};

// A null item gives a marker text, so a list without a current row fails a comparison with a
// readable message instead of crashing.
QString pageIdOf(const QListWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toString() : QStringLiteral("<none>");
}

// Joins the ids of all selected rows, so two marked rows read like "customers,due" and equal no
// single page id. Comparing with one id therefore also proves that exactly one row is marked.
QString markOf(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    QStringList ids;
    for (const QListWidgetItem* item : selected)
        ids << pageIdOf(item);
    return ids.isEmpty() ? QStringLiteral("<none>") : ids.join(QLatin1Char(','));
}

// Asks through the accessibility interface, as a screen reader does, and so also sees a name that
// Qt or the widget derives without the accessibleName property being set.
QString accessibleName(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Closes every modal dialog that opens (the new-customer editor) and counts them.
class DialogCounter : public QObject
{
public:
    // Grows by one for each rejection; the test compares it before and after a key.
    int opened = 0;
    DialogCounter()
    {
        // A dialog run with exec() does not return to its caller until it closes. The timer still
        // fires inside that nested event loop, so it can reject the dialog while the key click is
        // waiting.
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                dialog->reject();
            }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

} // namespace

// One context serves all the tests, but every test gets its own window, so the page and focus left
// by one never reach the next.
class KeyboardNavTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sidebarFollowsTheKeys();
    void symbolButtonsHaveAccessibleNames();

private:
    // Declared before the window, so it is destroyed after it: the window is built on this context
    // and must go first.
    AppContext ctx_;
    std::unique_ptr<MainWindow> window_;
};

void KeyboardNavTest::initTestCase()
{
    QString error;
    QVERIFY2(ctx_.open(&error), qPrintable(error));
    // Without a stored user name the first-use setup could come up over the window and get in the
    // way of the keys.
    QVERIFY(storeReportUserName(*ctx_.settings, QStringLiteral("测试员")));
}

// Focus and key handling need a window that is really on screen, hence the wait for its exposure.
void KeyboardNavTest::init()
{
    window_ = std::make_unique<MainWindow>(ctx_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void KeyboardNavTest::cleanup()
{
    window_.reset();
}

// All steps run on one window, each starting where the one before it ended. A step added or
// removed in the middle changes what the later ones must expect.
void KeyboardNavTest::sidebarFollowsTheKeys()
{
    MainWindow& w = *window_;
    auto* sidebar = w.findChild<Sidebar*>();
    auto* list = sidebar->findChild<QListWidget*>(QStringLiteral("navList"));
    auto* crumb = w.findChild<QLabel*>(QStringLiteral("crumbPage"));
    QSignalSpy requested(sidebar, &Sidebar::pageRequested);
    list->setFocus();
    // The first step relies on this start: Down from the dashboard has to land on the customer
    // list.
    QCOMPARE(w.currentPageId(), QStringLiteral("dashboard"));
    QCOMPARE(markOf(list), QStringLiteral("dashboard"));

    const QString customers = QStringLiteral("customers");
    const QString add = QStringLiteral("add_customer");
    const QString due = QStringLiteral("due");
    // Each row gives the key, then page, crumb, mark and focus after it. In step 4, Up from due
    // moves only the focus, to add_customer; in step 5, Return there switches the page to
    // customers and takes the focus along. The last row presses Up on the first entry, which must
    // stay put and not wrap round.
    const QList<Step> steps{
        {Qt::Key_Down, customers, QStringLiteral("客户列表"), customers, customers},
        // Passing over the entry that opens the new-customer editor opens nothing.
        {Qt::Key_Down, customers, QStringLiteral("客户列表"), customers, add},
        {Qt::Key_Down, due, QStringLiteral("待回访"), due, due},
        {Qt::Key_Up, due, QStringLiteral("待回访"), due, add},
        // Return on it acts as a click: the editor over the customer list.
        {Qt::Key_Return, customers, QStringLiteral("客户列表"), customers, customers},
        {Qt::Key_Down, customers, QStringLiteral("客户列表"), customers, add},
        {Qt::Key_Space, customers, QStringLiteral("客户列表"), customers, customers},
        {Qt::Key_Down, customers, QStringLiteral("客户列表"), customers, add},
        {Qt::Key_Down, due, QStringLiteral("待回访"), due, due},
        {Qt::Key_Down, QStringLiteral("followups"), QStringLiteral("跟进记录"), QStringLiteral("followups"),
         QStringLiteral("followups")},
        // A section heading is never a stop.
        {Qt::Key_Down, QStringLiteral("orders"), QStringLiteral("订单总览"), QStringLiteral("orders"),
         QStringLiteral("orders")},
        {Qt::Key_Space, QStringLiteral("orders"), QStringLiteral("订单总览"), QStringLiteral("orders"),
         QStringLiteral("orders")},
        {Qt::Key_End, QStringLiteral("backup"), QStringLiteral("备份 / 恢复"), QStringLiteral("backup"),
         QStringLiteral("backup")},
        {Qt::Key_Home, QStringLiteral("dashboard"), QStringLiteral("今日概览"), QStringLiteral("dashboard"),
         QStringLiteral("dashboard")},
        {Qt::Key_Up, QStringLiteral("dashboard"), QStringLiteral("今日概览"), QStringLiteral("dashboard"),
         QStringLiteral("dashboard")},
    };
    int addRequests = 0;
    // Must exist before the first key, as steps 5 and 7 open a modal editor that nothing else here
    // would close.
    DialogCounter dialogs;
    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps.at(i);
        // Emptied for every step, so the requests looked at below belong to this key alone.
        requested.clear();
        const int dialogsBefore = dialogs.opened;
        QTest::keyClick(list, step.key);
        const QString where = QStringLiteral("step %1").arg(i + 1);
        const bool acts = step.key == Qt::Key_Return || step.key == Qt::Key_Space;
        // For the arrows, Home and End the counter must stand still; only Return and Space may
        // open a dialog.
        QVERIFY2(acts || dialogs.opened == dialogsBefore, qPrintable(where + QStringLiteral(": a dialog opened")));
        // These checks use QVERIFY2 rather than QCOMPARE so that a failure names the step, counted
        // from 1, along with the value found.
        QVERIFY2(w.currentPageId() == step.page, qPrintable(where + QStringLiteral(": page ") + w.currentPageId()));
        QVERIFY2(crumb->text() == step.crumb, qPrintable(where + QStringLiteral(": crumb ") + crumb->text()));
        QVERIFY2(markOf(list) == step.mark, qPrintable(where + QStringLiteral(": mark ") + markOf(list)));
        QVERIFY2(pageIdOf(list->currentItem()) == step.focus,
                 qPrintable(where + QStringLiteral(": focus ") + pageIdOf(list->currentItem())));
        for (const QList<QVariant>& args : std::as_const(requested)) {
            if (args.at(0).toString() == add) {
                ++addRequests;
                QVERIFY2(step.key == Qt::Key_Return || step.key == Qt::Key_Space, qPrintable(where));
            }
        }
    }
    // One request each from Return in step 5 and Space in step 7. The four arrow moves onto the
    // entry, in steps 2, 4, 6 and 8, add none.
    QCOMPARE(addRequests, 2);
}

void KeyboardNavTest::symbolButtonsHaveAccessibleNames()
{
    MainWindow& w = *window_;
    auto* sidebar = w.findChild<Sidebar*>();
    QStringList menus;
    for (QPushButton* b : sidebar->findChildren<QPushButton*>(QStringLiteral("navSectionMenu"))) {
        // Makes sure the button still shows only the symbol, so the name checked below has to say
        // more than the text does.
        QCOMPARE(b->text(), QStringLiteral("≡"));
        menus << accessibleName(b);
    }
    // Compares the whole list, so a missing section, an extra one or a changed order fails as well
    // as a wrong name.
    QCOMPARE(menus, (QStringList{QStringLiteral("自定义「工作台」栏目"), QStringLiteral("自定义「客户」栏目"),
                                 QStringLiteral("自定义「跟进」栏目"), QStringLiteral("自定义「订单与收款」栏目"),
                                 QStringLiteral("自定义「工单」栏目"), QStringLiteral("自定义「报表」栏目"),
                                 QStringLiteral("自定义「工具」栏目")}));

    auto* avatar = w.findChild<QToolButton*>(QStringLiteral("userAvatarBtn"));
    QCOMPARE(avatar->text(), QStringLiteral("头"));
    QCOMPARE(accessibleName(avatar), QStringLiteral("上传/更换用户头像"));
    // findChild returns the first match, so a second button named "ghost" in the sidebar could
    // change which one is tested here.
    QCOMPARE(accessibleName(sidebar->findChild<QPushButton*>(QStringLiteral("ghost"))), QStringLiteral("切换账本"));

    // The list itself, and its section rows (whose titles are drawn by a widget).
    auto* list = sidebar->findChild<QListWidget*>(QStringLiteral("navList"));
    QCOMPARE(accessibleName(list), QStringLiteral("功能导航"));
    // The rows are list items, not widgets, so their names are reached as children of the list's
    // own interface.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface);
    QStringList rowNames;
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i))
            rowNames << child->text(QAccessible::Name);
    }
    // Looks for one section title and one page entry, not the full list, so other rows may come
    // and go.
    QVERIFY2(rowNames.contains(QStringLiteral("客户")) && rowNames.contains(QStringLiteral("客户列表")),
             qPrintable(rowNames.join(QLatin1Char('|'))));
}

TAVRIN_WIDGET_TEST_MAIN(KeyboardNavTest)
#include "tst_keyboardnav.moc"
